/*
 * Measures how fast one GIF in memory is decoded by our parser, by the same code under the stub's
 * flags, by giflib and by wuffs. One untimed parse comes first: it gives the pixel count that all
 * speeds are based on, and its frames are checked against the other libraries. Then the decoders
 * are timed twice, first with fresh memory and then with reused memory, so the memory mode must be
 * set before each pass. Within a pass they take turns round by round, and the best round of each
 * counts.
 */
#include "gif_bench.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gif/animation.h"
#include "gif/gif_parser.h"
#include "memory_mode.h"
#include "payload/payload_buffer.h"
#include "stub_flags_decoder.h"
#include "support/giflib_gifs.h"
#include "support/giflib_memory.h"
#include "timing.h"
#include "wuffs_gif.h"

namespace tamrivo::bench {

namespace {

using testing::MemoryReader;
using testing::readFromMemory;

constexpr double secondsPerMeasurement = 0.025;

// The whole stream read by giflib into memory; null when it refuses it.
GifFileType* slurpWithGiflib(const Bytes& gif) {
  MemoryReader reader{&gif, 0};
  int error = 0;
  GifFileType* file = DGifOpen(&reader, readFromMemory, &error);
  if (file == nullptr) return nullptr;
  if (DGifSlurp(file) != GIF_OK) {
    // A file that opened but failed to decode still owns its memory, so it is closed before null
    // is returned.
    DGifCloseFile(file, &error);
    return nullptr;
  }
  file->UserData = nullptr;  // the reader goes out of scope
  return file;
}

// Accepts null, so the result of slurpWithGiflib can be passed on directly even when giflib
// refused the GIF.
void closeGiflib(GifFileType* file) {
  int error = 0;
  if (file != nullptr) DGifCloseFile(file, &error);
}

// Our parse of the whole stream; the caller releases the frames.
Animation parseWithTamrivo(PayloadBuffer& buffer) {
  Animation animation{};
  // All parses share one buffer, so each has to start again at its first byte.
  buffer.pos = 0;
  parseGif(animation, buffer);
  return animation;
}

// Adds up the frames' own sizes, not the screen's, so a small rectangle counts only for what it
// decodes. Whole numbers stay exact in a double up to 2^53, which the equality test in
// sameWorkAsWuffs relies on.
double framePixels(const Animation& animation) {
  double pixels = 0;
  for (std::int32_t i = 0; i < animation.frameCount; ++i) {
    pixels += static_cast<double>(animation.frames[i]->width) * animation.frames[i]->height;
  }
  return pixels;
}

bool sameAsGiflib(const Animation& ours, const Bytes& gif) {
  const testing::GiflibResult theirs = testing::decodeWithGiflib(gif);
  // The frame counts must agree before the loop, which uses our index on giflib's list. A GIF that
  // giflib cannot read counts as different.
  if (!theirs.read || static_cast<std::size_t>(ours.frameCount) != theirs.frames.size()) {
    return false;
  }
  for (std::int32_t i = 0; i < ours.frameCount; ++i) {
    const AnimationFrame& frame = *ours.frames[i];
    const testing::GiflibFrame& expected = theirs.frames[static_cast<std::size_t>(i)];
    if (frame.left != expected.left || frame.top != expected.top || frame.width != expected.width ||
        frame.height != expected.height ||
        testing::pixelsTopDown(frame.bitmap) != expected.pixels) {
      return false;
    }
  }
  return true;
}

// How often to repeat `decode` so that one measurement lasts long enough to
// be read off the clock.
template <typename Decode>
int repetitionsFor(Decode&& decode) {
  const double once = secondsFor(decode);
  // A decode of 4 ms gives ceil(0.025 / 0.004) = 7 repetitions, one of 40 ms gives 1. The floor of
  // 1e-9 prevents a division by zero when the clock shows no time passing, and limits the result
  // to 25 million, which fits an int.
  return std::max(1, static_cast<int>(std::ceil(secondsPerMeasurement / std::max(once, 1e-9))));
}

// The loop runs inside the timed call, so the clock is read around the whole batch and its
// resolution is spread over all repetitions.
template <typename Decode>
double secondsPerDecode(Decode&& decode, int repetitions) {
  return secondsFor([&] {
           for (int i = 0; i < repetitions; ++i) decode();
         }) /
         repetitions;
}

// The best of a decoder's rounds: on a machine shared with other work, the
// round least disturbed by it.
double fastest(const std::vector<double>& speeds) {
  // There must be at least one speed, so benchGif needs at least one round: max_element on an
  // empty range returns end, which must not be dereferenced.
  return *std::max_element(speeds.begin(), speeds.end());
}

// Each decoder's speed over `rounds` rounds in which they take turns.
DecodeSpeeds measureSpeeds(const Bytes& gif, PayloadBuffer& buffer, double megapixels, int rounds) {
  // Releasing the frames is part of the timed work, as closing the file is for giflib below.
  const auto tamrivo = [&] {
    Animation animation = parseWithTamrivo(buffer);
    releaseFrames(animation);
  };
  stub_build::StubFlagsDecoder stubDecoder(gif.data(), gif.size());
  const auto stubFlags = [&] { stubDecoder.decodeAll(); };
  const auto giflib = [&] { closeGiflib(slurpWithGiflib(gif)); };
  const auto wuffs = [&] { decodeWithWuffs(gif); };
  // Tried once before timing: without a result from wuffs its rounds are skipped and its speed is
  // reported as 0.
  const bool haveWuffs = decodeWithWuffs(gif).has_value();
  // The repetitions are settled once per decoder, so its rounds all do the same amount of work and
  // can be compared.
  const int tamrivoRepetitions = repetitionsFor(tamrivo);
  const int stubFlagsRepetitions = repetitionsFor(stubFlags);
  const int giflibRepetitions = repetitionsFor(giflib);
  const int wuffsRepetitions = haveWuffs ? repetitionsFor(wuffs) : 0;
  std::vector<double> tamrivoSpeeds;
  std::vector<double> stubFlagsSpeeds;
  std::vector<double> giflibSpeeds;
  std::vector<double> wuffsSpeeds;
  for (int round = 0; round < rounds; ++round) {
    tamrivoSpeeds.push_back(megapixels / secondsPerDecode(tamrivo, tamrivoRepetitions));
    stubFlagsSpeeds.push_back(megapixels / secondsPerDecode(stubFlags, stubFlagsRepetitions));
    giflibSpeeds.push_back(megapixels / secondsPerDecode(giflib, giflibRepetitions));
    if (haveWuffs) wuffsSpeeds.push_back(megapixels / secondsPerDecode(wuffs, wuffsRepetitions));
  }
  return {fastest(tamrivoSpeeds), fastest(stubFlagsSpeeds), fastest(giflibSpeeds),
          haveWuffs ? fastest(wuffsSpeeds) : 0};
}

// Compares only the number of frames and the total of their pixels, not the pixel values. No
// result from wuffs counts as agreement.
bool sameWorkAsWuffs(const Bytes& gif, const Animation& ours) {
  const auto theirs = decodeWithWuffs(gif);
  return !theirs || (theirs->frames == ours.frameCount && theirs->pixels == framePixels(ours));
}

}  // namespace

GifBenchResult benchGif(const Bytes& gif, int rounds) {
  // The buffer's size is a signed 32-bit number, so the GIF must be smaller than 2 GiB.
  PayloadBuffer buffer(static_cast<std::int32_t>(gif.size()));
  std::copy(gif.begin(), gif.end(), buffer.data);

  Animation first = parseWithTamrivo(buffer);
  // The two empty braces are the warm and cold speeds, filled in below. The checks need the first
  // parse's frames, so those are released only afterwards.
  GifBenchResult result{first.frameCount,         framePixels(first) / 1e6,   {}, {},
                        sameAsGiflib(first, gif), sameWorkAsWuffs(gif, first)};
  releaseFrames(first);
  useFreshMemory();
  result.cold = measureSpeeds(gif, buffer, result.megapixels, rounds);
  reuseMemory();
  result.warm = measureSpeeds(gif, buffer, result.megapixels, rounds);
  return result;
}

}  // namespace tamrivo::bench
