#pragma once
// Identifiers of the maker's dialog, controls and messages, shared by the
// resource script and the code.
#define IDD_MAKER 100

#define IDC_GIF_PATH 1001
#define IDC_GIF_BROWSE 1002
#define IDC_GIF_CLEAR 1003
#define IDC_WAVE_PATH 1011
#define IDC_WAVE_BROWSE 1012
#define IDC_WAVE_CLEAR 1013
#define IDC_MIDI_PATH 1021
#define IDC_MIDI_BROWSE 1022
#define IDC_MIDI_CLEAR 1023

#define IDC_BACKGROUND 1030
#define IDC_BACKGROUND_SWATCH 1031
#define IDC_DITHER 1032
#define IDC_KEEP_GIF 1033
#define IDC_BACKGROUND_HELP 1034
#define IDC_DITHER_HELP 1035
#define IDC_KEEP_GIF_HELP 1036
#define IDC_CLIP_WIDTH 1060
#define IDC_CLIP_HEIGHT 1061
#define IDC_CLIP_RATE 1062
#define IDC_CLIP_HELP 1063

#define IDC_PREVIEW 1040
#define IDC_SUMMARY 1041
#define IDC_STATUS 1042
#define IDC_PREVIEW_GROUP 1043
#define IDC_SUMMARY_LABEL 1044

#define IDC_MAKE 1050
#define IDC_PROGRESS 1051
#define IDC_RUN_PLAYER 1052
#define IDC_OPEN_FOLDER 1053
#define IDC_MAKE_NOTE 1054

// The system menu's About item: below 0xF000, a multiple of 16.
#define IDM_ABOUT 0x0010
