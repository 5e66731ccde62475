#pragma once
// A clip's frames as the rewrite takes any animation's: the system's decoder
// gives them upright at the plan's size and rate. Each pass over the frames
// decodes the clip again; no frame is written to a file.
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "tools/clip/clip_decoder.h"
#include "tools/rewrite/canvas_pictures.h"

namespace tamrivo::tool {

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
  // The end of the decoder's frames after `shown_`: fine when within the
  // plan's rounding, else the problem.
  void ended();

  std::filesystem::path clip_;
  ClipFacts facts_;
  ClipPlan plan_;
  std::unique_ptr<ClipFrames> frames_;
  std::vector<std::uint8_t> canvas_;
  std::size_t shown_ = 0;
  std::size_t decoded_ = 0;  // of those shown, the ones decoded; the rest hold the last
  Check problem_;
  std::vector<std::string> warnings_;
};

}  // namespace tamrivo::tool
