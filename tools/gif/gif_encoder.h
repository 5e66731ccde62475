#pragma once
// A GIF89a writer: one global colour table, LZW-compressed images with
// optional delays, the loop extension. It writes the demo, test pictures and
// the GIFs that pack rewrites for the player.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/foundation/tool_files.h"

namespace tamrivo::tool {

struct Rgb {
  std::uint8_t red, green, blue;
};

// An image's place on the logical screen.
struct ImageBox {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// Writes a stream piece by piece.
class GifWriter {
 public:
  // The header, the logical screen with `palette` (1 to 256 entries, padded
  // to a power of two) and, when given, the NETSCAPE loop count (0: forever).
  GifWriter(int width, int height, std::span<const Rgb> palette, std::optional<int> loopCount);

  void putComment(const std::string& comment);
  // An application extension: the 11 bytes of identifier and authentication
  // code, then `data` (at most 255 bytes) as one sub-block.
  void putApplication(std::string_view identifier, std::span<const std::uint8_t> data);
  // One image of box.width × box.height palette indices, top row first, with
  // a graphic control extension when it has a delay.
  void putImage(const ImageBox& box, std::span<const std::uint8_t> pixels,
                std::optional<std::uint16_t> delay);
  // The image data that putImage would write for `pixels`, to weigh
  // choices before putting one with putCompressedImage.
  Bytes compress(std::span<const std::uint8_t> pixels) const;
  void putCompressedImage(const ImageBox& box, std::span<const std::uint8_t> imageData,
                          std::optional<std::uint16_t> delay);
  // The delay of the last image written with one, which can still change.
  std::uint16_t lastDelay() const;
  void setLastDelay(std::uint16_t delay);
  std::size_t size() const { return out_.size(); }
  // Room for a stream of about `bytes`, so that growing it does not hold
  // two copies at once.
  void reserve(std::size_t bytes) { out_.reserve(bytes); }
  // The stream with its trailer.
  Bytes finish();

 private:
  void putImageHead(const ImageBox& box, std::optional<std::uint16_t> delay);

  Bytes out_;
  int tableBits_;
  std::size_t lastDelayAt_ = 0;
};

struct GifFrame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;    // width × height palette indices, top row first
  std::optional<std::uint16_t> delay;  // hundredths of a second; none: no graphic control
};

struct GifPicture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> palette;  // 1 to 256 entries; padded to a power of two
  std::vector<GifFrame> frames;
  bool loops = true;
  std::string comment;  // written as a comment extension when not empty
};

Bytes encodeGif(const GifPicture& picture);

// A graphic control extension with `delay` (hundredths of a second), no
// disposal method and no transparency, appended to `out`: where its delay
// lies in `out`.
std::size_t appendGraphicControl(Bytes& out, std::uint16_t delay);
// Writes `delay` into the graphic control extension of `gif` whose delay
// lies at `delayAt`.
void setControlDelay(Bytes& gif, std::size_t delayAt, std::uint16_t delay);

// The image data of one image: the minimum code size byte, the LZW codes in
// data sub-blocks, the zero-length terminator. Every pixel must be below
// 2^minimumCodeSize (2 to 8).
Bytes compressImageData(std::span<const std::uint8_t> pixels, int minimumCodeSize);
// The same, appended to `out`.
void appendImageData(Bytes& out, std::span<const std::uint8_t> pixels, int minimumCodeSize);

}  // namespace tamrivo::tool
