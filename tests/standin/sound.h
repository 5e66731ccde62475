#pragma once
// Waveform sound and the MCI sequencer device.
#include <vector>

#include "standin/types.h"

inline constexpr DWORD SND_ASYNC = 0x0001;
inline constexpr DWORD SND_NODEFAULT = 0x0002;
inline constexpr DWORD SND_NOSTOP = 0x0010;
inline constexpr DWORD SND_FILENAME = 0x00020000;

// Records the call; TRUE, or FALSE when told to fail.
BOOL PlaySoundW(LPCWSTR pszSound, HMODULE hmod, DWORD fdwSound);

using MCIDEVICEID = UINT;
using MCIERROR = DWORD;

inline constexpr UINT MCI_OPEN = 0x0803;
inline constexpr UINT MCI_CLOSE = 0x0804;
inline constexpr UINT MCI_PLAY = 0x0806;
inline constexpr UINT MCI_STOP = 0x0808;

inline constexpr DWORD MCI_NOTIFY = 0x00000001;
inline constexpr DWORD MCI_OPEN_ELEMENT = 0x00000200;
inline constexpr DWORD MCI_OPEN_TYPE = 0x00002000;

inline constexpr UINT MM_MCINOTIFY = 0x03B9;
inline constexpr WPARAM MCI_NOTIFY_SUCCESSFUL = 0x0001;

struct MCI_OPEN_PARMSW {
  DWORD_PTR dwCallback;
  MCIDEVICEID wDeviceID;
  LPCWSTR lpstrDeviceType;
  LPCWSTR lpstrElementName;
  LPCWSTR lpstrAlias;
};

struct MCI_PLAY_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwFrom;
  DWORD dwTo;
};

// Records the call with the parameter block's fields that the command reads
// in place of its address: MCI_OPEN {lpstrDeviceType, lpstrElementName},
// MCI_PLAY {dwCallback}; no block is "null". MCI_OPEN hands out a new device
// identifier (1, 2, ... after a reset); play, stop and close need an open
// device. A command fails with an error when failCall was given its constant's
// name ("MCI_OPEN", "MCI_PLAY", ...) or "mciSendCommandW".
MCIERROR mciSendCommandW(MCIDEVICEID mciId, UINT uMsg, DWORD_PTR dwParam1, DWORD_PTR dwParam2);

namespace standin {
// The devices that are open now, oldest first.
std::vector<MCIDEVICEID> openMciDevices();
}  // namespace standin
