#include "shell/player_main.h"

#include "gif/animation.h"
#include "shell/animation_loading.h"
#include "window/main_window.h"
#include "window/player.h"

namespace tamrivo {

namespace {

// Each lookup's scan overwrites scanBuffer, so the path is fetched anew
// before every lookup.
const char* fetchModulePath(Player& player) {
  GetModuleFileNameA(player.appInstance, player.locator.scanBuffer, scanBufferSize);
  return player.locator.scanBuffer;
}

// Everything up to the shown window; false when there is nothing to show.
bool startUp(Player& player, HINSTANCE instance, int showCommand) {
  player.appInstance = instance;
  extractMidiPayload(player.locator, player.sounds, fetchModulePath(player), midiMarker);
  extractWavePayload(player.locator, player.sounds, fetchModulePath(player), waveMarker);
  const char* path = fetchModulePath(player);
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
