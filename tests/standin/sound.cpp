/*
 * Logs sound calls and keeps just enough MCI state to tell open devices from closed ones; nothing
 * is played. mciSendCommandW works in a fixed order: it logs the call, looks for a requested
 * failure, then opens a device or checks that the addressed one is open. Since failure is decided
 * before any state changes, a failed open uses up no identifier and a failed close leaves the
 * device open.
 */
#include "standin/sound.h"

#include <algorithm>
#include <sstream>

#include "standin/recorder.h"

namespace standin {
namespace {

constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = 257;
constexpr MCIERROR MCIERR_CANNOT_LOAD_DRIVER = 266;
constexpr MCIERROR MCIERR_NULL_PARAMETER_BLOCK = 297;

MCIDEVICEID lastDeviceId = 0;
std::vector<MCIDEVICEID> openDevices;

void reset() {
  lastDeviceId = 0;
  openDevices.clear();
}
const bool registered = onReset(&reset);

const char* commandName(UINT command) {
  switch (command) {
    case MCI_OPEN:
      return "MCI_OPEN";
    case MCI_CLOSE:
      return "MCI_CLOSE";
    case MCI_PLAY:
      return "MCI_PLAY";
    case MCI_STOP:
      return "MCI_STOP";
    default:
      return "";
  }
}

// The command decides which structure the block is read as, so a nonzero block must point to a
// live structure of that type. Commands other than open and play log only the address.
void describeBlock(std::ostringstream& out, UINT command, DWORD_PTR block) {
  if (block == 0) {
    out << "null";
  } else if (command == MCI_OPEN) {
    const auto* open = reinterpret_cast<const MCI_OPEN_PARMSW*>(block);
    out << '{';
    detail::appendArgument(out, open->lpstrDeviceType);
    out << ", ";
    detail::appendArgument(out, open->lpstrElementName);
    out << '}';
  } else if (command == MCI_PLAY) {
    out << '{';
    detail::appendArgument(out, reinterpret_cast<const MCI_PLAY_PARMS*>(block)->dwCallback);
    out << '}';
  } else {
    detail::appendArgument(out, reinterpret_cast<const void*>(block));
  }
}

void recordMciCall(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR block) {
  std::ostringstream out;
  // A play on device 1 with flags 1 and callback 4096 is logged as mciSendCommandW(1, 2054, 1,
  // {4096}), since 0x0806 is 2054 in decimal.
  out << "mciSendCommandW(" << device << ", " << command << ", " << flags << ", ";
  describeBlock(out, command, block);
  out << ')';
  recordText(out.str());
}

bool isOpen(MCIDEVICEID device) {
  return std::find(openDevices.begin(), openDevices.end(), device) != openDevices.end();
}

MCIERROR open(DWORD_PTR block) {
  if (block == 0) return MCIERR_NULL_PARAMETER_BLOCK;
  // The counter does not step back on a close, so open, close, open hands out 1 and then 2.
  const MCIDEVICEID device = ++lastDeviceId;
  openDevices.push_back(device);
  reinterpret_cast<MCI_OPEN_PARMSW*>(block)->wDeviceID = device;
  return 0;
}

MCIERROR commandOnOpenDevice(MCIDEVICEID device, UINT command) {
  if (!isOpen(device)) return MCIERR_INVALID_DEVICE_ID;
  // Removing the identifier makes a second close of the same device fail the check above.
  if (command == MCI_CLOSE) std::erase(openDevices, device);
  return 0;
}

}  // namespace

std::vector<MCIDEVICEID> openMciDevices() { return openDevices; }

}  // namespace standin

BOOL PlaySoundW(LPCWSTR pszSound, HMODULE hmod, DWORD fdwSound) {
  standin::record("PlaySoundW", pszSound, hmod, fdwSound);
  return standin::shouldFail("PlaySoundW") ? FALSE : TRUE;
}

MCIERROR mciSendCommandW(MCIDEVICEID mciId, UINT uMsg, DWORD_PTR dwParam1, DWORD_PTR dwParam2) {
  standin::recordMciCall(mciId, uMsg, dwParam1, dwParam2);
  if (standin::shouldFail("mciSendCommandW") || standin::shouldFail(standin::commandName(uMsg))) {
    return standin::MCIERR_CANNOT_LOAD_DRIVER;
  }
  return uMsg == MCI_OPEN ? standin::open(dwParam2) : standin::commandOnOpenDevice(mciId, uMsg);
}
