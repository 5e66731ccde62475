#pragma once
// Reads a GIF image by image with every field a browser uses: local colour
// tables, transparency, disposal, delays and the loop count. The pixels come
// from the player's own LZW decoder.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/limits.h"
#include "gif/gif_scanner.h"
#include "picture/indexed_bitmap.h"
#include "tools/foundation/byte_order.h"
#include "tools/foundation/problem.h"
#include "tools/rewrite/colour.h"

namespace tamrivo {
struct LzwDecoder;
}  // namespace tamrivo

namespace tamrivo::tool {

struct GifScreen {
  int width = 0;
  int height = 0;
  std::optional<ColourList> globalTable;
};

// An image's pixels where the decoder put them: in the bitmap that the
// player's own compositing takes, so that neither a browser's canvas nor the
// player's needs a copy of its lines.
class ImageBitmap {
 public:
  ImageBitmap() = default;
  ~ImageBitmap() { releaseBitmap(bitmap_); }
  ImageBitmap(ImageBitmap&& other) noexcept : bitmap_(other.bitmap_) { other.bitmap_ = {}; }
  ImageBitmap& operator=(ImageBitmap&& other) noexcept {
    std::swap(bitmap_, other.bitmap_);
    return *this;
  }
  ImageBitmap(const ImageBitmap&) = delete;
  ImageBitmap& operator=(const ImageBitmap&) = delete;

  // Width × height pixels of index 0; false when they cannot be had.
  bool create(int width, int height) {
    release();
    createBitmap(bitmap_, width, height);
    return bitmap_.pixels != nullptr;
  }
  void release() {
    releaseBitmap(bitmap_);
    bitmap_ = {};
  }
  // Line `y`, counted from the top as the image's data counts its rows.
  const std::uint8_t* line(int y) const { return rowAddress(bitmap_, 0, bitmap_.height - 1 - y); }
  IndexedBitmap& bitmap() { return bitmap_; }
  const IndexedBitmap& bitmap() const { return bitmap_; }

 private:
  IndexedBitmap bitmap_{};
};

struct GifImage {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::optional<ColourList> localTable;
  int transparentIndex = -1;  // -1: none
  int disposal = 0;           // as written: 0 to 7
  int delay = 0;              // hundredths of a second, as written
  // How its data ended: complete (every line came); endCode or
  // terminatorBeforeEndCode (before the last pixel); badCode (a code that no
  // table holds: a browser stops the animation here); cutBlock (the file ends
  // before its terminator: Chromium shows an image only once that has come,
  // even with every pixel in it); pastBudget (more than largestPicture
  // pixels: not decoded, the animation stops); outOfMemory.
  GifStop stop = GifStop::complete;
  ImageBitmap pixels;                    // none past the budget or when memory runs out
  std::vector<std::uint8_t> rowDecoded;  // per line: 1 when the data reached it
};

class GifReader {
 public:
  // Reads the header and the global colour table; see problem().
  explicit GifReader(std::span<const std::uint8_t> gif);
  ~GifReader();
  GifReader(const GifReader&) = delete;
  GifReader& operator=(const GifReader&) = delete;

  // Empty when the header could be read.
  const Check& problem() const { return problem_; }
  const GifScreen& screen() const { return screen_; }

  // The next image into `image`; false when the blocks end (see stop()).
  bool next(GifImage& image);
  // Where and why the blocks ended: complete at the trailer, noTrailer,
  // cutBlock, or badBlock at a byte that starts no block.
  const GifStopRecord& stop() const { return blocks_.stop; }
  // The NETSCAPE loop count among the blocks read so far; 0 is forever.
  std::optional<int> loopCount() const { return loopCount_; }
  // Blocks that the player's parser reads differently from a browser: a
  // malformed graphic control extension, an image with no pixels.
  bool irregular() const { return irregular_; }
  // Whether the blocks read so far carry the mark of a GIF that pack wrote
  // for the player.
  bool playerForm() const { return playerForm_; }

 private:
  int word(std::size_t at) const { return littleEndian16(gif_, at); }
  ColourList colourTable(std::size_t at, int sizeBits) const;
  void readExtension(const GifBlockScan& block);
  bool readImage(const GifBlockScan& block, GifImage& image);
  void decode(GifImage& image, const GifBlockScan& block);
  GifStop decodeLines(GifImage& image, const GifBlockScan& block);

  std::span<const std::uint8_t> gif_;
  GifBlockReader blocks_;
  Check problem_;
  GifScreen screen_;
  std::optional<int> loopCount_;
  bool irregular_ = false;
  bool playerForm_ = false;
  // The graphic control extension waiting for its image.
  int pendingTransparent_ = -1;
  int pendingDisposal_ = 0;
  int pendingDelay_ = 0;
  std::unique_ptr<LzwDecoder> decoder_;
};

}  // namespace tamrivo::tool
