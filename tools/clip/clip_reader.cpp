/*
 * Delivers a clip's pictures one at a time from a running ffmpeg. The first next() starts the
 * program; each call then reads exactly one canvas of RGBA bytes and pairs it with the planned
 * time, until the planned number has been shown. If the pictures run out early, ended() either
 * accepts the gap, and the remaining frames hold the last picture, or sets the problem. restart()
 * drops the process and both counts, so the next call starts a new run.
 */
#include "tools/clip/clip_reader.h"

#include <utility>

#include "tools/clip/ffmpeg_command.h"

namespace tamrivo::tool {

namespace {

std::string decimal(double seconds) { return std::to_string(seconds); }

}  // namespace

std::vector<std::string> frameArguments(const std::filesystem::path& clip, const ClipPlan& plan) {
  const std::string filters =
      "fps=" + std::to_string(plan.rate.numerator) + "/" + std::to_string(plan.rate.denominator) +
      ",scale=" + std::to_string(plan.size.width) + ":" + std::to_string(plan.size.height);
  // -ss and -t stand before -i, so they apply to the input and time starts at the cut. ffmpeg
  // turns the picture upright before these filters, so scale takes the plan's upright size.
  // "0:v:0" is the first video stream, and -frames:v stops at the planned count.
  return {"-ss",       decimal(plan.from),
          "-t",        decimal(plan.seconds),
          "-i",        clipInput(clip),
          "-map",      "0:v:0",
          "-vf",       filters,
          "-frames:v", std::to_string(plan.milliseconds.size()),
          "-f",        "rawvideo",
          "-pix_fmt",  "rgba",
          "pipe:1"};
}

Problem decodeProblem(const ClipFacts& facts, const Problem& complaint) {
  const std::string codec = codecName(facts.videoCodec);
  // Goes by ffmpeg's own wording; any other complaint gets the general message below with its
  // text.
  const bool noDecoder = complaint.text.find("Decoder (codec") != std::string::npos ||
                         complaint.text.find("decoder not found") != std::string::npos;
  if (noDecoder)
    return Problem{"this clip's video is " + codec + ", which this computer cannot decode"};
  return Problem{"ffmpeg cannot decode the clip's " + codec + " video: " + complaint.text};
}

// canvas_ is sized from plan_, the member, because the parameter has been moved from by then. This
// relies on plan_ being declared before canvas_.
ClipReader::ClipReader(std::filesystem::path clip, ClipFacts facts, ClipPlan plan)
    : clip_(std::move(clip)),
      facts_(std::move(facts)),
      plan_(std::move(plan)),
      canvas_(static_cast<std::size_t>(plan_.size.width) * plan_.size.height * 4) {}

bool ClipReader::next(CanvasFrame& frame) {
  if (problem_ || shown_ == plan_.milliseconds.size()) {
    ffmpeg_.reset();
    return false;
  }
  // Once ended() has reset ffmpeg_, a count above zero still shows that this pass had its run, so
  // held frames do not start another.
  const bool started = decoded_ > 0 || ffmpeg_;
  if (!started) {
    Outcome<ChildProcess> ffmpeg = startFfmpeg(FfmpegProgram::ffmpeg, frameArguments(clip_, plan_));
    if (!ffmpeg) {
      problem_ = ffmpeg.problem();
      return false;
    }
    ffmpeg_.emplace(std::move(*ffmpeg));
  }
  // Stays empty for a held frame, as its picture is the one before.
  ScreenRect changed{0, 0, 0, 0};
  if (ffmpeg_) {
    // Less than a full canvas means that ffmpeg's output has ended.
    if (ffmpeg_->read(canvas_) == canvas_.size()) {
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
  const Check complaint = ffmpeg_->finish();
  ffmpeg_.reset();
  if (decoded_ == 0) {
    problem_ = decodeProblem(facts_, complaint.value_or(Problem{"no picture came out"}));
    return;
  }
  const std::size_t planned = plan_.milliseconds.size();
  // This cannot wrap, as next() stops before decoded_ could pass the plan. Of 100 planned frames,
  // 98 are accepted and 97 are not.
  if (planned - decoded_ > framesShortOfPlan) {
    problem_ = Problem{"the clip stops after " + std::to_string(decoded_) + " of its " +
                       std::to_string(planned) + " frames: the file is cut or damaged" +
                       (complaint ? " (" + complaint->text + ")" : "")};
  }
}

// problem_ is kept, so a reader that has failed goes on returning false.
void ClipReader::restart() {
  ffmpeg_.reset();
  shown_ = 0;
  decoded_ = 0;
}

}  // namespace tamrivo::tool
