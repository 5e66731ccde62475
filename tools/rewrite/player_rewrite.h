#pragma once
// Turns any GIF into one that the player, with its fixed rules (one palette,
// opaque images, no transparency or disposal, short delays shown for 10 ms),
// shows exactly as a browser does.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/foundation/problem.h"
#include "tools/foundation/tool_files.h"
#include "tools/rewrite/canvas_pictures.h"
#include "tools/rewrite/colour.h"

namespace tamrivo::tool {

struct RewriteOptions {
  Colour background = rgb(255, 255, 255);  // behind what a browser leaves transparent
  bool dither = false;                     // error diffusion when colours are quantised
  // A frame may become several images (all but the last shown for a
  // hundredth) where that makes the file smaller.
  bool split = true;
};

// The stage of the work ("reading", "writing"), frames done so far and of how many.
using ProgressReport = std::function<void(const char* stage, int done, int total)>;

// How the player shows a GIF, compared with a browser.
struct PlayerFit {
  Check problem;  // nothing can be shown of it at all
  bool showsAsBrowser = false;
  // Pack wrote it for the player: its short images are shown as it meant,
  // for 10 ms, and count as no difference.
  bool writtenForPlayer = false;
  std::vector<std::string> differences;  // why the player's pictures or timing differ
  std::vector<std::string> warnings;     // what the player cannot do, however the GIF is written
  int frames = 0;
  std::optional<int> loopCount;  // the NETSCAPE loop count, kept by a rewrite
  int width = 0;                 // the canvas a browser shows
  int height = 0;
  std::int64_t milliseconds = 0;  // one pass as a browser shows it
};

// How a browser plays an animation of `frames` with `loopCount` (in the
// GIF's sense): "loops forever", "plays once", "plays 3 times", "one picture".
std::string loopWords(std::optional<int> loopCount, int frames);

struct PlayerRewrite {
  PlayerFit fit;
  Bytes gif;  // the GIF for the player; empty when it is kept as it is
  int imagesWritten = 0;
  int colours = 0;
  bool exactColours = true;
};

PlayerFit assessForPlayer(std::span<const std::uint8_t> gif, const RewriteOptions& options);

// The GIF itself is kept when the player already shows it as a browser does.
// The progress counts the images up to `images`, which the caller's own walk
// over the blocks (the frame budget's) has counted: the reading walks them
// once more, and no third time.
PlayerRewrite rewriteForPlayer(std::span<const std::uint8_t> gif, const RewriteOptions& options,
                               const ProgressReport& progress = {}, int images = 0);

// The player's GIF of another animation, read twice through `reader`: once
// to count the colours, once to write; delays below `minDelay` hundredths
// are raised to it.
PlayerRewrite rewriteCanvases(CanvasReader& reader, const RewriteOptions& options, int minDelay,
                              const ProgressReport& progress = {});

// What rewriteCanvases finds of the animation, its problem and warnings
// included, from every frame decoded but none drawn: `reader` may only check
// its frames.
PlayerFit assessCanvases(CanvasReader& reader, int minDelay);

}  // namespace tamrivo::tool
