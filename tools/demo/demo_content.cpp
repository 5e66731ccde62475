/*
 * Computes the demo's contents from formulas and a note table. Each animation frame is a fresh
 * Sketch painted from back to front with palette indices and then moved into a GifFrame. The sound
 * is synthesised sample by sample and wrapped in a WAVE header, whose numbers are little-endian.
 * The tune's notes become delta-timed MIDI events in one track, behind headers whose numbers are
 * big-endian.
 */
#include "tools/demo/demo_content.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "tools/foundation/byte_order.h"

namespace tamrivo::tool {

namespace {

// --- the animation ---

constexpr int screenWidth = 160;
constexpr int screenHeight = 120;
constexpr int frameCount = 12;
constexpr std::uint16_t frameDelay = 8;  // hundredths of a second
constexpr int groundTop = 96;

// The values are indices into demoPalette, so both lists must keep the same order and length, 13
// entries now.
enum Colour : std::uint8_t {
  skyHigh,
  skyMiddle,
  skyLow,
  sun,
  farHill,
  nearHill,
  grass,
  soil,
  shadow,
  ballDark,
  ball,
  ballLight,
  cloud,
};

const std::vector<Rgb> demoPalette = {
    {40, 90, 180}, {70, 130, 210},  {120, 175, 235}, {255, 214, 64}, {70, 140, 90},
    {50, 160, 70}, {90, 190, 80},   {120, 85, 50},   {40, 90, 40},   {150, 20, 40},
    {220, 40, 60}, {255, 190, 200}, {245, 245, 250},
};

// One palette index per pixel, line by line from the top. Shapes overwrite what lies beneath them,
// so the order of the calls decides what is seen. After take() the sketch has no pixels to draw
// on.
class Sketch {
 public:
  Sketch() : pixels_(screenWidth * screenHeight, skyHigh) {}

  // Only columns are clipped, in row(); the lines must lie within 0 to screenHeight.
  void band(int top, int bottom, Colour colour) {
    for (int y = top; y < bottom; ++y) row(0, screenWidth, y, colour);
  }

  void ellipse(double cx, double cy, double rx, double ry, Colour colour) {
    for (int y = 0; y < screenHeight; ++y) {
      const double dy = (y + 0.5 - cy) / ry;
      if (dy * dy > 1) continue;
      const double halfWidth = rx * std::sqrt(1 - dy * dy);
      row(static_cast<int>(std::lround(cx - halfWidth)),
          static_cast<int>(std::lround(cx + halfWidth)), y, colour);
    }
  }

  // Fills from the line y = top(x) down to `bottom`, column by column.
  template <typename Top>
  void hill(Top top, int bottom, Colour colour) {
    for (int x = 0; x < screenWidth; ++x) {
      // The top is clipped to the screen but `bottom` is not, so it must not exceed screenHeight.
      for (int y = std::max(0, top(x)); y < bottom; ++y) pixels_[y * screenWidth + x] = colour;
    }
  }

  std::vector<std::uint8_t> take() { return std::move(pixels_); }

 private:
  void row(int left, int right, int y, Colour colour) {
    for (int x = std::max(0, left); x < std::min(screenWidth, right); ++x) {
      pixels_[y * screenWidth + x] = colour;
    }
  }

