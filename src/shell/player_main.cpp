#include "shell/player_main.h"

#include "gif/animation.h"
#include "platform/wide_text.h"
#include "shell/animation_loading.h"
#include "window/main_window.h"
#include "window/player.h"

namespace tamrivo {

namespace {

// The longest path that Windows gives, in UTF-16 units.
constexpr DWORD longestPath = 32768;

// GetModuleFileNameW fills a buffer that is too small and returns its size;
// the path is asked for again in a larger one. The wide call, since the ANSI
// one gives "?" for characters outside the system code page. Empty on failure.
platform::Utf8Text fetchModulePath(HINSTANCE instance) {
  for (DWORD size = MAX_PATH;; size *= 2) {
    auto* path = static_cast<wchar_t*>(platform::allocateBlock(size * sizeof(wchar_t)));
    if (path == nullptr) return {};
    const DWORD length = GetModuleFileNameW(instance, path, size);
    platform::Utf8Text utf8;
    if (length < size) {
      path[length] = L'\0';
      utf8 = platform::narrowed(path);
    }
    platform::releaseBlock(path);
    if (length < size || size >= longestPath) return utf8;
  }
}

// Everything up to the shown window; false when there is nothing to show.
bool startUp(Player& player, HINSTANCE instance, int showCommand, const char* path) {
  player.appInstance = instance;
  extractMidiPayload(player.locator, player.sounds, path, midiMarker);
  extractWavePayload(player.locator, player.sounds, path, waveMarker);
  timeBeginPeriod(timerResolutionMilliseconds);
  if (loadAnimation(player.locator, player.core, player.animationPalette, path, gifMarker) == 0)
    return false;
  return registerMainWindowClass(instance, player.appInstance) != 0 &&
         createMainWindow(instance, showCommand, player.core.animation) != 0;
}

// GetMessage gives -1 when it fails, with no message to dispatch: the loop
// ends there as at WM_QUIT.
int runMessageLoop() {
  MSG message;
  BOOL received;
  while ((received = GetMessageA(&message, nullptr, 0, 0)) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return received == 0 ? static_cast<int>(message.wParam) : 0;
}

// Safe after an early exit at any point: every step skips what is empty.
void tearDown(Player& player) {
  // A sound still playing holds its file open, and the file could not be
  // deleted: after File > Exit no WM_DESTROY has stopped them.
  stopSounds(player.midi, player.sounds);
  closeSourceFile(player.locator);
  cancelFrameTimer(player.frameTimer);
  timeEndPeriod(timerResolutionMilliseconds);
  releaseFrames(player.core.animation);
  if (player.animationPalette != nullptr) {
    DeleteObject(player.animationPalette);
    player.animationPalette = nullptr;
  }
  removeTempFiles(player.sounds);
}

}  // namespace

int runPlayer(HINSTANCE instance, int showCommand) {
  Player& player = startProcessPlayer();
  const platform::Utf8Text modulePath = fetchModulePath(instance);  // UTF-8, as the lookups take it
  const int exitCode =
      startUp(player, instance, showCommand, modulePath.c_str()) ? runMessageLoop() : 0;
  tearDown(player);
  return exitCode;
}

}  // namespace tamrivo
