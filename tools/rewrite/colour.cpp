/*
 * Takes a colour written as # and six hex digits into 0x00RRGGBB, with anything else refused:
 * #ff8000 gives 0xFF8000.
 */
#include "tools/rewrite/colour.h"

#include <charconv>

namespace tamrivo::tool {

std::optional<Colour> parseColour(std::string_view text) {
  constexpr std::size_t length = 7;  // #rrggbb
  if (text.size() != length || text[0] != '#') return std::nullopt;
  Colour colour = 0;
  const char* end = text.data() + length;
  const auto [stop, error] = std::from_chars(text.data() + 1, end, colour, 16);
  // A bad digit ends the parse early without an error, as in #12345g, so the stop must also be at
  // the end.
  if (error != std::errc{} || stop != end) return std::nullopt;
  return colour;
}

}  // namespace tamrivo::tool
