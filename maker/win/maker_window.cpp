/*
 * Runs the maker's main window as a modeless dialog over one heap-allocated state, which the
 * dialog procedure finds through DWLP_USER. User actions edit the choices and then restart the
 * preview and refresh the texts and buttons from that state. Preview and make run as background
 * jobs that get copies of what they need and answer with posted messages, so the state is touched
 * on the window's thread alone. Job numbers tell a current answer from one that was cancelled or
 * replaced. The state is freed at WM_NCDESTROY, after a running make has been cancelled and waited
 * for on closing.
 */
#include "maker/win/maker_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <array>
#include <memory>
#include <string>

#include "build_info.h"
#include "maker/choices.h"
#include "maker/job_tickets.h"
#include "maker/jobs.h"
#include "maker/preview.h"
#include "maker/win/background_job.h"
#include "maker/win/file_dialogs.h"
#include "maker/win/maker_ids.h"
#include "maker/win/preview_view.h"
#include "maker/win/window_layout.h"
#include "platform/wide_text.h"

namespace tamrivo::maker {

namespace {

namespace fs = std::filesystem;

// What the worker threads post: wParam the job's number.
constexpr UINT WM_PREVIEW_READY = WM_APP + 1;  // lParam a PreviewOutcome
constexpr UINT WM_MAKE_PROGRESS = WM_APP + 2;  // lParam thousandths done
constexpr UINT WM_PLAYER_MADE = WM_APP + 3;    // lParam a MakeOutcome

constexpr wchar_t makerTitle[] = L"Tamrivo Maker";

// Enabled and disabled as one group. The help button is among them, though it is no edit field, so
// isClipField leaves it out.
constexpr int clipFieldIds[] = {IDC_CLIP_WIDTH, IDC_CLIP_HEIGHT, IDC_CLIP_RATE, IDC_CLIP_HELP};

struct InputControls {
  int path;
  int browse;
  int clear;
};
// Row i belongs to inputKinds[i]: updateControls and onCommand walk both with one index, so the
// orders have to match.
constexpr std::array<InputControls, inputKinds.size()> inputControls = {{
    {IDC_GIF_PATH, IDC_GIF_BROWSE, IDC_GIF_CLEAR},
    {IDC_WAVE_PATH, IDC_WAVE_BROWSE, IDC_WAVE_CLEAR},
    {IDC_MIDI_PATH, IDC_MIDI_BROWSE, IDC_MIDI_CLEAR},
}};

// Everything the window holds, owned by it from creation to WM_NCDESTROY.
struct MakerWindow {
  // Set once CreateDialogParamW has returned; item() needs it to find any control.
  HWND dialog = nullptr;
  Choices choices;
  GifStanding gif = GifStanding::none;
  std::string gifSummary;                            // the preview's report of the GIF
  std::shared_ptr<const PreparedGif> prepared;       // the GIF the preview shows, for Make
  std::array<InputCheck, inputKinds.size()> checks;  // of the sound and the tune
  std::vector<std::string> rejected;                 // files of the last batch that went nowhere
  std::string clipFieldsRefusal;                     // why the clip's fields were not taken
  JobTickets previews;
  JobTickets makes;
  // Kept open so that onClose can wait for the make. Null while none runs, and also when the work
  // had to run on the window's own thread.
  HANDLE makeThread = nullptr;
  Preview preview;
  // Survives later changes of the choices, so the last player can still be run; only madeAsChosen
  // is reset by them.
  fs::path written;           // the last player made, for Run and Open folder
  bool madeAsChosen = false;  // that player holds the choices as they are
  std::array<COLORREF, 16> customColours{};
  HBRUSH swatch = nullptr;
  WindowLayout layout;
};

// Valid between WM_INITDIALOG and WM_NCDESTROY; outside that span the stored pointer is null, so
// callers check it or know the dialog is alive.
MakerWindow& stateOf(HWND dialog) {
  return *reinterpret_cast<MakerWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

HWND item(const MakerWindow& window, int id) { return GetDlgItem(window.dialog, id); }

// Edit controls break lines at "\r\n".
std::wstring editText(const std::string& utf8) {
  std::wstring text;
  // The copy into a std::wstring is needed: the loop keeps that string alive, but not a temporary
  // whose c_str() it would otherwise walk.
  for (const wchar_t c : std::wstring(platform::widened(utf8.c_str()).c_str())) {
    // "a\nb" becomes "a\r\nb". The text is expected to break at a bare "\n", since a "\r" already
    // before it would be doubled.
    if (c == L'\n') text += L'\r';
    text += c;
  }
  return text;
}

void showText(const MakerWindow& window, int id, const std::string& utf8) {
  SetWindowTextW(item(window, id), editText(utf8).c_str());
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

Standing standingOf(const MakerWindow& window) {
  // Indices 1 and 2 are the sound and the tune, in the order of inputKinds. A check counts as
  // refused when its refusal text is not empty.
  return {window.makes.running(), window.gif, !window.checks[1].refusal.empty(),
          !window.checks[2].refusal.empty()};
}

// Every problem that stands, at once: the files just given that went
// nowhere, then the sound's and the tune's refusals.
void showProblems(const MakerWindow& window) {
  std::vector<std::string> lines = window.rejected;
  if (!window.clipFieldsRefusal.empty()) lines.push_back(window.clipFieldsRefusal);
  for (const InputCheck& check : window.checks) {
    if (!check.refusal.empty()) lines.push_back(check.refusal);
  }
  // With no problem the text is empty, which also wipes whatever message stood in the status box
  // before.
  showText(window, IDC_STATUS, joined(lines));
}

void showSummary(const MakerWindow& window) {
  // The GIF's part comes from the last preview and is empty while a new one is being prepared; the
  // other reports come from checkSounds.
  std::string text = window.gifSummary;
  for (const InputCheck& check : window.checks) {
    if (!check.report.empty()) text += check.report + "\n";
  }
  showText(window, IDC_SUMMARY, text);
}

// A path field shows the end of its path, where the file's name is.
void showPath(const MakerWindow& window, int id, const fs::path& path) {
  const HWND field = item(window, id);
  SetWindowTextW(field, path.c_str());
  const auto end = static_cast<WPARAM>(path.native().size());
  // An equal start and end selects nothing and puts the caret after the last character, which
  // EM_SCROLLCARET then brings into view.
  SendMessageW(field, EM_SETSEL, end, static_cast<LPARAM>(end));
  SendMessageW(field, EM_SCROLLCARET, 0, 0);
}

// Derives the state of the controls from the choices and the standing, so it has to run after
// either has changed. It can be repeated freely, as it changes nothing in the window's state.
void updateControls(MakerWindow& window) {
  const bool making = window.makes.running();
  const EnabledControls enabled = enabledControls(window.choices, standingOf(window));
  for (std::size_t i = 0; i < inputKinds.size(); ++i) {
    showPath(window, inputControls[i].path, tool::inputOf(window.choices, inputKinds[i]));
    EnableWindow(item(window, inputControls[i].browse), enabled.browse[i]);
    EnableWindow(item(window, inputControls[i].clear), enabled.clear[i]);
  }
  EnableWindow(item(window, IDC_BACKGROUND), enabled.background);
  EnableWindow(item(window, IDC_BACKGROUND_HELP), enabled.background);
  // The swatch is drawn in its colour only while the background button is enabled, so it must be
  // repainted when that may have changed.
  InvalidateRect(item(window, IDC_BACKGROUND_SWATCH), nullptr, TRUE);
  EnableWindow(item(window, IDC_DITHER), enabled.dither);
  EnableWindow(item(window, IDC_DITHER_HELP), enabled.dither);
  EnableWindow(item(window, IDC_KEEP_GIF), enabled.keepGif);
  EnableWindow(item(window, IDC_KEEP_GIF_HELP), enabled.keepGif);
  for (const int field : clipFieldIds) EnableWindow(item(window, field), enabled.clipFields);
  CheckDlgButton(window.dialog, IDC_DITHER, window.choices.dither ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(window.dialog, IDC_KEEP_GIF, window.choices.keepGif ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(item(window, IDC_MAKE), enabled.makePlayer);
  showText(window, IDC_MAKE_NOTE, enabled.whyNoMake);
  EnableWindow(item(window, IDCANCEL), enabled.cancel);
  // Run and Open folder wait for a finished player and are held back during a make, which may be
  // replacing that very file.
  const bool madeOne = !making && !window.written.empty();
  EnableWindow(item(window, IDC_RUN_PLAYER), madeOne);
  EnableWindow(item(window, IDC_OPEN_FOLDER), madeOne);
  ShowWindow(item(window, IDC_PROGRESS), making ? SW_SHOW : SW_HIDE);
  // The progress bar and the note on why nothing can be made take turns: one is hidden whenever
  // the other is shown.
  ShowWindow(item(window, IDC_MAKE_NOTE), making ? SW_HIDE : SW_SHOW);
}

// The group around the preview says at which scale it shows the animation.
void showScale(const MakerWindow& window) {
  std::string title = "As the player will show it";
  const IndexedBitmap& canvas = window.preview.core.canvas;
  if (window.preview.showing) {
    RECT area;
    GetClientRect(item(window, IDC_PREVIEW), &area);
    // A client area starts at 0,0, so its right and bottom are its width and height.
    title += ", " + scaleWords(placePicture(canvas.width, canvas.height, area.right, area.bottom));
  }
  showText(window, IDC_PREVIEW_GROUP, title);
}

// The preview of the GIF as pack would write it with the current choices,
// made anew on a worker thread; a run still going is cancelled. Until it
// comes, the GIF is being judged.
void restartPreview(MakerWindow& window) {
  // The old picture, summary and prepared GIF go first, so that nothing made from earlier choices
  // is shown or handed to a make while the new run is under way.
  clearPreview(window.preview);
  const HWND view = item(window, IDC_PREVIEW);
  InvalidateRect(view, nullptr, FALSE);
  window.gifSummary.clear();
  window.prepared.reset();
  if (window.choices.animation.empty()) {
    // Without an animation no new run replaces the old one, so it is stopped here; its late answer
    // is then no longer current.
    window.previews.stop();
    window.gif = GifStanding::none;
    SetWindowTextW(view, L"Drop a GIF, a clip, a sound and a tune here.");
    return;
  }
  window.gif = GifStanding::judging;
  SetWindowTextW(view, L"Preparing the preview…");
  const JobTicket ticket = window.previews.start();
  // The worker gets copies of the choices and the ticket, so later edits in the window cannot
  // change what it reads.
  const Choices choices = window.choices;
  const HANDLE thread = startBackgroundJob<PreviewOutcome>(
      window.dialog, WM_PREVIEW_READY, ticket.number,
      [choices, ticket] { return preparePreview(choices, *ticket.cancelled); });
  // Closing the handle does not stop the thread. Nobody waits for a preview: its answer comes as a
  // message, or is deleted if the window is gone by then.
  if (thread != nullptr) CloseHandle(thread);
}

// The common end of every handler that alters the choices. The preview is restarted first, because
// the scale, the summary and the enabled controls all read the standing and the texts it resets.
void choicesChanged(MakerWindow& window) {
  window.madeAsChosen = false;
  restartPreview(window);
  showScale(window);
  showSummary(window);
  updateControls(window);
}

// The sound and the tune checked as they are, so that every refusal shows
// before the player is asked for.
void checkSounds(MakerWindow& window) {
  // Starts at 1: the animation at index 0 is judged by the preview job, and its entry in `checks`
  // stays empty.
  for (std::size_t i = 1; i < inputKinds.size(); ++i) {
    window.checks[i] = checkInput(window.choices, inputKinds[i]);
  }
}

// Files given at once (the command line, a drop, the Open dialog): each goes
// to the input its content says, and every one that goes nowhere is named
// with its reason.
void placeGivenFiles(MakerWindow& window, const std::vector<fs::path>& files) {
  // The list of rejected files is replaced, not added to, so complaints about an earlier batch
  // vanish with the next one.
  window.rejected = placeFiles(window.choices, files);
  checkSounds(window);
  showProblems(window);
  choicesChanged(window);
}

void onBrowse(MakerWindow& window, tool::InputKind kind) {
  // The kind sets only the dialog's title and filter. The chosen file takes the same path as a
  // dropped one, so a tune picked under the sound's button can still land in the tune's input.
  if (const auto file = askForInput(window.dialog, kind)) placeGivenFiles(window, {*file});
}

void onClear(MakerWindow& window, tool::InputKind kind) {
  // inputOf gives access to the path inside the choices, so clearing it here empties the input
  // itself.
  tool::inputOf(window.choices, kind).clear();
  window.rejected.clear();
  checkSounds(window);
  showProblems(window);
  choicesChanged(window);
}

void showSwatch(MakerWindow& window) {
  // The window owns its brush, and onColourStatic hands it out for painting. The old one is
  // deleted before its handle is overwritten, and the repaint then asks for the new one.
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

// The clip fields show what pack would be given; a field is taken once it
// is left, and the preview follows only what changes pack's work.
void showClipFields(const MakerWindow& window) {
  const ClipFields fields = clipFieldsOf(window.choices.clip);
  showText(window, IDC_CLIP_WIDTH, fields.width);
  showText(window, IDC_CLIP_HEIGHT, fields.height);
  showText(window, IDC_CLIP_RATE, fields.rate);
}

std::string fieldText(const MakerWindow& window, int id) {
  // The length leaves out the closing NUL, while the size given to GetWindowTextW counts it: a
  // field holding "320" needs room for 4.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(item(window, id))) + 1, L'\0');
  GetWindowTextW(item(window, id), text.data(), static_cast<int>(text.size()));
  return platform::narrowed(text.c_str()).c_str();
}

bool isClipField(int id) {
  return id == IDC_CLIP_WIDTH || id == IDC_CLIP_HEIGHT || id == IDC_CLIP_RATE;
}

// Runs when one of the three fields loses the focus, and reads them all together. A refusal leaves
// the old choices in force and the typed text in place, to be corrected.
void onClipField(MakerWindow& window) {
  const tool::Outcome<tool::ClipChoices> clip = clipChoicesFrom(
      window.choices.clip, {fieldText(window, IDC_CLIP_WIDTH), fieldText(window, IDC_CLIP_HEIGHT),
                            fieldText(window, IDC_CLIP_RATE)});
  // Assigned on success too, so that an earlier refusal disappears once the fields are right.
  window.clipFieldsRefusal = clip ? "" : clip.problem().text;
  showProblems(window);
  if (!clip) return;
  const tool::ClipChoices& now = window.choices.clip;
  const bool changed = clip->fit.width != now.fit.width || clip->fit.height != now.fit.height ||
                       clip->framesPerSecond != now.framesPerSecond;
  // Merely tabbing through the fields ends here; otherwise each step would cancel the preview and
  // start it over.
  if (!changed) return;
  window.choices.clip = *clip;
  choicesChanged(window);
}

void onOption(MakerWindow& window) {
  window.choices.dither = IsDlgButtonChecked(window.dialog, IDC_DITHER) == BST_CHECKED;
  window.choices.keepGif = IsDlgButtonChecked(window.dialog, IDC_KEEP_GIF) == BST_CHECKED;
  choicesChanged(window);
}

bool askYesNo(const MakerWindow& window, const std::string& question, const wchar_t* title) {
  // No is the default button, so a hasty Enter neither replaces a file nor closes the window.
  return MessageBoxW(window.dialog, editText(question).c_str(), title,
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// Where the player goes: the name the user chose, when it may be written.
// An input is refused at once, and a file there is replaced only when the
// user says so.
std::optional<fs::path> playerFile(MakerWindow& window) {
  const auto out = askForPlayerName(window.dialog, tool::playerPathFor(window.choices.animation));
  if (!out) return std::nullopt;
  // The output is tried on a copy, so a refused or declined name never gets into the window's
  // choices.
  Choices settings = window.choices;
  settings.out = *out;
  if (const tool::Outcome<fs::path> checked = tool::checkedOutput(settings); !checked) {
    showText(window, IDC_STATUS, "error: " + checked.problem().text);
    return std::nullopt;
  }
  std::error_code error;
  // The error_code overload does not throw. A path that cannot be examined counts as not existing
  // and is passed on without a question.
  if (fs::exists(*out, error) &&
      !askYesNo(window, out->filename().string() + " already exists. Replace it?",
                L"Replace the player")) {
    return std::nullopt;
  }
  return out;
}

void onMake(MakerWindow& window) {
  // The same rule that enables the button is asked again, so the command does nothing when a make
  // could not be started.
  if (!enabledControls(window.choices, standingOf(window)).makePlayer) return;
  const auto out = playerFile(window);
  if (!out) return;
  // From here makes.running() is true, which updateControls needs to see in order to show the
  // progress bar and set the buttons for a make.
  const JobTicket ticket = window.makes.start();
  SendMessageW(item(window, IDC_PROGRESS), PBM_SETRANGE32, 0, 1000);
  SendMessageW(item(window, IDC_PROGRESS), PBM_SETPOS, 0, 0);
  showText(window, IDC_STATUS, "Making the player…");
  updateControls(window);
  // Comes after updateControls, which decides whether Cancel is enabled: a disabled control cannot
  // take the focus.
  SetFocus(item(window, IDCANCEL));
  const Choices choices = window.choices;
  const HWND dialog = window.dialog;
  // The outcome is posted, not sent, so onPlayerMade cannot run before makeThread has been
  // assigned, even if the work is done at once or on this very thread.
  window.makeThread = startBackgroundJob<MakeOutcome>(
      dialog, WM_PLAYER_MADE, ticket.number,
      [choices, prepared = window.prepared, ticket, dialog, out = *out] {
        // Starting at -1 lets a first report of 0 through. After that only changes are posted:
        // 412, 412, 413 gives two messages, which keeps the queue from filling with repeats.
        int shown = -1;
        const Permille progress = [&](int permille) {
          if (permille == shown) return;
          shown = permille;
          PostMessageW(dialog, WM_MAKE_PROGRESS, static_cast<WPARAM>(ticket.number), permille);
        };
        return makePlayer(choices, out, *ticket.cancelled, progress, prepared.get());
      });
}

// Stops the make, or else the preview being prepared: a huge or slow
// animation need not be waited for.
void onCancel(MakerWindow& window) {
  // A make only gets a request here: it counts as running until its outcome arrives, and
  // onPlayerMade then reports and tidies up.
  if (window.makes.running()) {
    window.makes.requestCancel();
    showText(window, IDC_STATUS, "Cancelling…");
    return;
  }
  // Escape gets here whether or not there is anything to cancel, so a settled preview has to be
  // left alone.
  if (window.gif != GifStanding::judging) return;
  // Unlike a make, a preview is over at once for the window: an answer that still comes is no
  // longer current, and onPreviewReady drops it.
  window.previews.stop();
  window.gif = GifStanding::cancelled;
  SetWindowTextW(item(window, IDC_PREVIEW), L"The preview was cancelled.");
  InvalidateRect(item(window, IDC_PREVIEW), nullptr, FALSE);
  showText(window, IDC_STATUS, "Cancelled: the preview is not prepared.");
  updateControls(window);
}

void onPlayerMade(MakerWindow& window, WPARAM number, LPARAM lParam) {
  // Taken before the number is looked at, because the message owns the result: returning first
  // would leak an outdated one.
  const auto outcome = takeResult<MakeOutcome>(lParam);
  if (!window.makes.isCurrent(number)) return;
  window.makes.finish(number);
  if (window.makeThread != nullptr) CloseHandle(window.makeThread);
  window.makeThread = nullptr;
  if (!outcome->problem.empty()) {
    showText(window, IDC_STATUS, "error: " + outcome->problem);
  } else if (outcome->out.empty()) {
    showText(window, IDC_STATUS, "Cancelled: no player was written.");
  } else {
    window.written = outcome->out;
    window.madeAsChosen = true;
    showText(window, IDC_STATUS, outcome->summary);
  }
  updateControls(window);
  // The buttons were set just before, so the focus can go to one that is usable again: Run after a
  // success, otherwise Make.
  SetFocus(item(window, outcome->out.empty() ? IDC_MAKE : IDC_RUN_PLAYER));
}

void onPreviewReady(MakerWindow& window, WPARAM number, LPARAM lParam) {
  // Taking the result first frees it even when a newer preview has replaced this one.
  const auto outcome = takeResult<PreviewOutcome>(lParam);
  if (!window.previews.isCurrent(number)) return;
  window.previews.finish(number);
  const HWND view = item(window, IDC_PREVIEW);
  if (!outcome->problem.empty()) {
    window.gif = GifStanding::refused;
    window.gifSummary = "error: " + outcome->problem + "\n";
    SetWindowTextW(view, L"The player would show nothing.");
  } else {
    window.gif = GifStanding::fine;
    window.gifSummary = outcome->summary;
    // Held by the window from now on: showPreview draws from this GIF, and the next make is given
    // the same one.
    window.prepared = outcome->prepared;
    showPreview(window.preview, window.prepared->packed.gif, view);
  }
  InvalidateRect(view, nullptr, FALSE);
  showScale(window);
  showSummary(window);
  updateControls(window);
}

// Opens `file` as Explorer would; says so when Windows cannot.
void openWithShell(const MakerWindow& window, const wchar_t* program, const std::wstring& file,
                   const std::wstring& parameters, const char* what) {
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(window.dialog, L"open", program != nullptr ? program : file.c_str(),
                    parameters.empty() ? nullptr : parameters.c_str(), nullptr, SW_SHOWNORMAL));
  // ShellExecuteW returns a value above 32 for success and an error code otherwise; it is no real
  // handle.
  if (result > 32) return;
  showText(window, IDC_STATUS,
           std::string("error: Windows could not ") + what + " (ShellExecute error " +
               std::to_string(result) + ").");
}

void onRunPlayer(const MakerWindow& window) {
  openWithShell(window, nullptr, window.written.native(), L"", "run the player");
}

void onOpenFolder(const MakerWindow& window) {
  // Explorer opens the folder with the player selected. The quotes keep a path with spaces or
  // commas in one piece.
  openWithShell(window, L"explorer.exe", L"", L"/select,\"" + window.written.native() + L"\"",
                "open the player's folder");
}

void onDropFiles(MakerWindow& window, HDROP drop) {
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  std::vector<fs::path> files;
  for (UINT i = 0; i < count; ++i) {
    // DragQueryFileW reports the length without the NUL but writes one, so the buffer gets one
    // character more and loses it again afterwards.
    std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size()));
    name.resize(name.size() - 1);
    files.emplace_back(name);
  }
  // Frees the memory of the drop, so all names have to be copied out before.
  DragFinish(drop);
  placeGivenFiles(window, files);
}

void showAbout(const MakerWindow& window) {
  MSGBOXPARAMSW about{};
  about.cbSize = sizeof about;
  about.hwndOwner = window.dialog;
  about.hInstance = GetModuleHandleW(nullptr);
  about.lpszText =
      L"Tamrivo Maker " TAMRIVO_VERSION "\ncommit " TAMRIVO_COMMIT
      L"\n\nMakes animation players: a GIF, with a sound and a tune if you like, in one "
      L"program that plays on any Windows.\n\nBuilt in, with the player it carries:\n"
      TAMRIVO_COMMON_LIBRARIES
      L"\nLicences: Tamrivo's own (MIT) in LICENSE.txt, those of the libraries in the licences "
      L"folder, listed in THIRD-PARTY.txt, all beside this program.";
  about.lpszCaption = L"About Tamrivo Maker";
  about.dwStyle = MB_OK | MB_USERICON;
  about.lpszIcon = L"AppIcon";
  MessageBoxIndirectW(&about);
}

bool onCommand(MakerWindow& window, int id) {
  for (std::size_t i = 0; i < inputKinds.size(); ++i) {
    // Browse and Clear are matched against the table, not the switch below; their ids then fall
    // through to its default.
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

// Closing asks first when it would lose something. A player being made is
// cancelled and waited for, so that closing never leaves its temporary
// file behind.
void onClose(MakerWindow& window) {
  const std::string question =
      closingQuestion(window.choices, window.makes.running(), window.madeAsChosen);
  if (!question.empty() && !askYesNo(window, question, L"Close Tamrivo Maker")) return;
  // The wait needs this request first, or closing would last as long as the whole make. The worker
  // cannot block on this thread meanwhile, since it only posts its messages.
  window.makes.requestCancel();
  if (window.makeThread != nullptr) WaitForSingleObject(window.makeThread, INFINITE);
  saveWindowSize(window.dialog);
  // Has to stay last: DestroyWindow sends WM_DESTROY and WM_NCDESTROY before it returns, and the
  // latter deletes `window`.
  DestroyWindow(window.dialog);
}

void onDestroy(MakerWindow& window) {
  // A preview still running is told to stop but not waited for.
  window.previews.stop();
  clearPreview(window.preview);
  if (window.makeThread != nullptr) CloseHandle(window.makeThread);
  if (window.swatch != nullptr) DeleteObject(window.swatch);
  // Ends the message loop in wWinMain.
  PostQuitMessage(0);
}

INT_PTR onColourStatic(const MakerWindow& window, HDC dc, HWND control) {
  if (control != item(window, IDC_BACKGROUND_SWATCH) ||
      !IsWindowEnabled(item(window, IDC_BACKGROUND))) {
    // FALSE leaves the control its default colours, so the swatch shows no colour while the
    // background cannot be chosen.
    return FALSE;
  }
  SetBkColor(dc, tool::colorRefOf(window.choices.background));
  // WM_CTLCOLORSTATIC is one of the messages whose result a dialog procedure returns directly. The
  // brush stays the window's and must live as long as it may be painted with.
  return reinterpret_cast<INT_PTR>(window.swatch);
}

INT_PTR CALLBACK makerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // lParam is the MakerWindow given to CreateDialogParamW. Messages that come before this one
    // find a null pointer and are left to the default handling below.
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    return TRUE;
  }
  if (GetWindowLongPtrW(dialog, DWLP_USER) == 0) return FALSE;
  MakerWindow& window = stateOf(dialog);
  switch (message) {
    case WM_COMMAND:
      // Tested before onCommand, which looks at the id alone and not at the kind of notification.
      if (HIWORD(wParam) == EN_KILLFOCUS && isClipField(LOWORD(wParam))) {
        onClipField(window);
        return TRUE;
      }
      return onCommand(window, LOWORD(wParam));
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of a system command itself, so they are masked off: 0x0013
      // still counts as 0x0010.
      if ((wParam & 0xFFF0) != IDM_ABOUT) return FALSE;
      showAbout(window);
      return TRUE;
    case WM_DROPFILES:
      onDropFiles(window, reinterpret_cast<HDROP>(wParam));
      return TRUE;
    case WM_CTLCOLORSTATIC:
      return onColourStatic(window, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_SIZE:
      window.layout.follow(dialog);
      showScale(window);
      return TRUE;
    case WM_GETMINMAXINFO:
      window.layout.limit(*reinterpret_cast<MINMAXINFO*>(lParam));
      return TRUE;
    case WM_PREVIEW_READY:
      onPreviewReady(window, wParam, lParam);
      return TRUE;
    case WM_MAKE_PROGRESS:
      // Progress of a make that is no longer current is ignored, so it cannot move the bar of a
      // later one.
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
      // Cleared before the delete, so that any message still to come stops at the null check
      // instead of reaching freed memory.
      SetWindowLongPtrW(dialog, DWLP_USER, 0);
      delete &window;
      return FALSE;
    default:
      return FALSE;
  }
}

// What grows and what moves when the window is resized: the preview takes
// the room, the boxes of text grow with it, and what stands below them
// follows.
constexpr Anchor anchors[] = {
    {IDC_PREVIEW_GROUP, Anchor::grow, Anchor::grow}, {IDC_PREVIEW, Anchor::grow, Anchor::grow},
    {IDC_SUMMARY_LABEL, Anchor::stay, Anchor::move}, {IDC_SUMMARY, Anchor::grow, Anchor::move},
    {IDC_STATUS, Anchor::stay, Anchor::grow},        {IDC_RUN_PLAYER, Anchor::stay, Anchor::move},
    {IDC_OPEN_FOLDER, Anchor::stay, Anchor::move},
};

void addAboutItem(HWND dialog) {
  // FALSE asks for the window's own copy of the system menu, which can be changed without touching
  // that of other windows.
  const HMENU menu = GetSystemMenu(dialog, FALSE);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, IDM_ABOUT, L"&About Tamrivo Maker…");
}

}  // namespace

// Called from the message loop before IsDialogMessageW. True means that the key has been used up
// and must not be passed on.
bool takeEscape(HWND dialog, const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_ESCAPE) return false;
  // Escape meant for a window outside this dialog is left alone.
  if (message.hwnd != dialog && !IsChild(dialog, message.hwnd)) return false;
  onCancel(stateOf(dialog));
  return true;
}

// Builds the window hidden, fills it and only then shows it. Null means that the preview's class
// or the dialog could not be made, and that nothing is left behind.
HWND openMakerWindow(HINSTANCE instance, const std::vector<fs::path>& files, const fs::path& stub,
                     int showCommand) {
  // The window class must exist before the dialog creates a control of it.
  if (!registerPreviewClass(instance)) return nullptr;
  auto* window = new MakerWindow;
  window->choices.stub = stub;
  const HWND dialog = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_MAKER), nullptr,
                                         &makerDialogProc, reinterpret_cast<LPARAM>(window));
  // Until the dialog exists the state belongs to this function; afterwards WM_NCDESTROY deletes
  // it.
  if (dialog == nullptr) {
    delete window;
    return nullptr;
  }
  window->dialog = dialog;
  // Records the layout before the first resize that ShowWindow may bring.
  window->layout.take(dialog, anchors);
  const HICON icon = LoadIconW(instance, L"AppIcon");
  SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  addAboutItem(dialog);
  attachPreview(GetDlgItem(dialog, IDC_PREVIEW), window->preview);
  DragAcceptFiles(dialog, TRUE);
  showSwatch(*window);
  showClipFields(*window);
  // Called for an empty list too, since this is what first sets the preview's text, the summary
  // and the enabled controls.
  placeGivenFiles(*window, files);
  ShowWindow(dialog, restoredShowCommand(dialog, showCommand));
  return dialog;
}

}  // namespace tamrivo::maker
