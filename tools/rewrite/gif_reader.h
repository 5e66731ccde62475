#pragma once
// Reads a GIF image by image with every field a browser uses: local colour
// tables, transparency, disposal, delays and the loop count. The pixels come
// from the player's own LZW decoder.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/limits.h"
#include "tools/foundation/byte_order.h"
#include "tools/foundation/problem.h"
#include "tools/rewrite/colour.h"

namespace tamrivo {
struct LzwDecoder;
struct GifBlockScan;
}  // namespace tamrivo

namespace tamrivo::tool {

struct GifScreen {
  int width = 0;
  int height = 0;
  std::optional<ColourList> globalTable;
};

enum class ImageDataState {
  complete,
  endedEarly,  // the end code or the terminator came before the last pixel
  corrupt,     // a code that no table holds: a browser stops the animation here
  tooLarge,    // more than largestPicture pixels: not decoded, the animation stops
  cut,         // the file ends inside the image data, before its terminator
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
  ImageDataState state = ImageDataState::complete;
  std::vector<std::uint8_t> pixels;      // width × height, the top line first
  std::vector<std::uint8_t> rowDecoded;  // per line: 1 when the data reached it
};

enum class StreamEnd {
  trailer,
  cut,           // the file ends before the trailer
  unknownBlock,  // a byte where a block should start that starts none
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

  // The next image into `image`; false when the blocks end (see end()).
  bool next(GifImage& image);
  StreamEnd end() const { return end_; }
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

  std::span<const std::uint8_t> gif_;
  std::size_t at_ = 0;  // where the next block starts
  Check problem_;
  GifScreen screen_;
  StreamEnd end_ = StreamEnd::cut;
  std::optional<int> loopCount_;
  bool irregular_ = false;
  bool playerForm_ = false;
  bool finished_ = false;
  // The graphic control extension waiting for its image.
  int pendingTransparent_ = -1;
  int pendingDisposal_ = 0;
  int pendingDelay_ = 0;
  std::unique_ptr<LzwDecoder> decoder_;
};

}  // namespace tamrivo::tool
