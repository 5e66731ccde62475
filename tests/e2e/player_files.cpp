/*
 * Builds test input in memory as byte vectors: GIF streams through giflib's encoder, a WAV and a
 * MIDI file field by field, and an executable's bytes with records appended. For a GIF, encodeGif
 * opens the encoder, writes the screen descriptor, hands each image to putImage in order and
 * closes the encoder, while the output arrives through a write callback. A giflib step that
 * reports failure becomes a std::runtime_error. No state outlives a call.
 */
#include "e2e/player_files.h"

#include <gif_lib.h>

#include <stdexcept>

#include "support/temp_dir.h"

namespace tamrivo::e2e {

namespace {

void append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }
void appendText(Bytes& to, const std::string& text) {
  to.insert(to.end(), text.begin(), text.end());
}
// Keeps the low 16 bits only, which lets appendLe32 pass its whole value for the low half. 8000
// (0x1F40) goes out as 40 1F.
void appendLe16(Bytes& to, std::uint32_t value) {
  to.push_back(static_cast<unsigned char>(value));
  to.push_back(static_cast<unsigned char>(value >> 8));
}
void appendLe32(Bytes& to, std::uint32_t value) {
  appendLe16(to, value);
  appendLe16(to, value >> 16);
}
void appendBe16(Bytes& to, std::uint32_t value) {
  to.push_back(static_cast<unsigned char>(value >> 8));
  to.push_back(static_cast<unsigned char>(value));
}
void appendBe32(Bytes& to, std::uint32_t value) {
  appendBe16(to, value >> 16);
  appendBe16(to, value);
}

// giflib carries the pointer given to EGifOpen in UserData. Returning the full length tells it
// that the write succeeded.
int writeToBytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// giflib wants a power-of-two table size; unused entries stay black.
ColorMapObject* makeColorMap(const std::vector<Rgb>& colors) {
  // Doubling from 2 gives one colour a table of 2, four colours 4 and five colours 8.
  int size = 2;
  while (size < static_cast<int>(colors.size())) size *= 2;
  std::vector<GifColorType> entries(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < colors.size(); ++i) {
    entries[i] = GifColorType{colors[i].red, colors[i].green, colors[i].blue};
  }
  // giflib copies the entries, so the local vector may go; the caller must free the map.
  return GifMakeMapObject(size, entries.data());
}

void check(int result, const char* step) {
  if (result != GIF_OK) throw std::runtime_error(std::string("giflib failed at ") + step);
}

void putImage(GifFileType* gif, const GifImage& image) {
  // Graphic control extension: disposal and transparency flag, the delay,
  // the transparent index.
  const bool transparent = image.transparentIndex >= 0;
  // Disposal starts at bit 2 and the transparency flag is bit 0: disposal 2 with transparency
  // gives 9. The delay goes low byte first, so 7000 (0x1B58) becomes 58 1B.
  const GifByteType control[4] = {
      static_cast<GifByteType>(image.disposal << 2 | (transparent ? 1 : 0)),
      static_cast<GifByteType>(image.delay & 0xFF), static_cast<GifByteType>(image.delay >> 8),
      static_cast<GifByteType>(transparent ? image.transparentIndex : 0)};
  check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control), "graphic control");
  ColorMapObject* local = image.localColors.empty() ? nullptr : makeColorMap(image.localColors);
  const int described =
      EGifPutImageDesc(gif, image.left, image.top, image.width, image.height, false, local);
  // The descriptor call made its own copy of the map. Freeing ours before the check keeps it from
  // leaking if the check throws; null is accepted.
  GifFreeMapObject(local);
  check(described, "image descriptor");
  std::vector<GifPixelType> row(static_cast<std::size_t>(image.width));
  for (int y = 0; y < image.height; ++y) {
    const auto* first = image.indices.data() + static_cast<std::ptrdiff_t>(y) * image.width;
    // EGifPutLine may mask the pixels in place, so it gets a copy and the const image stays
    // unchanged.
    row.assign(first, first + image.width);
    check(EGifPutLine(gif, row.data(), image.width), "image row");
  }
}

}  // namespace

GifImage solidImage(int left, int top, int width, int height, std::uint8_t index, int delay) {
  return GifImage{left,  top,
                  width, height,
                  delay, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), index),
                  {}};
}

GifImage splitImage(int width, int height, std::uint8_t left, std::uint8_t right, int delay) {
  GifImage image = solidImage(0, 0, width, height, left, delay);
  for (int y = 0; y < height; ++y) {
    // With an odd width the right half gets the extra column: width 5 fills columns 2 to 4.
    for (int x = width / 2; x < width; ++x) image.indices[y * width + x] = right;
  }
  return image;
}

Bytes encodeGif(const GifPicture& picture) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, writeToBytes, &error);
  if (gif == nullptr) throw std::runtime_error("giflib cannot open an encoder");
  // Must come before the screen descriptor, because that call writes the version header.
  EGifSetGifVersion(gif, true);
  ColorMapObject* global =
      picture.globalColors.empty() ? nullptr : makeColorMap(picture.globalColors);
  const int described = EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, global);
  GifFreeMapObject(global);
  check(described, "screen descriptor");
  for (const GifImage& image : picture.images) putImage(gif, image);
  // Closing writes the trailer through the callback, so `out` is complete only after this.
  check(EGifCloseFile(gif, &error), "trailer");
  return out;
}

Bytes tinyWave() {
  constexpr std::uint32_t samples = 800;  // a tenth of a second of silence
  Bytes wave;
  appendText(wave, "RIFF");
  // Counts all that follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the data
  // header, then the samples, 836 in all.
  appendLe32(wave, 36 + samples);
  appendText(wave, "WAVEfmt ");
  appendLe32(wave, 16);
  appendLe16(wave, 1);     // PCM
  appendLe16(wave, 1);     // mono
  appendLe32(wave, 8000);  // samples per second
  appendLe32(wave, 8000);  // bytes per second
  appendLe16(wave, 1);     // block alignment
  appendLe16(wave, 8);     // bits per sample
  appendText(wave, "data");
  appendLe32(wave, samples);
  // Unsigned 8-bit samples rest at 0x80; zeros would be the lowest level, not silence.
  wave.insert(wave.end(), samples, 0x80);
  return wave;
}

Bytes tinyMidi() {
  // Each event starts with its delta time in ticks; 0x60 is 96, one quarter note at the division
  // set below.
  const Bytes track = {
      0x00, 0xC0, 0x00,        // program change: piano
      0x00, 0x90, 0x3C, 0x40,  // note on, middle C
      0x60, 0x80, 0x3C, 0x40,  // a quarter note later, note off
      0x00, 0xFF, 0x2F, 0x00,  // end of track
  };
  Bytes midi;
  appendText(midi, "MThd");
  appendBe32(midi, 6);
  appendBe16(midi, 0);   // format 0
  appendBe16(midi, 1);   // one track
  appendBe16(midi, 96);  // ticks per quarter note
  appendText(midi, "MTrk");
  appendBe32(midi, static_cast<std::uint32_t>(track.size()));
  append(midi, track);
  return midi;
}

// Records follow the stub's bytes in the given order with nothing between them; an empty list
// yields a plain copy.
Bytes playerWithRecords(const std::string& stubPath, const std::vector<Bytes>& records) {
  Bytes file = testing::readAll(stubPath);
  for (const Bytes& record : records) append(file, record);
  return file;
}

}  // namespace tamrivo::e2e
