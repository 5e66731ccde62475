#pragma once
// The block layout of a GIF stream, for the tool's checks and rewrites. It
// decodes nothing: pixels and frame data come from the player's parser.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gif/gif_scanner.h"
#include "tools/foundation/problem.h"

namespace tamrivo::tool {

enum class GifBlockKind {
  graphicControl,  // a well-formed graphic control extension (block size 4)
  extension,       // any other extension
  image,           // descriptor, local colour table, image data
};

struct GifBlock {
  GifBlockKind kind;
  std::size_t offset;  // of its first byte (0x21 or 0x2C)
  std::size_t size;
};

struct GifLayout {
  std::size_t headerSize = 0;  // header and global colour table
  std::vector<GifBlock> blocks;
  // Where the blocks stop (its `block`: the trailer, the first byte that
  // starts no block, the stream's end, or the block that the stream cuts).
  GifStopRecord stop;

  std::size_t end() const { return stop.block; }
  // Whether the stream holds complete blocks up to end().
  bool whole() const { return stop.why != GifStop::cutBlock; }
};

// The blocks as the one reader walks them, stepping over graphic control
// extensions that the player refuses as it would over any other extension.
GifLayout walkGifBlocks(std::span<const std::uint8_t> gif);

// Why the layout cannot be walked to its end: the stream cuts a block.
Check layoutProblem(const GifLayout& layout);

// The application extension that marks a GIF that pack wrote in the
// player's form: its short images are timed for the player, not a browser.
// Players and browsers skip it as any unknown application extension.
inline constexpr std::string_view playerFormMark = "TAMRIVOP1.0";

// Whether `bytes` begin with "GIF87a" or "GIF89a": a bare GIF, not a player.
bool startsAsGif(std::span<const std::uint8_t> bytes);

}  // namespace tamrivo::tool
