#pragma once
// The player without its window, as a portable mid-end: it holds the
// animation, the canvas and the clock, and calls no system service. Its
// front ends (the player's window, the maker's preview) load it
// (shell/animation_loading.h) and own the timers, the drawing and the
// sound: each tells it how long it waited, and it says what it drew, how
// long to wait next and when the loop came round to frame 0.
#include <cstdint>

#include "gif/animation.h"
#include "picture/indexed_bitmap.h"
#include "picture/rect.h"

namespace tamrivo {

struct PlayerCore {
  Animation animation = {};
  IndexedBitmap canvas = {};
  std::int32_t currentFrameIndex = -1;  // the frame the last step went to; -1 before the first
  std::uint32_t frameTimeLeft = 0;      // of the frame on the canvas, in ms; 0 when it rests
};

// What one advance did.
struct FrameAdvance {
  bool loopStarted = false;            // the step came to frame 0: the first step, and every wrap
  bool drew = false;                   // a frame went onto the canvas, over `changed`
  Rect changed = {};                   // on the canvas, clipped to it
  std::uint32_t waitMilliseconds = 0;  // before the next advance; 0 when the animation rests
};

// Moves the clock on by `elapsedMilliseconds`. While the shown frame's time
// is not over, nothing changes and the wait is what is left of it; otherwise
// the next frame is composited onto the canvas and its own time begins. A
// missing frame, or one without pixels, draws nothing and rests the
// animation; so does a single frame, once drawn. The first advance, from a
// fresh core, steps to frame 0 whatever the time.
FrameAdvance advance(PlayerCore& core, std::uint32_t elapsedMilliseconds);

}  // namespace tamrivo
