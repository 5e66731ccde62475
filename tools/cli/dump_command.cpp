#include "tools/cli/dump_command.h"

#include <filesystem>
#include <iomanip>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <vector>

#include "gif/gif_format.h"
#include "gif/gif_parser.h"
#include "tools/animation/animation_file.h"
#include "tools/foundation/tool_files.h"
#include "tools/gif/frame_budget.h"
#include "tools/gif/gif_blocks.h"
#include "tools/gif/gif_summary.h"
#include "tools/player_file/player_lookup.h"

namespace tamrivo::tool {

namespace {

namespace fs = std::filesystem;

// The GIF of a bare GIF file, or of a player's GIF record as the player's
// lookup finds it (as info finds them), read into the block the parser
// takes: one copy of it in memory; or why there is none.
Outcome<std::unique_ptr<PayloadBuffer>> readGif(const fs::path& path) {
  Outcome<ByteSource> source = openPlayer(path);
  if (!source) return source.problem();
  if (!startsAsGif(source->read(0, signatureLength))) {
    if (const std::string other = notAGif(source->read(0, animationNameBytes)); !other.empty()) {
      return Problem{"cannot read " + path.string() + ": " + other};
    }
    source = foundPayload(path, gifKind);
    if (!source) {
      return Problem{"cannot read " + path.string() + ": it is no GIF and " +
                     source.problem().text};
    }
  }
  if (source->size() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    return Problem{"cannot read " + path.string() + ": its GIF is too large"};
  }
  const auto size = static_cast<std::int32_t>(source->size());
  auto gif = std::make_unique<PayloadBuffer>(size);
  if (size > 0 && gif->data == nullptr) {
    return Problem{"cannot read " + path.string() + ": no memory for its GIF"};
  }
  const std::span<std::uint8_t> into(gif->data, static_cast<std::size_t>(size));
  if (source->readInto(0, into) != into.size()) {
    return Problem{"cannot read " + path.string() + ": it ends before its GIF does"};
  }
  return gif;
}

void printSummary(const Animation& animation, std::ostream& out) {
  out << "screen " << animation.screenWidth << ' ' << animation.screenHeight << '\n'
      << "colors " << animation.globalColors.count << '\n'
      << "frames " << animation.frameCount << '\n';
  for (std::int32_t i = 0; i < animation.frameCount; ++i) {
    const AnimationFrame& frame = *animation.frames[i];
    out << "frame " << i << ' ' << frame.left << ' ' << frame.top << ' ' << frame.width << ' '
        << frame.height << ' ' << (frame.interlaced != 0 ? 1 : 0) << ' ' << frame.delay << '\n';
  }
}

std::string frameFileName(std::int32_t index) {
  std::ostringstream name;
  name << "frame-" << std::setw(4) << std::setfill('0') << index << ".pgm";
  return name.str();
}

// Writes each frame's picture as the frame's lines are decoded, so that no
// frame is ever held whole: binary PGM, the top line first, pixel values the
// palette indices. Interlaced lines go straight to their places in the file,
// and lines an image's data never gives stay zeros. Each picture is written
// whole or not at all; after one that cannot be, no other is tried.
class PgmFrameWriter : public LineReceiver {
 public:
  explicit PgmFrameWriter(fs::path folder)
      : LineReceiver{startImageOf, takeLineOf}, folder_(std::move(folder)) {
    std::error_code ignored;  // a folder that cannot be made shows in the first write
    fs::create_directories(folder_, ignored);
  }

  // Ends the last picture; the first problem of all, if any.
  Check finish() {
    if (!problem_) problem_ = commitPicture();
    return problem_;
  }

 private:
  static void startImageOf(LineReceiver& self, std::int32_t frameIndex, std::int32_t width,
                           std::int32_t height) {
    static_cast<PgmFrameWriter&>(self).startPicture(frameIndex, width, height);
  }
  static void takeLineOf(LineReceiver& self, std::int32_t row, const std::uint8_t* line,
                         std::int32_t count) {
    static_cast<PgmFrameWriter&>(self).writeLine(row, line, count);
  }

  void startPicture(std::int32_t frameIndex, std::int32_t width, std::int32_t height) {
    if (!problem_) problem_ = commitPicture();
    if (problem_) return;
    const std::string header =
        "P5\n" + std::to_string(width) + ' ' + std::to_string(height) + "\n255\n";
    headerSize_ = header.size();
    width_ = width;
    pictureSize_ =
        headerSize_ + static_cast<std::uint64_t>(width) * static_cast<std::uint32_t>(height);
    picture_.emplace(folder_ / frameFileName(frameIndex));
    problem_ = picture_->open();
    if (!problem_)
      problem_ = picture_->writeAt(
          0, std::span(reinterpret_cast<const std::uint8_t*>(header.data()), header.size()));
  }

  void writeLine(std::int32_t row, const std::uint8_t* line, std::int32_t count) {
    if (problem_ || !picture_) return;
    problem_ = picture_->writeAt(headerSize_ + static_cast<std::uint64_t>(row) * width_,
                                 std::span(line, static_cast<std::size_t>(count)));
  }

  Check commitPicture() {
    if (!picture_) return std::nullopt;
    Check problem = picture_->close(pictureSize_);
    if (!problem) problem = picture_->commit(false);
    picture_.reset();
    return problem;
  }

  fs::path folder_;
  std::optional<PendingFile> picture_;  // the frame being written
  std::uint64_t headerSize_ = 0;
  std::uint64_t pictureSize_ = 0;
  std::int32_t width_ = 0;
  Check problem_;
};

}  // namespace

int runDump(const DumpOptions& options, const Console& console) {
  const Outcome<std::unique_ptr<PayloadBuffer>> read = readGif(options.file);
  if (!read) return refuse(console, read.problem());
  PayloadBuffer& gif = **read;
  if (const Check problem =
          frameBudgetProblem(std::span(gif.data, static_cast<std::size_t>(gif.size)))) {
    return refuse(console, *problem);
  }
  std::optional<PgmFrameWriter> pictures;
  if (!options.framesDir.empty()) pictures.emplace(options.framesDir);
  Animation animation{};
  const GifParseResult parsed =
      parseGif(animation, GifBytes(gif.data, static_cast<std::size_t>(gif.size)),
               pictures ? &*pictures : nullptr);
  printSummary(animation, console.out);
  if (const Check reading = readingProblem(parsed)) console.warning(reading->text);
  releaseFrames(animation);
  if (pictures) {
    if (const Check written = pictures->finish()) return refuse(console, *written);
  }
  return exitSuccess;
}

}  // namespace tamrivo::tool
