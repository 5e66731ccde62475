/*
 * Makes GIFs with giflib's encoder from a plain description, and reads GIFs with its decoder into
 * plain frames. Encoding fills a GifFileType by hand, with screen fields, colour map, images and
 * their extensions, and one EGifSpew call then writes it all through a callback into a byte
 * vector. A failed giflib call that is checked while encoding throws, whereas a stream that cannot
 * be decoded gives a result with `read` false. Two generators supply noisy and regular pixels for
 * such images.
 */
#include "support/giflib_gifs.h"

#include <gif_lib.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

#include "support/giflib_memory.h"

namespace tamrivo::testing {

namespace {

// UserData is the Bytes given to EGifOpen. Returning the full length tells giflib that the write
// succeeded.
int appendToBytes(GifFileType* file, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(file->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

ColorMapObject* greyRamp(std::int32_t count) {
  std::vector<GifColorType> colors(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    // Levels run from 0 to 255 with both ends included: 4 colours give 0, 85, 170 and 255. Green
    // runs the other way, so entry 1 is (85, 170, 85). `count` must be at least 2, because count -
    // 1 divides.
    const auto level = static_cast<GifByteType>(i * 255 / (count - 1));
    colors[static_cast<std::size_t>(i)] = {level, static_cast<GifByteType>(255 - level), level};
  }
  return GifMakeMapObject(count, colors.data());
}

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("giflib: ") + what);
}

void addExtensions(GifFileType* file, int index, const GifImage& image) {
  SavedImage& saved = file->SavedImages[index];
  if (image.comment) {
    char text[] = "made by giflib for a test";
    require(GifAddExtensionBlock(&saved.ExtensionBlockCount, &saved.ExtensionBlocks,
                                 COMMENT_EXT_FUNC_CODE, sizeof text - 1,
                                 reinterpret_cast<unsigned char*>(text)) == GIF_OK,
            "comment");
  }
  // A delay of 0 still writes a control extension. With a negative delay there is none, and
  // `transparent` has no effect.
  if (image.delay >= 0) {
    const GraphicsControlBlock control{
        .DisposalMode = image.transparent ? DISPOSE_BACKGROUND : DISPOSAL_UNSPECIFIED,
        .UserInputFlag = false,
        .DelayTime = image.delay,
        .TransparentColor = image.transparent ? 0 : NO_TRANSPARENT_COLOR};
    require(EGifGCBToSavedExtension(&control, file, index) == GIF_OK, "control extension");
  }
}

// The blocks hang on image 0, which must exist by now. The loop data goes in a CONTINUE block,
// which makes it a further sub-block of the application extension rather than an extension of its
// own.
void addLoopExtension(GifFileType* file) {
  SavedImage& first = file->SavedImages[0];
  char name[] = "NETSCAPE2.0";
  unsigned char loop[] = {1, 0, 0};  // loop for ever
  require(GifAddExtensionBlock(&first.ExtensionBlockCount, &first.ExtensionBlocks,
                               APPLICATION_EXT_FUNC_CODE, sizeof name - 1,
                               reinterpret_cast<unsigned char*>(name)) == GIF_OK &&
              GifAddExtensionBlock(&first.ExtensionBlockCount, &first.ExtensionBlocks,
                                   CONTINUE_EXT_FUNC_CODE, sizeof loop, loop) == GIF_OK,
          "application extension");
}

void addImage(GifFileType* file, const GifImage& image) {
  SavedImage* saved = GifMakeSavedImage(file, nullptr);
  require(saved != nullptr, "image");
  saved->ImageDesc =
      GifImageDesc{image.left, image.top, image.width, image.height, image.interlaced, nullptr};
  if (image.localColors > 0) saved->ImageDesc.ColorMap = greyRamp(image.localColors);
  // The raster must come from malloc, because GifFreeSavedImages releases it with free.
  saved->RasterBits = static_cast<GifByteType*>(std::malloc(image.pixels.size()));
  std::memcpy(saved->RasterBits, image.pixels.data(), image.pixels.size());
}

std::int32_t delayOf(GifFileType* file, int index) {
  GraphicsControlBlock control{};
  return DGifSavedExtensionToGCB(file, index, &control) == GIF_OK ? control.DelayTime : 0;
}

}  // namespace

Bytes encodeWithGiflib(const GifDescription& gif) {
  Bytes out;
  int error = 0;
  GifFileType* file = EGifOpen(&out, appendToBytes, &error);
  require(file != nullptr, "open for writing");
  file->SWidth = gif.screenWidth;
  file->SHeight = gif.screenHeight;
  file->SColorResolution = 8;
  file->SBackGroundColor = 0;
  file->SColorMap = greyRamp(gif.globalColors);
  for (std::size_t i = 0; i < gif.images.size(); ++i) {
    addImage(file, gif.images[i]);
    const int index = static_cast<int>(i);
    // Extensions are written in the order they were added, so the loop extension precedes the
    // first image's comment and control blocks.
    if (index == 0 && gif.loopExtension) addLoopExtension(file);
    addExtensions(file, index, gif.images[i]);
  }
  // EGifSpew writes the stream and closes the file, but it works on copies
  // of the colour maps and leaves the images to their maker.
  ColorMapObject* globalMap = file->SColorMap;
  // A second handle takes the image array and its count, since `file` is gone once EGifSpew has
  // closed it.
  GifFileType images{};
  images.SavedImages = file->SavedImages;
  images.ImageCount = file->ImageCount;
  const bool written = EGifSpew(file) == GIF_OK;
  GifFreeSavedImages(&images);
  GifFreeMapObject(globalMap);
  // Checked only after the images and colour map are freed, so that the exception does not leak
  // them.
  require(written, "write");
  return out;
}

GiflibResult decodeWithGiflib(const Bytes& gif) {
  MemoryReader in{&gif, 0};
  int error = 0;
  GifFileType* file = DGifOpen(&in, readFromMemory, &error);
  GiflibResult result{};
  if (file == nullptr) return result;
  // If slurping fails, the result keeps `read` false and no frames, even when some images were
  // decoded before the error.
  if (DGifSlurp(file) == GIF_OK) {
    result.read = true;
    result.screenWidth = file->SWidth;
    result.screenHeight = file->SHeight;
    result.globalColors = file->SColorMap == nullptr ? 0 : file->SColorMap->ColorCount;
    for (int i = 0; i < file->ImageCount; ++i) {
      const SavedImage& saved = file->SavedImages[i];
      const GifImageDesc& desc = saved.ImageDesc;
      // DGifSlurp has already put interlaced lines back in order. The raster is copied, so the
      // result outlives the file closed below.
      result.frames.push_back(GiflibFrame{
          desc.Left, desc.Top, desc.Width, desc.Height, desc.Interlace, delayOf(file, i),
          Bytes(saved.RasterBits, saved.RasterBits + static_cast<std::size_t>(desc.Width) *
                                                         static_cast<std::size_t>(desc.Height))});
    }
  }
  DGifCloseFile(file, &error);
  return result;
}

Bytes noisePixels(std::int32_t width, std::int32_t height, std::int32_t colors,
                  std::uint32_t seed) {
  // A fixed seed makes the picture repeatable from run to run.
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> index(0, colors - 1);
  Bytes pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (auto& pixel : pixels) pixel = static_cast<std::uint8_t>(index(random));
  return pixels;
}

Bytes stripedPixels(std::int32_t width, std::int32_t height, std::int32_t colors) {
  Bytes pixels;
  pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      // Bands are 7 pixels wide and step on by one colour every 3 lines. With 4 colours, pixel
      // (20, 5) gets 2 + 1 = 3 and pixel (21, 5) wraps to 0.
      pixels.push_back(static_cast<std::uint8_t>((x / 7 + y / 3) % colors));
    }
  }
  return pixels;
}

}  // namespace tamrivo::testing
