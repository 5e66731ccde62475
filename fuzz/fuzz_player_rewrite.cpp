// Any bytes as a GIF for pack: the rewrite either refuses it with a reason or
// writes a GIF whose pictures, as the player shows them, are the browser's at
// the end of every frame's time (when its colours are exact).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "support/picture_oracles.h"
#include "tools/clip/fitted_animation.h"
#include "tools/rewrite/browser_frames.h"
#include "tools/rewrite/player_rewrite.h"

namespace {

using namespace tamrivo;

// Screen-size canvases are the rewrite's memory, and the check keeps every
// picture; past these the fuzzer would spend its time on big seeds.
constexpr long largestScreen = 1 << 20;
constexpr std::size_t largestInput = 1 << 16;

// The canvas a browser shows: a small screen still shows a first image
// that reaches far past it, on a canvas widened to hold it.
long canvasArea(std::span<const std::uint8_t> gif) {
  const tool::Outcome<tool::AnimationFacts> facts = tool::animationFacts(gif);
  if (!facts) return 0;
  return static_cast<long>(facts->size.width) * facts->size.height;
}

testing::Timeline browserPictures(std::span<const std::uint8_t> gif) {
  tool::BrowserFrames frames(gif, tool::rgb(255, 255, 255));
  testing::Timeline timeline{frames.screen().width, frames.screen().height, {}};
  while (frames.next()) {
    const auto picture = frames.picture();
    timeline.frames.push_back({{picture.begin(), picture.end()}, frames.delay()});
  }
  return timeline;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> gif(data, size);
  if (size > largestInput || canvasArea(gif) > largestScreen) return 0;
  const tool::PlayerRewrite rewrite = tool::rewriteForPlayer(gif, {});
  if (rewrite.fit.problem || rewrite.gif.empty() || !rewrite.exactColours) return 0;
  const testing::Timeline browser = browserPictures(gif);
  const testing::Timeline player = testing::playerTimeline(rewrite.gif);
  if (testing::loopHundredths(player) != testing::loopHundredths(browser)) std::abort();
  const auto shown = testing::picturesAtFrameEnds(player, browser);
  if (shown.size() != browser.frames.size()) std::abort();
  for (std::size_t f = 0; f < shown.size(); ++f) {
    if (shown[f] != browser.frames[f].pixels) std::abort();
  }
  return 0;
}
