/*
 * Copies a rectangle of one indexed bitmap onto another, optionally leaving out one key value.
 * compositeFrame first clips the request against both bitmaps, then writes the clipped rectangle
 * back to the caller, and copies row by row only if something is left.
 */
#include "picture/compositing.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tamrivo {

namespace {

// The clipping works in 64 bits so that no argument, however far off the
// canvas, can overflow on its way to an empty rectangle.
struct Placement {
  std::int64_t left;
  std::int64_t top;
  std::int64_t right;
  std::int64_t bottom;
  std::int64_t sourceX;
  std::int64_t sourceY;

  bool isEmpty() const { return right <= left || bottom <= top; }
};

Placement clipToBoth(const IndexedBitmap& destination, const IndexedBitmap& source,
                     const Rect& rect, std::int32_t sourceX, std::int32_t sourceY) {
  Placement p{rect.left, rect.top, rect.right, rect.bottom, sourceX, sourceY};
  // Cutting the left edge moves the source start along, so the remaining pixels keep their places:
  // left -3 with sourceX 0 becomes left 0 with sourceX 3.
  if (p.left < 0) {
    p.sourceX -= p.left;
    p.left = 0;
  }
  if (p.top < 0) {
    p.sourceY -= p.top;
    p.top = 0;
  }
  p.right = std::min<std::int64_t>(p.right, destination.width);
  p.bottom = std::min<std::int64_t>(p.bottom, destination.height);
  // The reverse case, a start before the source, shifts the destination edge: sourceX -2 with left
  // 5 becomes sourceX 0 with left 7.
  if (p.sourceX < 0) {
    p.left -= p.sourceX;
    p.sourceX = 0;
  }
  if (p.sourceY < 0) {
    p.top -= p.sourceY;
    p.sourceY = 0;
  }
  // Ends the copy where the source does. With left 4, right 20, sourceX 6 and a source 10 wide,
  // right becomes 8: four columns, 6 to 9. A start beyond the source puts right before left, which
  // isEmpty catches.
  if (p.right - p.left + p.sourceX > source.width) p.right = p.left - p.sourceX + source.width;
  if (p.bottom - p.top + p.sourceY > source.height) p.bottom = p.top - p.sourceY + source.height;
  return p;
}

// Saturating keeps the order of the edges, so an empty rectangle stays empty.
std::int32_t saturated(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void copySkippingKey(std::uint8_t* to, const std::uint8_t* from, std::int32_t count,
                     std::int32_t key) {
  for (std::int32_t i = 0; i < count; ++i) {
    if (from[i] != key) to[i] = from[i];
  }
}

}  // namespace

void compositeFrame(IndexedBitmap& destination, const IndexedBitmap& source, Rect& rect,
                    std::int32_t sourceX, std::int32_t sourceY, std::int32_t key) {
  if (destination.pixels == nullptr || source.pixels == nullptr) {
    rect = Rect{};
    return;
  }
  const Placement p = clipToBoth(destination, source, rect, sourceX, sourceY);
  // Written before the empty check, so the caller sees the clipped result either way. For a
  // rectangle that is not empty, saturating changes nothing, as its edges lie within the
  // destination.
  rect = Rect{saturated(p.left), saturated(p.top), saturated(p.right), saturated(p.bottom)};
  if (p.isEmpty()) return;

  // A key above 255 matches no pixel, so it copies like no key at all.
  const bool keyed = key >= 0 && key <= 255;
  const auto columns = static_cast<std::int32_t>(p.right - p.left);
  const auto rows = static_cast<std::int32_t>(p.bottom - p.top);
  for (std::int32_t i = 0; i < rows; ++i) {
    // Rectangle rows count from the top, stored rows from the other end, so both bitmaps are
    // flipped, each by its own height.
    std::uint8_t* to = rowAddress(destination, rect.left, destination.height - 1 - (rect.top + i));
    const std::uint8_t* from =
        rowAddress(source, static_cast<std::int32_t>(p.sourceX),
                   source.height - 1 - static_cast<std::int32_t>(p.sourceY + i));
    if (keyed) {
      copySkippingKey(to, from, columns, key);
    } else {
      std::memcpy(to, from, static_cast<std::size_t>(columns));
    }
  }
}

}  // namespace tamrivo
