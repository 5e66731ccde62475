#pragma once
#include <cstdint>

namespace tamrivo {

// A rectangle in the layout of a Win32 RECT; right and bottom exclusive.
struct Rect {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace tamrivo
