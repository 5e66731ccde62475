/*
 * Decodes a whole GIF through wuffs and counts its frames and the pixels they cover. The decoder
 * is set up first, then the image config gives the canvas size, and only then are frames drawn,
 * one after another into the same memory. A failure at any step gives none, never a partial count.
 */
#include "wuffs_gif.h"

#define WUFFS_CONFIG__MODULES
#define WUFFS_CONFIG__MODULE__BASE
#define WUFFS_CONFIG__MODULE__GIF
#define WUFFS_CONFIG__MODULE__LZW
#include <cstdlib>
#include <memory>
#include <wuffs-v0.3.c>

namespace tamrivo::bench {

namespace {

// Room for 256 colours of 4 bytes each, which the indexed format keeps beside its pixels.
constexpr std::size_t paletteBytes = 1024;

// Blocks come from malloc, so they must go back through free, not delete.
struct Release {
  void operator()(void* block) const { std::free(block); }
};
template <typename T>
using Block = std::unique_ptr<T, Release>;

bool succeeded(const wuffs_base__status& status) { return status.repr == nullptr; }

// The frames after the image config, each drawn into `canvas`; none on an error.
std::optional<WuffsDecode> decodeFrames(wuffs_gif__decoder* decoder, wuffs_base__io_buffer& source,
                                        wuffs_base__pixel_buffer& canvas) {
  WuffsDecode decoded{0, 0};
  for (;;) {
    wuffs_base__frame_config frame{};
    const wuffs_base__status config =
        wuffs_gif__decoder__decode_frame_config(decoder, &frame, &source);
    // The end comes as a note, whose repr is not null; tested after succeeded, it would pass for
    // an error.
    if (config.repr == wuffs_base__note__end_of_data) return decoded;
    if (!succeeded(config)) return std::nullopt;
    const wuffs_base__status pixels =
        wuffs_gif__decoder__decode_frame(decoder, &canvas, &source, WUFFS_BASE__PIXEL_BLEND__SRC,
                                         wuffs_base__empty_slice_u8(), nullptr);
    if (!succeeded(pixels)) return std::nullopt;
    const wuffs_base__rect_ie_u32 bounds = wuffs_base__frame_config__bounds(&frame);
    // The max edges are exclusive: x from 10 to 30 is 20 pixels wide. The cast makes the product a
    // double, beyond 32-bit overflow.
    decoded.pixels += static_cast<double>(bounds.max_excl_x - bounds.min_incl_x) *
                      (bounds.max_excl_y - bounds.min_incl_y);
    ++decoded.frames;
  }
}

}  // namespace

std::optional<WuffsDecode> decodeWithWuffs(const Bytes& gif) {
  Block<wuffs_gif__decoder> decoder(
      static_cast<wuffs_gif__decoder*>(std::malloc(sizeof__wuffs_gif__decoder())));
  if (!decoder || !succeeded(wuffs_gif__decoder__initialize(
                      decoder.get(), sizeof__wuffs_gif__decoder(), WUFFS_VERSION,
                      WUFFS_INITIALIZE__LEAVE_INTERNAL_BUFFERS_UNINITIALIZED))) {
    return std::nullopt;
  }
  // The reader takes a mutable pointer, hence the cast; true says that no bytes follow these.
  wuffs_base__io_buffer source =
      wuffs_base__ptr_u8__reader(const_cast<std::uint8_t*>(gif.data()), gif.size(), true);
  wuffs_base__image_config image{};
  if (!succeeded(wuffs_gif__decoder__decode_image_config(decoder.get(), &image, &source))) {
    return std::nullopt;
  }
  const std::uint32_t width = wuffs_base__pixel_config__width(&image.pixcfg);
  const std::uint32_t height = wuffs_base__pixel_config__height(&image.pixcfg);
  wuffs_base__pixel_config__set(&image.pixcfg, WUFFS_BASE__PIXEL_FORMAT__INDEXED__BGRA_BINARY,
                                WUFFS_BASE__PIXEL_SUBSAMPLING__NONE, width, height);
  // A byte per pixel, then the palette: 320 by 200 takes 64000 + 1024 = 65024 bytes.
  const std::size_t canvasBytes = std::size_t{width} * height + paletteBytes;
  Block<std::uint8_t> memory(static_cast<std::uint8_t*>(std::malloc(canvasBytes)));
  wuffs_base__pixel_buffer canvas{};
  if (!memory ||
      !succeeded(wuffs_base__pixel_buffer__set_from_slice(
          &canvas, &image.pixcfg, wuffs_base__make_slice_u8(memory.get(), canvasBytes)))) {
    return std::nullopt;
  }
  return decodeFrames(decoder.get(), source, canvas);
}

}  // namespace tamrivo::bench
