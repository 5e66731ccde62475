#pragma once
// A clip's frames as the rewrite takes any animation's: ffmpeg decodes them,
// turns them upright, scales them to the plan's size and resamples them to
// its rate, and pipes each picture as raw RGBA. Each pass over the frames is
// a new ffmpeg run; no frame is written to a file.
#include <filesystem>
#include <optional>
#include <vector>

#include "tools/clip/child_process.h"
#include "tools/clip/clip_plan.h"
#include "tools/clip/clip_probe.h"
#include "tools/rewrite/canvas_pictures.h"

namespace tamrivo::tool {

// The arguments after "ffmpeg" that pipe the plan's frames of `clip`.
std::vector<std::string> frameArguments(const std::filesystem::path& clip, const ClipPlan& plan);

// How many frames a clip may fall short of its plan, from the rounding of
// its length, before it counts as cut.
inline constexpr std::size_t framesShortOfPlan = 2;

class ClipReader : public CanvasReader {
 public:
  ClipReader(std::filesystem::path clip, ClipFacts facts, ClipPlan plan);

  int width() const override { return plan_.size.width; }
  int height() const override { return plan_.size.height; }
  const std::vector<std::int64_t>& durations() const override { return plan_.milliseconds; }
  // A player of a clip plays it over and over, as the player plays any.
  std::optional<int> loopCount() const override { return 0; }
  bool next(CanvasFrame& frame) override;
  const Check& problem() const override { return problem_; }
  const std::vector<std::string>& warnings() const override { return warnings_; }
  void restart() override;

 private:
  // The end of ffmpeg's frames after `shown_`: fine when within the plan's
  // rounding, else the problem.
  void ended();

  std::filesystem::path clip_;
  ClipFacts facts_;
  ClipPlan plan_;
  std::optional<ChildProcess> ffmpeg_;
  std::vector<std::uint8_t> canvas_;
  std::size_t shown_ = 0;
  std::size_t decoded_ = 0;  // of those shown, the ones ffmpeg gave; the rest hold the last
  Check problem_;
  std::vector<std::string> warnings_;
};

// Why ffmpeg could not decode the clip's video, for people.
Problem decodeProblem(const ClipFacts& facts, const Problem& complaint);

}  // namespace tamrivo::tool
