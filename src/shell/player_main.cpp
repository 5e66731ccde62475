#include "shell/player_main.h"

#include <string>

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
std::string fetchModulePath(HINSTANCE instance) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(instance, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return platform::narrowed(path);
    }
    if (path.size() >= longestPath) return {};
    path.resize(path.size() * 2);
  }
}

// Everything up to the shown window; false when there is nothing to show.
bool startUp(Player& player, HINSTANCE instance, int showCommand) {
  player.appInstance = instance;
  player.modulePath = fetchModulePath(instance);
  const char* path = player.modulePath.c_str();
  extractMidiPayload(player.locator, player.sounds, path, midiMarker);
  extractWavePayload(player.locator, player.sounds, path, waveMarker);
  timeBeginPeriod(timerResolutionMilliseconds);
  return loadAnimation(player.locator, player.picture, path, gifMarker) != 0 &&
         registerMainWindowClass(instance, player.appInstance) != 0 &&
         createMainWindow(instance, showCommand, player.picture.animation) != 0;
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
  cancelFrameTimer(player.stepper);
  timeEndPeriod(timerResolutionMilliseconds);
  releaseFrames(player.picture.animation);
  if (player.picture.animationPalette != nullptr) {
    DeleteObject(player.picture.animationPalette);
    player.picture.animationPalette = nullptr;
  }
  removeTempFiles(player.sounds);
}

}  // namespace

int runPlayer(HINSTANCE instance, int showCommand) {
  Player& player = processPlayer;
  const int exitCode = startUp(player, instance, showCommand) ? runMessageLoop() : 0;
  tearDown(player);
  return exitCode;
}

}  // namespace tamrivo
