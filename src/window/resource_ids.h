#pragma once
// Identifiers shared by player.rc and the code; plain defines so that the
// resource compiler can read them too.

#define IDR_MAIN_MENU 1000
#define IDM_EXIT 1002
#define IDM_ABOUT 1003
#define IDD_ABOUT 1004

// The icon is named, not numbered.
#define APP_ICON_NAME "AppIcon"
