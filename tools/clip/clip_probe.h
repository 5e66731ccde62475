#pragma once
// What a clip holds: the container, the first video track and the first
// sound track. ffprobe's output is read here, apart from its run, so that
// any output can be tried on it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tools/foundation/problem.h"

namespace tamrivo::tool {

// A rate such as 30000/1001 frames a second.
struct Rate {
  std::int64_t numerator = 0;
  std::int64_t denominator = 1;
  double value() const { return static_cast<double>(numerator) / static_cast<double>(denominator); }
};

struct ClipSoundTrack {
  std::string codec;  // ffprobe's name: "aac", "opus"
  int sampleRate = 0;
  int channels = 0;
};

struct ClipFacts {
  std::string container;  // "MP4", "QuickTime / MOV", "Matroska / WebM"
  std::string videoCodec;
  int width = 0;  // as stored, before the rotation
  int height = 0;
  int rotation = 0;  // degrees a video player turns the pictures, 0, 90, 180 or 270
  Rate frameRate;    // the rate every frame's time is a multiple of
  Rate averageRate;
  double seconds = 0;
  std::optional<ClipSoundTrack> sound;

  // The pictures as a video player shows them, upright.
  int shownWidth() const { return rotation % 180 == 0 ? width : height; }
  int shownHeight() const { return rotation % 180 == 0 ? height : width; }
  // The rate the frames come at, for a clip whose frames are not evenly spaced too.
  Rate rate() const;
};

// The facts in ffprobe's default output of the entries probeArguments asks
// for, or why the clip cannot be shown.
Outcome<ClipFacts> readProbe(std::string_view output);

// A codec's name for people: "H.264", "VP9", "AV1", "AAC", "Opus".
std::string codecName(const std::string& codec);

// A clip's container by its first 12 bytes, named as readProbe names it.
std::string containerOf(std::span<const std::uint8_t> head);

// The refusal of a clip whose `track` ("video", "sound") is in a codec that
// no decoder of this computer takes.
Problem undecodable(std::string_view track, const std::string& codec);

}  // namespace tamrivo::tool
