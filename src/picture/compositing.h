#pragma once
#include <cstdint>

#include "picture/indexed_bitmap.h"
#include "picture/rect.h"

namespace tamrivo {

// Copies source onto destination at rect (destination coordinates), taking
// source pixels from (sourceX, sourceY); pixels equal to key (0 to 255) are
// skipped, a negative key copies all. rect becomes the area written, or an
// empty rectangle; a bitmap without pixels on either side copies nothing.
void compositeFrame(IndexedBitmap& destination, const IndexedBitmap& source, Rect& rect,
                    std::int32_t sourceX, std::int32_t sourceY, std::int32_t key);

}  // namespace tamrivo
