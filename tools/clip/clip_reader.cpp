/*
 * Gives one frame for each time in the plan, unless a problem stops it. The first next() of a pass
 * opens the decoder, and each call decodes into the one canvas; once the pictures run out, ended()
 * chooses between holding the last one and a problem. After false, problem() tells a failure from
 * the plain end.
 */
#include "tools/clip/clip_reader.h"

#include <utility>

namespace tamrivo::tool {

ClipReader::ClipReader(std::filesystem::path clip, ClipFacts facts, ClipPlan plan)
    : clip_(std::move(clip)),
      facts_(std::move(facts)),
      plan_(std::move(plan)),
      canvas_(static_cast<std::size_t>(plan_.size.width) * plan_.size.height * 4) {}

bool ClipReader::next(CanvasFrame& frame) {
  if (problem_ || shown_ == plan_.milliseconds.size()) {
    frames_.reset();
    return false;
  }
  // Both tests are needed: after ended() the decoder is gone but `decoded_` is above 0, so the
  // held frames do not open it again.
  if (decoded_ == 0 && !frames_) {
    Outcome<std::unique_ptr<ClipFrames>> frames = openClipFrames(clip_, facts_, plan_);
    if (!frames) {
      problem_ = frames.problem();
      return false;
    }
    frames_ = std::move(*frames);
  }
  ScreenRect changed{0, 0, 0, 0};
  if (frames_) {
    if (frames_->next(canvas_)) {
      ++decoded_;
      changed = {0, 0, width(), height()};
    } else {
      ended();
      if (problem_) return false;
    }
  }
  frame = {canvas_, changed, plan_.milliseconds[shown_]};
  ++shown_;
  return true;
}

void ClipReader::ended() {
  const Check complaint = frames_->finish();
  frames_.reset();
  if (decoded_ == 0) {
    problem_ = complaint.value_or(
        Problem{"no picture came out of the clip's " + codecName(facts_.videoCodec) + " video"});
    return;
  }
  const std::size_t planned = plan_.milliseconds.size();
  // Of 250 planned frames, 248 decoded are enough and the last is held twice; 247 make a problem.
  if (planned - decoded_ > framesShortOfPlan) {
    problem_ = Problem{"the clip stops after " + std::to_string(decoded_) + " of its " +
                       std::to_string(planned) + " frames: the file is cut or damaged" +
                       (complaint ? " (" + complaint->text + ")" : "")};
  }
}

void ClipReader::restart() {
  frames_.reset();
  shown_ = 0;
  decoded_ = 0;
}

}  // namespace tamrivo::tool
