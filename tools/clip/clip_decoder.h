#pragma once
// The system's own decoder of clips, the one thing about clips that differs
// between the platforms: Debian's ffmpeg programs on Linux
// (ffmpeg_decoder.cpp), Media Foundation's source reader on Windows
// (media_foundation_decoder.cpp). The build links the one its platform has;
// the plan, the rewrite and the WAV around the samples are the same for both.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "tools/clip/clip_plan.h"
#include "tools/clip/clip_probe.h"
#include "tools/foundation/problem.h"
#include "tools/foundation/tool_files.h"

namespace tamrivo::tool {

// What the clip holds, as the system's decoder reads it.
Outcome<ClipFacts> probeClip(const std::filesystem::path& clip);

// The plan's frames of a clip, upright, at the plan's size and rate.
class ClipFrames {
 public:
  virtual ~ClipFrames() = default;
  // Fills `rgba` (the plan's size, 4 bytes a pixel) with the next frame;
  // false once the clip has no more.
  virtual bool next(std::span<std::uint8_t> rgba) = 0;
  // Why the frames ended: nothing at the clip's end, else the problem in a
  // user's words.
  virtual Check finish() = 0;
};

Outcome<std::unique_ptr<ClipFrames>> openClipFrames(const std::filesystem::path& clip,
                                                    const ClipFacts& facts, const ClipPlan& plan);

// The sound the player's WAV holds.
struct PcmFormat {
  int sampleRate = 0;
  int channels = 0;
};

// The plan's stretch of the clip's sound as little-endian 16-bit samples in
// `format`, interleaved.
Outcome<Bytes> clipSamples(const std::filesystem::path& clip, const ClipSoundTrack& sound,
                           const ClipPlan& plan, PcmFormat format);

}  // namespace tamrivo::tool
