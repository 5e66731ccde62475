/*
 * Compares how small two LZW encoders make the same pictures. giflib decodes the GIF, and the
 * index pixels of its images go to our encoder and to giflib's with the same code size; the byte
 * counts are summed per encoder. Our encoder returns the image data itself, while giflib can only
 * write a whole GIF, so its share is found from how much the output grows, less the headers around
 * the data.
 */
#include "lzw_compare.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "support/giflib_memory.h"
#include "tools/gif/gif_encoder.h"

namespace tamrivo::bench {

namespace {

using testing::MemoryReader;
using testing::readFromMemory;
using Bytes = std::vector<std::uint8_t>;

// One separator byte, four 16-bit numbers for place and size, and one byte of flags.
constexpr std::size_t imageDescriptorBytes = 10;

// giflib's write callback, which appends to the vector given to EGifOpen. It must return the full
// length, as giflib takes a smaller number for a failed write.
int appendToMemory(GifFileType* file, const GifByteType* bytes, int length) {
  auto* out = static_cast<Bytes*>(file->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

// unique_ptr does not call its deleter on null, so a failed open needs no check here.
struct CloseDecoder {
  void operator()(GifFileType* file) const {
    int error = 0;
    DGifCloseFile(file, &error);
  }
};
struct CloseEncoder {
  void operator()(GifFileType* file) const {
    int error = 0;
    EGifCloseFile(file, &error);
  }
};
using Decoded = std::unique_ptr<GifFileType, CloseDecoder>;
using Encoder = std::unique_ptr<GifFileType, CloseEncoder>;

// The open file keeps the reader's address, so the reader belongs to the caller and must outlive
// the result. Null means that giflib could not open or decode the GIF.
Decoded slurp(MemoryReader& reader) {
  int error = 0;
  Decoded file(DGifOpen(&reader, readFromMemory, &error));
  if (file && DGifSlurp(file.get()) != GIF_OK) file.reset();
  return file;
}

// giflib starts its codes at the size its colour map needs, never below 2.
int codeSizeFor(const ColorMapObject& map) { return std::max(2, map.BitsPerPixel); }

// The pixels as both encoders can take them: giflib masks them to the code
// size, ours requires them below it.
Bytes maskedPixels(const SavedImage& image, int codeSize) {
  const std::size_t count =
      static_cast<std::size_t>(image.ImageDesc.Width) * image.ImageDesc.Height;
  Bytes pixels(image.RasterBits, image.RasterBits + count);
  // For code size 3 the mask is 7, so an index of 12 becomes 4. Code size 8 gives 255 and changes
  // nothing.
  const auto mask = static_cast<std::uint8_t>((1 << codeSize) - 1);
  for (std::uint8_t& pixel : pixels) pixel &= mask;
  return pixels;
}

// Image data bytes giflib writes for `pixels`, each image at the screen's
// corner (its place does not change the codes).
std::size_t giflibImageBytes(GifFileType* encoder, const Bytes& encoded, Bytes pixels,
                             const GifImageDesc& desc, const ColorMapObject* localMap) {
  // The encoder appends to this same vector, so its growth is what giflib wrote for the image.
  // With a local map of 4 colours, a growth of 60 bytes leaves 60 - 10 - 12 = 38 bytes of image
  // data.
  const std::size_t before = encoded.size();
  if (EGifPutImageDesc(encoder, 0, 0, desc.Width, desc.Height, false, localMap) != GIF_OK) return 0;
  // All lines must be written: giflib emits the last codes and the closing empty sub-block only
  // once the image's final pixel has arrived.
  for (int y = 0; y < desc.Height; ++y) {
    if (EGifPutLine(encoder, pixels.data() + static_cast<std::size_t>(y) * desc.Width,
                    desc.Width) != GIF_OK) {
      return 0;
    }
  }
  const std::size_t localMapBytes =
      localMap ? 3 * static_cast<std::size_t>(localMap->ColorCount) : 0;
  return encoded.size() - before - imageDescriptorBytes - localMapBytes;
}

}  // namespace

LzwSizes compareLzw(const Bytes& gif) {
  LzwSizes sizes;
  MemoryReader reader{&gif, 0};
  const Decoded decoded = slurp(reader);
  if (!decoded) return sizes;
  sizes.read = true;
  // The screen becomes as large as the largest image in each direction, so all of them fit at its
  // corner. Starting at 1 keeps it from being empty when there are no images.
  int width = 1;
  int height = 1;
  for (int i = 0; i < decoded->ImageCount; ++i) {
    width = std::max(width, decoded->SavedImages[i].ImageDesc.Width);
    height = std::max(height, decoded->SavedImages[i].ImageDesc.Height);
  }
  // Declared before the encoder so that it is destroyed after it: closing the encoder still writes
  // the GIF's trailer into this vector.
  Bytes encoded;
  int error = 0;
  const Encoder encoder(EGifOpen(&encoded, appendToMemory, &error));
  if (!encoder ||
      EGifPutScreenDesc(encoder.get(), width, height, 8, 0, decoded->SColorMap) != GIF_OK) {
    sizes.read = false;
    return sizes;
  }
  for (int i = 0; i < decoded->ImageCount; ++i) {
    const SavedImage& image = decoded->SavedImages[i];
    const ColorMapObject* map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : decoded->SColorMap;
    // Without a colour map there is no code size to derive, and an empty image has no pixels to
    // compress. Such images are left out of both totals.
    if (map == nullptr || image.ImageDesc.Width == 0 || image.ImageDesc.Height == 0) continue;
    const int codeSize = codeSizeFor(*map);
    Bytes pixels = maskedPixels(image, codeSize);
    // Ours comes first, because the pixels are then moved into the call for giflib. Without a
    // local map giflib takes its code size from the screen's map, the same one codeSize came from.
    sizes.ours += tool::compressImageData(pixels, codeSize).size();
    sizes.giflib += giflibImageBytes(encoder.get(), encoded, std::move(pixels), image.ImageDesc,
                                     image.ImageDesc.ColorMap);
  }
  return sizes;
}

}  // namespace tamrivo::bench
