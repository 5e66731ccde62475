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

// Binary PGM, the top line first; pixel values are the palette indices. The
// rows are written from the bitmap where they lie: a picture of a gigabyte
// is never copied whole.
std::vector<ByteSource> pgmOf(const IndexedBitmap& bitmap) {
  const std::string header =
      "P5\n" + std::to_string(bitmap.width) + ' ' + std::to_string(bitmap.height) + "\n255\n";
  std::vector<ByteSource> pieces = {ByteSource::holding(Bytes(header.begin(), header.end()))};
  const auto width = static_cast<std::size_t>(bitmap.width);
  for (std::int32_t y = 0; y < bitmap.height; ++y) {
    pieces.emplace_back(std::span(rowAddress(bitmap, 0, bitmap.height - 1 - y), width));
  }
  return pieces;
}

// Each picture is written whole or not at all; a problem when one cannot be.
Check writeFrames(const Animation& animation, const fs::path& folder) {
  std::error_code ignored;  // a folder that cannot be made shows in the first write
  fs::create_directories(folder, ignored);
  for (std::int32_t i = 0; i < animation.frameCount; ++i) {
    Rect place{};
    const IndexedBitmap* bitmap = frameRect(*animation.frames[i], place);
    if (bitmap == nullptr) continue;
    PendingFile picture(folder / frameFileName(i));
    Check problem = picture.write(pgmOf(*bitmap));
    if (!problem) problem = picture.commit(false);
    if (problem) return problem;
  }
  return std::nullopt;
}

}  // namespace

int runDump(const DumpOptions& options, const Console& console) {
  const Outcome<std::unique_ptr<PayloadBuffer>> read = readGif(options.file);
  if (!read) return refuse(console, read.problem());
  PayloadBuffer& gif = **read;
  if (const Check problem =
          frameBudgetProblem(std::span(gif.data, static_cast<std::size_t>(gif.size)))) {
    return refuse(console, *problem);
  }
  Animation animation{};
  const GifParseResult parsed = parseGif(animation, gif);
  printSummary(animation, console.out);
  if (const Check reading = readingProblem(parsed)) console.warning(reading->text);
  const Check written =
      options.framesDir.empty() ? std::nullopt : writeFrames(animation, options.framesDir);
  releaseFrames(animation);
  if (written) return refuse(console, *written);
  return exitSuccess;
}

}  // namespace tamrivo::tool
