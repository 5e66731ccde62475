/*
 * Wraps three modal common dialogs so that callers get an optional value instead of a filled
 * structure. Each function fills the dialog's structure from its arguments, blocks until the user
 * answers, and turns the buffer or colour that comes back into a path or a Colour. Cancelling and
 * a dialog that fails both come back as an empty optional, so callers cannot tell them apart.
 */
#include "maker/win/file_dialogs.h"

#include <commdlg.h>

#include <string>

namespace tamrivo::maker {

namespace {

namespace fs = std::filesystem;

// Filters as the dialog takes them: pairs of name and pattern, each ended by
// a NUL, the list by another.
const wchar_t* filterFor(tool::InputKind kind) {
  // Each literal ends in an explicit NUL, and the terminator C++ adds to it is the second one that
  // closes the list.
  switch (kind) {
    case tool::InputKind::animation:
      return L"Animations and clips (*.gif; *.webp; *.png; *.apng; *.mp4; *.mov; *.m4v; *.webm; "
             L"*.mkv; *.avi)\0*.gif;*.webp;*.png;*.apng;*.mp4;*.mov;*.m4v;*.webm;*.mkv;*.avi\0"
             L"All files\0*.*\0";
    case tool::InputKind::sound:
      return L"Sounds: WAV and MP3 (*.wav; *.mp3)\0*.wav;*.mp3\0All files\0*.*\0";
    case tool::InputKind::tune:
      return L"Tunes (*.mid; *.midi)\0*.mid;*.midi\0All files\0*.*\0";
  }
  return L"All files\0*.*\0";
}

const wchar_t* titleFor(tool::InputKind kind) {
  switch (kind) {
    case tool::InputKind::animation:
      return L"Choose the animation";
    case tool::InputKind::sound:
      return L"Choose the sound";
    case tool::InputKind::tune:
      return L"Choose the tune";
  }
  // A null title leaves the dialog its own default caption.
  return nullptr;
}

// Room for long names: the dialog fails rather than cut one short.
constexpr DWORD nameRoom = 32768;
// The longest starting folder and name handed to the dialog: longer ones
// make it fail, or crash it under Wine.
constexpr std::size_t longestStart = MAX_PATH - 1;

}  // namespace

std::optional<fs::path> askForInput(HWND owner, tool::InputKind kind) {
  // Zero-filled, so the name field starts empty: the dialog reads this buffer before it writes to
  // it.
  std::wstring name(nameRoom, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filterFor(kind);
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = nameRoom;
  dialog.lpstrTitle = titleFor(kind);
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileNameW(&dialog)) return std::nullopt;
  // Going through c_str() stops at the first NUL; the string itself still has all 32768
  // characters.
  return fs::path(name.c_str());
}

std::optional<fs::path> askForPlayerName(HWND owner, const fs::path& proposed) {
  std::wstring name(nameRoom, L'\0');
  // At most 258 characters pass, with MAX_PATH at 260; a longer name leaves the field empty. The
  // replacement swaps equal counts, so the buffer keeps the size promised in nMaxFile.
  if (proposed.filename().native().size() < longestStart) {
    name.replace(0, proposed.filename().native().size(), proposed.filename().native());
  }
  std::wstring folder = proposed.parent_path().native();
  if (folder.size() >= longestStart) folder.clear();
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = L"Players (*.exe)\0*.exe\0All files\0*.*\0";
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = nameRoom;
  // Points into the local `folder`, which has to outlive the dialog call.
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = L"Save the player as";
  // Added when the user types no extension: "demo" comes back as "demo.exe".
  dialog.lpstrDefExt = L"exe";
  dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetSaveFileNameW(&dialog)) return std::nullopt;
  return fs::path(name.c_str());
}

std::optional<tool::Colour> askForColour(HWND owner, tool::Colour current,
                                         std::array<COLORREF, 16>& custom) {
  CHOOSECOLORW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  // Read as the starting colour because of CC_RGBINIT, then overwritten with the chosen one.
  dialog.rgbResult = tool::colorRefOf(current);
  dialog.lpCustColors = custom.data();
  dialog.Flags = CC_RGBINIT | CC_FULLOPEN;
  if (!ChooseColorW(&dialog)) return std::nullopt;
  return tool::colourOfColorRef(dialog.rgbResult);
}

}  // namespace tamrivo::maker
