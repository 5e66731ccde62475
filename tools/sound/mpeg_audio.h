#pragma once
// MPEG audio frames found in a file by walking their headers, the way a
// decoder finds them: tags at either end set aside, bytes between frames
// skipped, the header frame of a variable-rate encoder (Xing, Info, VBRI)
// told apart from the sound. Layer III is what Windows' codec decodes.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/foundation/byte_source.h"
#include "tools/foundation/problem.h"

namespace tamrivo::tool {

enum class MpegVersion { mpeg1, mpeg2, mpeg25 };

struct MpegHeader {
  MpegVersion version;
  int layer;  // 1, 2 or 3
  bool crc;
  int kilobitsPerSecond;  // 0 in a free-format stream
  int sampleRate;
  bool padded;
  int channels;

  // Whole frame, header included; 0 for free format, which says no size.
  std::uint32_t frameBytes() const;
  int samplesPerFrame() const;
  // "MPEG-1 Layer III" and the like.
  std::string name() const;
};

// The header in the first four bytes, when they hold one whose fields are
// all allowed values (a free-format bit rate included).
std::optional<MpegHeader> readMpegHeader(std::span<const std::uint8_t> bytes);

// A stretch of the file.
struct ByteRange {
  std::uint64_t offset;
  std::uint64_t size;
};

struct Mp3Stream {
  MpegHeader format;            // the first sound frame's
  std::vector<ByteRange> runs;  // the sound frames, in runs without a gap
  std::uint64_t frames = 0;
  std::uint64_t bytes = 0;    // of the sound frames together
  std::uint64_t samples = 0;  // per channel
  std::uint64_t paddedFrames = 0;
  std::string headerFrame;                  // "Xing", "Info" or "VBRI" when one was set aside
  std::uint64_t skippedBytes = 0;           // between frames: neither frame nor tag
  std::optional<std::uint64_t> cutFrameAt;  // a last frame that the file cuts short, left out
};

// The Layer III frames of `file`, or why it holds none that one WAV format
// could carry: no frame at all, free format, Layer I or II, or a sample rate
// or channel count that changes on the way.
Outcome<Mp3Stream> readMp3(const ByteSource& file);

}  // namespace tamrivo::tool
