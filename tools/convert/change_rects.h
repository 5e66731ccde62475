#pragma once
// The rectangles that carry one picture to the next. One rectangle around
// every change carries unchanged pixels between far-apart changes; cutting
// it across lines or columns where that saves more pixels than another image
// costs carries fewer.
#include <cstdint>
#include <span>
#include <vector>

#include "tools/convert/browser_canvas.h"

namespace tamrivo::tool {

// Rectangles covering every pixel of `region` where `after` differs from
// `before` (pictures `width` pixels wide), at most `limit` of them (1 or
// more); none when nothing differs.
std::vector<ScreenRect> findChanges(std::span<const std::uint8_t> before,
                                    std::span<const std::uint8_t> after, int width,
                                    const ScreenRect& region, int limit);

}  // namespace tamrivo::tool
