#include "tools/cli/dump_command.h"

#include <filesystem>
#include <iomanip>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>

#include "gif/gif_format.h"
#include "gif/gif_parser.h"
#include "tools/gif/frame_budget.h"
#include "tools/gif/gif_blocks.h"
#include "tools/gif/gif_summary.h"
#include "tools/player_file/player_lookup.h"
#include "tools/player_file/tool_files.h"

namespace tamrivo::tool {

namespace {

namespace fs = std::filesystem;

// The GIF of a bare GIF file, or of a player's GIF record as the player's
// lookup finds it (as info finds them), read into the block the parser
// takes: one copy of it in memory. Null with `problem` when there is none.
std::unique_ptr<PayloadBuffer> readGif(const fs::path& path, std::string& problem) {
  std::optional<ByteSource> source = openInput(path, problem);
  if (!source) return nullptr;
  if (!startsAsGif(source->read(0, signatureLength))) {
    source = foundPayload(path, gifKind, problem);
    if (!source) {
      problem = "cannot read " + path.string() + ": it is no GIF and " + problem;
      return nullptr;
    }
  }
  if (source->size() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    problem = "cannot read " + path.string() + ": its GIF is too large";
    return nullptr;
  }
  const auto size = static_cast<std::int32_t>(source->size());
  auto gif = std::make_unique<PayloadBuffer>(size);
  if (size > 0 && gif->data == nullptr) {
    problem = "cannot read " + path.string() + ": no memory for its GIF";
    return nullptr;
  }
  const std::span<std::uint8_t> into(gif->data, static_cast<std::size_t>(size));
  if (source->readInto(0, into) != into.size()) {
    problem = "cannot read " + path.string() + ": it ends before its GIF does";
    return nullptr;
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

// Binary PGM, the top line first; pixel values are the palette indices.
Bytes pgmOf(const IndexedBitmap& bitmap) {
  const std::string header =
      "P5\n" + std::to_string(bitmap.width) + ' ' + std::to_string(bitmap.height) + "\n255\n";
  Bytes pgm(header.begin(), header.end());
  for (std::int32_t y = 0; y < bitmap.height; ++y) {
    const std::uint8_t* row = rowAddress(bitmap, 0, bitmap.height - 1 - y);
    pgm.insert(pgm.end(), row, row + bitmap.width);
  }
  return pgm;
}

// Each picture is written whole or not at all; false with `problem` when one
// cannot be.
bool writeFrames(const Animation& animation, const fs::path& folder, std::string& problem) {
  std::error_code ignored;  // a folder that cannot be made shows in the first write
  fs::create_directories(folder, ignored);
  for (std::int32_t i = 0; i < animation.frameCount; ++i) {
    Rect place{};
    const IndexedBitmap* bitmap = frameRect(*animation.frames[i], place);
    if (bitmap == nullptr) continue;
    PendingFile picture(folder / frameFileName(i));
    if (!picture.write(pgmOf(*bitmap), problem) || !picture.commit(false, problem)) return false;
  }
  return true;
}

}  // namespace

int runDump(const DumpOptions& options, const Console& console) {
  std::string problem;
  const std::unique_ptr<PayloadBuffer> gif = readGif(options.file, problem);
  if (gif == nullptr) {
    console.error(problem);
    return exitRefused;
  }
  const std::string budgetProblem =
      frameBudgetProblem(std::span(gif->data, static_cast<std::size_t>(gif->size)));
  if (!budgetProblem.empty()) {
    console.error(budgetProblem);
    return exitRefused;
  }
  Animation animation{};
  const GifParseResult parsed = parseGif(animation, *gif);
  printSummary(animation, console.out);
  if (const std::string reading = readingProblem(parsed); !reading.empty()) {
    console.warning(reading);
  }
  const bool written =
      options.framesDir.empty() || writeFrames(animation, options.framesDir, problem);
  releaseFrames(animation);
  if (!written) {
    console.error(problem);
    return exitRefused;
  }
  return exitSuccess;
}

}  // namespace tamrivo::tool
