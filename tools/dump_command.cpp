/*
 * Prints the structure of a GIF and can write its frames as greyscale pictures. readGif brings the
 * bytes into a PayloadBuffer, either from a bare GIF or from the record inside a player file.
 * runDump checks them against the frame budget, parses them, prints the summary and then writes
 * the pictures. Failures travel back as a null pointer or false with the reason in `problem`,
 * which runDump turns into an error line and exit code 1.
 */
#include "tools/dump_command.h"

#include <CLI/CLI.hpp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>

#include "gif/gif_parser.h"
#include "payload/locator.h"
#include "tools/command_line.h"
#include "tools/frame_budget.h"
#include "tools/tool_files.h"

namespace tamrivo::tool {

namespace {

namespace fs = std::filesystem;

bool startsLikeAGif(std::istream& in) {
  char signature[4] = {};
  in.read(signature, sizeof signature);
  // The count is checked too, so a file shorter than four bytes is no GIF. GIF8 covers both 87a
  // and 89a.
  return in.gcount() == sizeof signature && std::memcmp(signature, "GIF8", sizeof signature) == 0;
}

std::unique_ptr<PayloadBuffer> readWholeFile(const fs::path& path, std::string& problem) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  // The buffer's size is a signed 32-bit number, so a larger file must be turned away before the
  // cast.
  if (error || size > std::numeric_limits<std::int32_t>::max()) {
    problem = error ? error.message() : "it is too large";
    return nullptr;
  }
  auto buffer = std::make_unique<PayloadBuffer>(static_cast<std::int32_t>(size));
  std::ifstream in(path, std::ios::binary);
  if (buffer->data == nullptr ||
      !in.read(reinterpret_cast<char*>(buffer->data), static_cast<std::streamsize>(size))) {
    problem = "reading it failed";
    return nullptr;
  }
  return buffer;
}

// The payload of the GIF record, found by the player's own lookup.
std::unique_ptr<PayloadBuffer> readGifRecord(const fs::path& path, std::string& problem) {
  Locator locator;
  // The length comes from the file itself, so it is compared with what the file holds before a
  // buffer of that size is made.
  const std::int32_t length = findPayload(locator, platformPath(path).c_str(), gifMarker);
  std::unique_ptr<PayloadBuffer> buffer;
  if (length <= 0) {
    problem = "it is no GIF and holds no GIF record";
  } else if (!fileHoldsPayload(locator, length)) {
    problem = "its GIF record is cut short";
  } else {
    buffer = std::make_unique<PayloadBuffer>(length);
    if (readPayload(locator, *buffer) == 0) {
      problem = "its GIF record is cut short";
      // A null pointer is how callers see failure, so a partly filled buffer must not be returned.
      buffer.reset();
    }
  }
  // The branches above set `problem` instead of returning, so that the file is closed on each
  // path.
  closeSourceFile(locator);
  return buffer;
}

// A file that starts with a GIF signature is a bare GIF; anything else is
// taken for a player file.
std::unique_ptr<PayloadBuffer> readGif(const fs::path& path, std::string& problem) {
  if (problem = whyNotAnInput(path); !problem.empty()) return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem = "it cannot be opened";
    return nullptr;
  }
  // Both readers get the path rather than this stream, so the four bytes already consumed are not
  // lost to them.
  return startsLikeAGif(in) ? readWholeFile(path, problem) : readGifRecord(path, problem);
}

void printSummary(const Animation& animation, std::ostream& out) {
  out << "screen " << animation.screenWidth << ' ' << animation.screenHeight << '\n'
      << "colors " << animation.globalColors.count << '\n'
      << "frames " << animation.frameCount << '\n';
  for (std::int32_t i = 0; i < animation.frameCount; ++i) {
    const AnimationFrame& frame = *animation.frames[i];
    // The fields are index, left, top, width, height, interlaced and delay: a full 160 x 120 frame
    // could read "frame 0 0 0 160 120 0 8". Any nonzero interlace flag prints as 1.
    out << "frame " << i << ' ' << frame.left << ' ' << frame.top << ' ' << frame.width << ' '
        << frame.height << ' ' << (frame.interlaced != 0 ? 1 : 0) << ' ' << frame.delay << '\n';
  }
}

std::string frameFileName(std::int32_t index) {
  std::ostringstream name;
  // The width is a minimum: 7 gives frame-0007.pgm, and 10000 simply takes five digits.
  name << "frame-" << std::setw(4) << std::setfill('0') << index << ".pgm";
  return name.str();
}

// Binary PGM, the top line first; pixel values are the palette indices.
Bytes pgmOf(const IndexedBitmap& bitmap) {
  // A maximum value of 255 means one byte per pixel, so rows can be copied unchanged.
  const std::string header =
      "P5\n" + std::to_string(bitmap.width) + ' ' + std::to_string(bitmap.height) + "\n255\n";
  Bytes pgm(header.begin(), header.end());
  for (std::int32_t y = 0; y < bitmap.height; ++y) {
    // The bitmap's rows count from the bottom: with a height of 3, the first line written is row
    // 2.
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
    // A frame without pixels writes no file but keeps its number, so file names agree with the
    // indices in the summary.
    if (bitmap == nullptr) continue;
    PendingFile picture(folder / frameFileName(i));
    // The first failure ends the loop; pictures committed before it stay in the folder.
    if (!picture.write(pgmOf(*bitmap), problem) || !picture.commit(false, problem)) return false;
  }
  return true;
}

}  // namespace

int runDump(const DumpOptions& options, std::ostream& out, std::ostream& err) {
  std::string problem;
  const std::unique_ptr<PayloadBuffer> gif = readGif(options.file, problem);
  if (gif == nullptr) {
    err << "error: cannot read " << options.file.string() << ": " << problem << '\n';
    return 1;
  }
  // Checked on the raw bytes before parsing, so a GIF over the budget is refused with nothing
  // printed to `out`.
  const std::string budgetProblem =
      frameBudgetProblem(std::span(gif->data, static_cast<std::size_t>(gif->size)));
  if (!budgetProblem.empty()) {
    err << "error: " << budgetProblem << '\n';
    return 1;
  }
  Animation animation{};
  parseGif(animation, *gif);
  printSummary(animation, out);
  // The result is kept rather than acted on at once, because the frames must be released on
  // failure too. They cannot be released earlier, as writeFrames reads their bitmaps. The summary
  // is already out by then, even if writing fails.
  const bool written =
      options.framesDir.empty() || writeFrames(animation, options.framesDir, problem);
  releaseFrames(animation);
  if (!written) {
    err << "error: " << problem << '\n';
    return 1;
  }
  return 0;
}

void addDumpCommand(CLI::App& app, int& exitCode) {
  // The callback shares ownership, since parsing fills in the options and runs it only after this
  // function has returned. exitCode is a reference and must outlive the parsing.
  auto options = std::make_shared<DumpOptions>();
  CLI::App* dump = app.add_subcommand(
      "dump", "Show the screen, colours and frames of a GIF or of a player's GIF record");
  addPathOption(*dump, "FILE", options->file, "A GIF, or a player file with a GIF record")
      ->required();
  addPathOption(*dump, "--frames", options->framesDir,
                "Also write every frame that has pixels as DIR/frame-NNNN.pgm")
      ->type_name("DIR");
  dump->callback([options, &exitCode] { exitCode = runDump(*options, std::cout, std::cerr); });
}

}  // namespace tamrivo::tool