  std::vector<std::uint8_t> pixels_;
};

// The hills reach down to groundTop, and their tops stay between 62 and 89, so they never start
// below the grass line.
void drawScenery(Sketch& sketch) {
  sketch.band(0, 30, skyHigh);
  sketch.band(30, 55, skyMiddle);
  sketch.band(55, groundTop, skyLow);
  sketch.ellipse(128, 26, 13, 13, sun);
  sketch.ellipse(40, 24, 16, 6, cloud);
  sketch.ellipse(52, 20, 12, 7, cloud);
  sketch.hill([](int x) { return 70 + static_cast<int>(8 * std::sin(x / 19.0)); }, groundTop,
              farHill);
  sketch.hill([](int x) { return 84 + static_cast<int>(5 * std::cos(x / 13.0 + 1)); }, groundTop,
              nearHill);
  sketch.band(groundTop, 108, grass);
  sketch.band(108, screenHeight, soil);
}

// Frame 0 is the moment of the bounce; the ball is squashed against the grass.
GifFrame bounceFrame(int index) {
  const double phase = static_cast<double>(index) / frameCount;
  // Half a sine wave: 0 in frame 0, about 14.5 in frames 1 and 11, 56 in frame 6. The last frame
  // therefore leads back into the first without a jump.
  const double height = 56 * std::sin(std::numbers::pi * phase);
  const bool touching = index == 0;
  const double rx = touching ? 15 : 12;
  const double ry = touching ? 9 : 12;
  const double cx = screenWidth / 2.0;
  // The ball's lowest point is groundTop + 2 - height whatever ry is, so squashing it does not
  // lift it off the grass: 98 in frame 0, 42 in frame 6.
  const double cy = groundTop + 2 - ry - height;

  Sketch sketch;
  drawScenery(sketch);
  // The shadow narrows from a radius of 14 at the bounce to 7 at the top. It is drawn before the
  // ball, which may cover it.
  sketch.ellipse(cx, groundTop + 3, 14 - height / 8, 3, shadow);
  sketch.ellipse(cx, cy, rx, ry, ballDark);
  sketch.ellipse(cx - 1, cy - 1, rx - 2, ry - 2, ball);
  sketch.ellipse(cx - rx / 3, cy - ry / 3, rx / 4, ry / 4, ballLight);
  return {0, 0, screenWidth, screenHeight, sketch.take(), frameDelay};
}

// --- the sound ---

constexpr int sampleRate = 22050;

void putText(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

Bytes waveFile(const std::vector<std::int16_t>& samples) {
  const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2);
  Bytes out;
  putText(out, "RIFF");
  // The size counts what follows it: 4 bytes of WAVE, 24 of the format chunk, 8 of the data
  // chunk's header, then the samples.
  putLittleEndian(out, 36 + dataSize, 4);
  putText(out, "WAVEfmt ");
  putLittleEndian(out, 16, 4);
  putLittleEndian(out, 1, 2);  // PCM
  putLittleEndian(out, 1, 2);  // mono
  putLittleEndian(out, sampleRate, 4);
  putLittleEndian(out, sampleRate * 2, 4);  // bytes per second
  putLittleEndian(out, 2, 2);               // bytes per sample frame
  putLittleEndian(out, 16, 2);              // bits per sample
  putText(out, "data");
  putLittleEndian(out, dataSize, 4);
  for (const std::int16_t sample : samples)
    putLittleEndian(out, static_cast<std::uint16_t>(sample), 2);
  return out;
}

// --- the tune ---

constexpr int ticksPerQuarter = 96;

// Seven bits per byte, highest group first, with the top bit set on all but the last: 192 becomes
// 0x81 0x40. Zero still takes one byte, and five groups are enough for 32 bits.
void putVariableLength(Bytes& out, std::uint32_t value) {
  std::uint8_t groups[5];
  int count = 0;
  do {
    groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 1) out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
  out.push_back(groups[0]);
}

struct Note {
  std::uint8_t key;  // 60 is middle C; 0 is a rest
  int eighths;
};

Bytes melodyTrack() {
  constexpr Note melody[] = {
      {72, 1}, {76, 1}, {79, 1}, {76, 1}, {77, 1}, {81, 1}, {79, 2}, {76, 1}, {79, 1}, {84, 1},
      {79, 1}, {74, 1}, {77, 1}, {76, 1}, {72, 1}, {74, 1}, {77, 1}, {81, 1}, {77, 1}, {76, 1},
      {79, 1}, {84, 2}, {83, 1}, {79, 1}, {77, 1}, {74, 1}, {72, 2}, {0, 2},
  };
  constexpr std::uint8_t vibraphone = 11;
  Bytes track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};  // tempo: 500000 us per quarter
  track.insert(track.end(), {0x00, 0xC0, vibraphone});
  // Ticks of silence since the last note ended. They become the delta time of the next event, so
  // the closing rest delays the end of the track.
  std::uint32_t rest = 0;
  for (const Note& note : melody) {
    // An eighth is 48 ticks, or 250 ms at this tempo; the 32 eighths of the melody last 8 seconds.
    const std::uint32_t length = static_cast<std::uint32_t>(note.eighths) * ticksPerQuarter / 2;
    if (note.key == 0) {
      rest += length;
      continue;
    }
    putVariableLength(track, rest);
    track.insert(track.end(), {0x90, note.key, 96});
    putVariableLength(track, length);
    track.insert(track.end(), {0x80, note.key, 0});
    rest = 0;
  }
  putVariableLength(track, rest);
  track.insert(track.end(), {0xFF, 0x2F, 0x00});  // end of track
  return track;
}

}  // namespace

GifPicture demoAnimation() {
  GifPicture picture{screenWidth, screenHeight, demoPalette, {}, true, "Tamrivo demo"};
  for (int i = 0; i < frameCount; ++i) picture.frames.push_back(bounceFrame(i));
  return picture;
}

// A falling pitch under a quickly fading envelope.
Bytes demoSound() {
  constexpr double seconds = 0.35;
  std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * sampleRate));
  double phase = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / sampleRate;
    const double frequency = 180 + 520 * std::exp(-t * 12);
    // The phase is summed up step by step because the frequency changes, from 700 Hz down to about
    // 188; multiplying the current frequency by t would give a wrong pitch.
    phase += 2 * std::numbers::pi * frequency / sampleRate;
    // The rise to full level takes 2.5 ms, about 55 samples, so the sound does not start with a
    // click. The envelope stays at or below 1, which keeps samples within 12000.
    const double envelope = std::min(1.0, t * 400) * std::exp(-t * 9);
    samples[i] = static_cast<std::int16_t>(std::lround(12000 * envelope * std::sin(phase)));
  }
  return waveFile(samples);
}

Bytes demoTune() {
  const Bytes track = melodyTrack();
  Bytes out;
  putText(out, "MThd");
  putBigEndian(out, 6, 4);
  putBigEndian(out, 0, 2);  // format 0: one track
  putBigEndian(out, 1, 2);
  putBigEndian(out, ticksPerQuarter, 2);
  putText(out, "MTrk");
  // The length covers the events only, not the eight bytes of the chunk's header, so the track
  // must be complete before it is written.
  putBigEndian(out, static_cast<std::uint32_t>(track.size()), 4);
  out.insert(out.end(), track.begin(), track.end());
  return out;
}

}  // namespace tamrivo::tool
