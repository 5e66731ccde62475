#include "support/decoded_frames.h"

#include <gif_lib.h>

#include <algorithm>

#include "tools/gif_summary.h"

namespace tamrivo::testing {

namespace {

struct MemoryStream {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

int readFromMemory(GifFileType* file, GifByteType* into, int wanted) {
  auto* stream = static_cast<MemoryStream*>(file->UserData);
  const std::size_t count =
      std::min(static_cast<std::size_t>(wanted), stream->bytes.size() - stream->at);
  std::copy_n(stream->bytes.begin() + static_cast<std::ptrdiff_t>(stream->at), count, into);
  stream->at += count;
  return static_cast<int>(count);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const DecodedFrame& frame) {
  return out << frame.width << "x" << frame.height << "+" << frame.left << "+" << frame.top
             << " delay " << frame.delay << ", " << frame.pixels.size() << " pixels";
}

std::vector<DecodedFrame> decodeWithParser(std::span<const std::uint8_t> gif) {
  const tool::ParsedGif parsed(gif);
  std::vector<DecodedFrame> frames;
  for (int i = 0; i < parsed.animation.frameCount; ++i) {
    const AnimationFrame& frame = *parsed.animation.frames[i];
    DecodedFrame decoded{frame.left, frame.top, frame.width, frame.height, frame.delay, {}};
    if (frame.bitmap.pixels != nullptr) {
      for (int y = 0; y < frame.height; ++y) {
        const std::uint8_t* row = rowAddress(frame.bitmap, 0, frame.height - 1 - y);
        decoded.pixels.insert(decoded.pixels.end(), row, row + frame.width);
      }
    }
    frames.push_back(std::move(decoded));
  }
  return frames;
}

std::vector<DecodedFrame> decodeWithGiflib(std::span<const std::uint8_t> gif) {
  MemoryStream stream{gif};
  int error = 0;
  GifFileType* file = DGifOpen(&stream, readFromMemory, &error);
  if (file == nullptr) return {};
  std::vector<DecodedFrame> frames;
  if (DGifSlurp(file) == GIF_OK) {
    for (int i = 0; i < file->ImageCount; ++i) {
      const SavedImage& image = file->SavedImages[i];
      const GifImageDesc& d = image.ImageDesc;
      GraphicsControlBlock control{};
      const bool hasControl = DGifSavedExtensionToGCB(file, i, &control) == GIF_OK;
      frames.push_back(
          {d.Left, d.Top, d.Width, d.Height, hasControl ? control.DelayTime : 0,
           std::vector<std::uint8_t>(image.RasterBits, image.RasterBits + d.Width * d.Height)});
    }
  }
  DGifCloseFile(file, &error);
  return frames;
}

}  // namespace tamrivo::testing
