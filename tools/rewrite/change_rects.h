#pragma once
// The rectangles that carry one picture to the next. One rectangle around
// every change carries unchanged pixels between far-apart changes; cutting
// it across lines or columns where that saves more pixels than another image
// costs carries fewer. The player shows each image before the next, so every
// image but the last shows a partial picture: the cuts are kept to those
// where the partial pictures miss few changed pixels.
#include <cstdint>
#include <span>
#include <vector>

#include "tools/rewrite/browser_canvas.h"

namespace tamrivo::tool {

struct ChangeLimits {
  int images = 1;  // 1 or more
  // Changed pixels that the first rectangle may leave to the others: what
  // the partial pictures miss at most.
  std::int64_t missedPixels = 0;
};

// Rectangles covering every pixel of `region` where `after` differs from
// `before` (pictures `width` pixels wide), in the order to draw them: the
// one holding most changed pixels first. None when nothing differs. The work
// follows the changed runs of pixels, after one look at every pixel of
// `region`.
std::vector<ScreenRect> findChanges(std::span<const std::uint8_t> before,
                                    std::span<const std::uint8_t> after, int width,
                                    const ScreenRect& region, const ChangeLimits& limits);

}  // namespace tamrivo::tool
