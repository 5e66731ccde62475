#include "bench_gifs.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

namespace tamrivo::bench {

namespace {

struct Frame {
  int left;
  int top;
  int width;
  int height;
  Bytes pixels;  // top line first
};

struct Picture {
  int width;
  int height;
  std::vector<Frame> frames;
};

int appendToBytes(GifFileType* file, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(file->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("giflib could not write the ") + what);
}

ColorMapObject* rainbowColors() {
  GifColorType colors[256];
  for (int i = 0; i < 256; ++i) {
    colors[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(i * 7),
                 static_cast<GifByteType>(255 - i)};
  }
  return GifMakeMapObject(256, colors);
}

Bytes encode(const Picture& picture) {
  Bytes out;
  int error = 0;
  GifFileType* file = EGifOpen(&out, appendToBytes, &error);
  require(file != nullptr, "header");
  file->SWidth = picture.width;
  file->SHeight = picture.height;
  file->SColorResolution = 8;
  file->SColorMap = rainbowColors();
  for (const Frame& frame : picture.frames) {
    SavedImage* saved = GifMakeSavedImage(file, nullptr);
    require(saved != nullptr, "image");
    saved->ImageDesc =
        GifImageDesc{frame.left, frame.top, frame.width, frame.height, false, nullptr};
    saved->RasterBits = static_cast<GifByteType*>(std::malloc(frame.pixels.size()));
    std::memcpy(saved->RasterBits, frame.pixels.data(), frame.pixels.size());
  }
  require(EGifSpew(file) == GIF_OK, "stream");
  return out;
}

// A smooth gradient under strong noise: neighbours rarely repeat.
Bytes photoPixels(int width, int height, std::mt19937& random) {
  std::uniform_int_distribution<int> noise(-12, 12);
  Bytes pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int value = (x + y) * 255 / (width + height) + noise(random);
      pixels[static_cast<std::size_t>(y) * width + x] =
          static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    }
  }
  return pixels;
}

Picture photo() {
  std::mt19937 random(1);
  return {1024, 1024, {{0, 0, 1024, 1024, photoPixels(1024, 1024, random)}}};
}

// A full first frame, then small rectangles that wander and change.
Picture smallChanges() {
  constexpr int width = 640;
  constexpr int height = 480;
  std::mt19937 random(2);
  Picture picture{width, height, {{0, 0, width, height, photoPixels(width, height, random)}}};
  std::uniform_int_distribution<int> size(16, 96);
  for (int i = 1; i < 300; ++i) {
    const int w = size(random);
    const int h = size(random);
    const int left = (i * 37) % (width - w);
    const int top = (i * 23) % (height - h);
    picture.frames.push_back({left, top, w, h, photoPixels(w, h, random)});
  }
  return picture;
}

// Bands and blocks of a few colours.
Picture flatAreas() {
  constexpr int width = 4000;
  constexpr int height = 3000;
  Bytes pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int band = y / 375;
      const int block = x / 500;
      pixels[static_cast<std::size_t>(y) * width + x] =
          static_cast<std::uint8_t>((band * 3 + block * 5) % 7 + (x > 1800 && x < 2200 ? 40 : 0));
    }
  }
  return {width, height, {{0, 0, width, height, std::move(pixels)}}};
}

}  // namespace

std::vector<NamedGif> makeBenchGifs() {
  return {{"photo-1024x1024", encode(photo())},
          {"small-changes-640x480x300", encode(smallChanges())},
          {"flat-4000x3000", encode(flatAreas())}};
}

}  // namespace tamrivo::bench
