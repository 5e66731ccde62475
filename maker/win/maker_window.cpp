#include "maker/win/maker_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <array>
#include <string>

#include "maker/choices.h"
#include "maker/job_tickets.h"
#include "maker/jobs.h"
#include "maker/preview.h"
#include "maker/win/background_job.h"
#include "maker/win/file_dialogs.h"
#include "maker/win/maker_ids.h"
#include "maker/win/preview_view.h"
#include "platform/wide_text.h"

namespace tamrivo::maker {

namespace {

namespace fs = std::filesystem;

// What the worker threads post: wParam the job's number.
constexpr UINT WM_PREVIEW_READY = WM_APP + 1;  // lParam a PreviewOutcome
constexpr UINT WM_MAKE_PROGRESS = WM_APP + 2;  // lParam thousandths done
constexpr UINT WM_PLAYER_MADE = WM_APP + 3;    // lParam a MakeOutcome

struct InputControls {
  int path;
  int browse;
  int clear;
};
constexpr std::array<InputControls, inputKinds.size()> inputControls = {{
    {IDC_GIF_PATH, IDC_GIF_BROWSE, IDC_GIF_CLEAR},
    {IDC_WAVE_PATH, IDC_WAVE_BROWSE, IDC_WAVE_CLEAR},
    {IDC_MIDI_PATH, IDC_MIDI_BROWSE, IDC_MIDI_CLEAR},
}};

// Everything the window holds, owned by it from creation to WM_NCDESTROY.
struct MakerWindow {
  HWND dialog = nullptr;
  Choices choices;
  JobTickets previews;
  JobTickets makes;
  HANDLE makeThread = nullptr;
  Preview preview;
  fs::path written;  // the last player made, for Run and Open folder
  std::array<COLORREF, 16> customColours{};
  HBRUSH swatch = nullptr;
};

MakerWindow& stateOf(HWND dialog) {
  return *reinterpret_cast<MakerWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

HWND item(const MakerWindow& window, int id) { return GetDlgItem(window.dialog, id); }

// Edit controls break lines at "\r\n".
std::wstring editText(const std::string& utf8) {
  std::wstring text;
  for (const wchar_t c : platform::widened(utf8)) {
    if (c == L'\n') text += L'\r';
    text += c;
  }
  return text;
}

void showText(const MakerWindow& window, int id, const std::string& utf8) {
  SetWindowTextW(item(window, id), editText(utf8).c_str());
}

void showError(const MakerWindow& window, const std::string& problem) {
  showText(window, IDC_STATUS, "error: " + problem);
}

void updateControls(MakerWindow& window) {
  const bool making = window.makes.running();
  const EnabledControls enabled = enabledControls(window.choices, making);
  for (std::size_t i = 0; i < inputKinds.size(); ++i) {
    SetWindowTextW(item(window, inputControls[i].path),
                   tool::inputOf(window.choices, inputKinds[i]).c_str());
    EnableWindow(item(window, inputControls[i].browse), enabled.browse[i]);
    EnableWindow(item(window, inputControls[i].clear), enabled.clear[i]);
  }
  EnableWindow(item(window, IDC_BACKGROUND), enabled.background);
  EnableWindow(item(window, IDC_DITHER), enabled.dither);
  EnableWindow(item(window, IDC_KEEP_GIF), enabled.keepGif);
  CheckDlgButton(window.dialog, IDC_DITHER, window.choices.dither ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(window.dialog, IDC_KEEP_GIF, window.choices.keepGif ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(item(window, IDC_MAKE), enabled.makePlayer);
  EnableWindow(item(window, IDCANCEL), enabled.cancel);
  const bool madeOne = !making && !window.written.empty();
  EnableWindow(item(window, IDC_RUN_PLAYER), madeOne);
  EnableWindow(item(window, IDC_OPEN_FOLDER), madeOne);
  ShowWindow(item(window, IDC_PROGRESS), making ? SW_SHOW : SW_HIDE);
}

// The preview of the GIF as pack would write it with the current choices,
// made anew on a worker thread; a run still going is cancelled.
void restartPreview(MakerWindow& window) {
  clearPreview(window.preview);
  InvalidateRect(item(window, IDC_PREVIEW), nullptr, FALSE);
  if (window.choices.gif.empty()) {
    window.previews.stop();
    showText(window, IDC_SUMMARY, "");
    return;
  }
  showText(window, IDC_SUMMARY, "Preparing the preview…");
  const JobTicket ticket = window.previews.start();
  const Choices choices = window.choices;
  const HANDLE thread = startBackgroundJob<PreviewOutcome>(
      window.dialog, WM_PREVIEW_READY, ticket.number,
      [choices, ticket] { return preparePreview(choices, *ticket.cancelled); });
  if (thread != nullptr) CloseHandle(thread);
}

void choicesChanged(MakerWindow& window) {
  updateControls(window);
  restartPreview(window);
}

// Puts a file in the input its content says; a file of no kind is named in
// the status and changes nothing.
bool placeFile(MakerWindow& window, const fs::path& file) {
  if (const tool::Check problem = tool::placeInput(window.choices, file)) {
    showError(window, problem->text);
    return false;
  }
  showText(window, IDC_STATUS, "");
  return true;
}

void onBrowse(MakerWindow& window, tool::InputKind kind) {
  if (const auto file = askForInput(window.dialog, kind)) {
    if (placeFile(window, *file)) choicesChanged(window);
  }
}

void onClear(MakerWindow& window, tool::InputKind kind) {
  tool::inputOf(window.choices, kind).clear();
  choicesChanged(window);
}

void showSwatch(MakerWindow& window) {
  if (window.swatch != nullptr) DeleteObject(window.swatch);
  window.swatch = CreateSolidBrush(tool::colorRefOf(window.choices.background));
  InvalidateRect(item(window, IDC_BACKGROUND_SWATCH), nullptr, TRUE);
}

void onBackground(MakerWindow& window) {
  const auto colour = askForColour(window.dialog, window.choices.background, window.customColours);
  if (!colour) return;
  window.choices.background = *colour;
  showSwatch(window);
  choicesChanged(window);
}

void onOption(MakerWindow& window) {
  window.choices.dither = IsDlgButtonChecked(window.dialog, IDC_DITHER) == BST_CHECKED;
  window.choices.keepGif = IsDlgButtonChecked(window.dialog, IDC_KEEP_GIF) == BST_CHECKED;
  choicesChanged(window);
}

void onMake(MakerWindow& window) {
  if (window.choices.gif.empty() || window.makes.running()) return;
  const auto out = askForPlayerName(window.dialog, tool::playerPathFor(window.choices.gif));
  if (!out) return;
  const JobTicket ticket = window.makes.start();
  window.written.clear();
  SendMessageW(item(window, IDC_PROGRESS), PBM_SETRANGE32, 0, 1000);
  SendMessageW(item(window, IDC_PROGRESS), PBM_SETPOS, 0, 0);
  showText(window, IDC_STATUS, "Making the player…");
  updateControls(window);
  SetFocus(item(window, IDCANCEL));
  const Choices choices = window.choices;
  const HWND dialog = window.dialog;
  window.makeThread = startBackgroundJob<MakeOutcome>(
      dialog, WM_PLAYER_MADE, ticket.number, [choices, ticket, dialog, out = *out] {
        int shown = -1;
        return makePlayer(choices, out, *ticket.cancelled, [&](int permille) {
          if (permille == shown) return;
          shown = permille;
          PostMessageW(dialog, WM_MAKE_PROGRESS, static_cast<WPARAM>(ticket.number), permille);
        });
      });
}

void onCancel(MakerWindow& window) {
  if (!window.makes.running()) return;
  window.makes.requestCancel();
  showText(window, IDC_STATUS, "Cancelling…");
}

std::string sizeText(std::uint64_t bytes) {
  std::string digits = std::to_string(bytes);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits + " bytes";
}

void onPlayerMade(MakerWindow& window, WPARAM number, LPARAM lParam) {
  const auto outcome = takeResult<MakeOutcome>(lParam);
  if (!window.makes.isCurrent(number)) return;
  window.makes.finish(number);
  if (window.makeThread != nullptr) CloseHandle(window.makeThread);
  window.makeThread = nullptr;
  if (!outcome->problem.empty()) {
    showError(window, outcome->problem);
  } else if (outcome->out.empty()) {
    showText(window, IDC_STATUS, "Cancelled: no player was written.");
  } else {
    window.written = outcome->out;
    showText(window, IDC_STATUS,
             "The player is written: " + platform::narrowed(outcome->out.native()) + ", " +
                 sizeText(outcome->size) + ".\n" + outcome->summary);
  }
  updateControls(window);
  SetFocus(item(window, window.written.empty() ? IDC_MAKE : IDC_RUN_PLAYER));
}

void onPreviewReady(MakerWindow& window, WPARAM number, LPARAM lParam) {
  const auto outcome = takeResult<PreviewOutcome>(lParam);
  if (!window.previews.isCurrent(number)) return;
  window.previews.finish(number);
  if (!outcome->problem.empty()) {
    showText(window, IDC_SUMMARY, "error: " + outcome->problem);
    return;
  }
  const HWND view = item(window, IDC_PREVIEW);
  showPreview(window.preview, outcome->gif, view);
  InvalidateRect(view, nullptr, FALSE);
  showText(window, IDC_SUMMARY, outcome->summary);
}

void onRunPlayer(const MakerWindow& window) {
  ShellExecuteW(window.dialog, L"open", window.written.c_str(), nullptr,
                window.written.parent_path().c_str(), SW_SHOWNORMAL);
}

void onOpenFolder(const MakerWindow& window) {
  const std::wstring selected = L"/select,\"" + window.written.native() + L"\"";
  ShellExecuteW(window.dialog, L"open", L"explorer.exe", selected.c_str(), nullptr, SW_SHOWNORMAL);
}

void onDropFiles(MakerWindow& window, HDROP drop) {
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  bool placed = false;
  for (UINT i = 0; i < count; ++i) {
    std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size()));
    name.resize(name.size() - 1);
    placed = placeFile(window, name) || placed;
  }
  DragFinish(drop);
  if (placed) choicesChanged(window);
}

bool onCommand(MakerWindow& window, int id) {
  for (std::size_t i = 0; i < inputKinds.size(); ++i) {
    if (id == inputControls[i].browse) onBrowse(window, inputKinds[i]);
    if (id == inputControls[i].clear) onClear(window, inputKinds[i]);
  }
  switch (id) {
    case IDC_BACKGROUND:
      onBackground(window);
      return true;
    case IDC_DITHER:
    case IDC_KEEP_GIF:
      onOption(window);
      return true;
    case IDC_MAKE:
      onMake(window);
      return true;
    case IDCANCEL:
      onCancel(window);
      return true;
    case IDC_RUN_PLAYER:
      onRunPlayer(window);
      return true;
    case IDC_OPEN_FOLDER:
      onOpenFolder(window);
      return true;
    default:
      return false;
  }
}

// A player being made is cancelled and waited for, so that closing the
// window never leaves its temporary file behind.
void onClose(MakerWindow& window) {
  window.makes.requestCancel();
  if (window.makeThread != nullptr) WaitForSingleObject(window.makeThread, INFINITE);
  DestroyWindow(window.dialog);
}

void onDestroy(MakerWindow& window) {
  window.previews.stop();
  clearPreview(window.preview);
  if (window.makeThread != nullptr) CloseHandle(window.makeThread);
  if (window.swatch != nullptr) DeleteObject(window.swatch);
  PostQuitMessage(0);
}

INT_PTR CALLBACK makerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    return TRUE;
  }
  if (GetWindowLongPtrW(dialog, DWLP_USER) == 0) return FALSE;
  MakerWindow& window = stateOf(dialog);
  switch (message) {
    case WM_COMMAND:
      return onCommand(window, LOWORD(wParam));
    case WM_DROPFILES:
      onDropFiles(window, reinterpret_cast<HDROP>(wParam));
      return TRUE;
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lParam) != item(window, IDC_BACKGROUND_SWATCH)) return FALSE;
      return reinterpret_cast<INT_PTR>(window.swatch);
    case WM_PREVIEW_READY:
      onPreviewReady(window, wParam, lParam);
      return TRUE;
    case WM_MAKE_PROGRESS:
      if (window.makes.isCurrent(wParam)) {
        SendMessageW(item(window, IDC_PROGRESS), PBM_SETPOS, static_cast<WPARAM>(lParam), 0);
      }
      return TRUE;
    case WM_PLAYER_MADE:
      onPlayerMade(window, wParam, lParam);
      return TRUE;
    case WM_CLOSE:
      onClose(window);
      return TRUE;
    case WM_DESTROY:
      onDestroy(window);
      return TRUE;
    case WM_NCDESTROY:
      SetWindowLongPtrW(dialog, DWLP_USER, 0);
      delete &window;
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

HWND openMakerWindow(HINSTANCE instance, const std::vector<fs::path>& files, const fs::path& stub,
                     int showCommand) {
  if (!registerPreviewClass(instance)) return nullptr;
  auto* window = new MakerWindow;
  window->choices.stub = stub;
  const HWND dialog = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_MAKER), nullptr,
                                         &makerDialogProc, reinterpret_cast<LPARAM>(window));
  if (dialog == nullptr) {
    delete window;
    return nullptr;
  }
  window->dialog = dialog;
  const HICON icon = LoadIconW(instance, L"AppIcon");
  SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  attachPreview(GetDlgItem(dialog, IDC_PREVIEW), window->preview);
  DragAcceptFiles(dialog, TRUE);
  showSwatch(*window);
  for (const fs::path& file : files) placeFile(*window, file);
  choicesChanged(*window);
  ShowWindow(dialog, showCommand);
  return dialog;
}

}  // namespace tamrivo::maker
