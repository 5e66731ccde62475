#pragma once
// Player files for the end-to-end tests: the built player with payload
// records appended, and the small GIF, WAV and MIDI files that go in them.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/player_file.h"

namespace tamrivo::e2e {

using testing::Bytes;

struct Rgb {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  friend bool operator==(const Rgb&, const Rgb&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "rgb(" << int{c.red} << ", " << int{c.green} << ", " << int{c.blue} << ")";
  }
};

struct GifImage {
  int left;
  int top;
  int width;
  int height;
  int delay;                          // hundredths of a second
  std::vector<std::uint8_t> indices;  // row by row, top row first
  std::vector<Rgb> localColors;       // empty: the image uses the global table
  int transparentIndex = -1;          // -1: none
  int disposal = 0;                   // what follows its delay: 2 clears to the background
};

struct GifPicture {
  int width;
  int height;
  std::vector<Rgb> globalColors;  // empty: the stream has no global table
  std::vector<GifImage> images;
};

// An image of one colour index.
GifImage solidImage(int left, int top, int width, int height, std::uint8_t index, int delay);
// An image whose left half has index `left` and right half index `right`.
GifImage splitImage(int width, int height, std::uint8_t left, std::uint8_t right, int delay);

// The GIF89a stream, written by giflib's encoder.
Bytes encodeGif(const GifPicture& picture);
// A short RIFF WAVE file (8-bit mono PCM) and a one-note MIDI file.
Bytes tinyWave();
Bytes tinyMidi();

// The player at `stubPath` followed by the records (testing::payloadRecord).
Bytes playerWithRecords(const std::string& stubPath, const std::vector<Bytes>& records);

}  // namespace tamrivo::e2e
