#pragma once
#include <cstdint>
#include <span>

#include "gif/animation.h"
#include "gif/gif_parser.h"

namespace tamrivo {

// A GIF parsed from bytes in memory, its frames released with it: the
// parser's own result, for those who do not hold a player's payload.
struct ParsedGif {
  explicit ParsedGif(std::span<const std::uint8_t> gif);
  ~ParsedGif();
  ParsedGif(const ParsedGif&) = delete;
  ParsedGif& operator=(const ParsedGif&) = delete;

  Animation animation{};
  GifParseResult result;  // outOfMemory when the stream could not be held
};

}  // namespace tamrivo
