// tamrivo-rewrite-bench: the GIF rewrite for the player measured in one run
// against its peers: fidelity and colours against ImageMagick's browser
// model and its own quantiser, at every hundredth of the loop; size against
// the originals and against the rewrite with one image per frame; LZW
// against giflib's encoder, speed against ImageMagick, the peak memory of
// the tool's pack, and how the work grows with the screen. One line per GIF,
// then totals and a PASS or FAIL per target. `tamrivo-rewrite-bench scaling`
// measures the growth alone.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "input_set.h"
#include "lzw_compare.h"
#include "rewrite_scaling.h"
#include "support/picture_oracles.h"
#include "support/temp_dir.h"
#include "timing.h"
#include "tools/rewrite/player_rewrite.h"

namespace {

namespace fs = std::filesystem;
using namespace tamrivo::bench;
using namespace tamrivo::testing;
using tamrivo::tool::PlayerRewrite;

constexpr int rounds = 3;
// In bytes: 20 << 20 is 20,971,520, and a file of exactly that size is still measured.
constexpr std::uintmax_t largestInput = 20 << 20;
// Text rather than a number because it is passed as an argument to the timeout command.
const std::string imageMagickSecondsLimit = "20";

constexpr double sizeTarget = 1.25;
// The most pixels of the screen, in hundredths, that any moment may show
// otherwise than the picture the player settles on in that frame.
constexpr double tornShareLimit = 0.01;
// Our LZW bytes divided by giflib's, so 1.0 means no larger in total.
constexpr double lzwTarget = 1.0;
// ImageMagick's time divided by ours: here the larger figure is the better one, unlike the size
// and LZW targets.
constexpr double speedTarget = 10;
// The canvases the pack may add when the frames quadruple.
constexpr double canvasGrowthLimit = 1.0;
constexpr int bigWidth = 1280;
constexpr int bigHeight = 720;

// How one viewer's frames compare with the browser's, sampled at the end of each browser frame.
// The same type holds our player's result and ImageMagick's, so that faithful() can set one
// against the other.
struct Fidelity {
  int exactFrames = 0;
  double meanPsnr = 0;  // a frame the viewer does not reach counts as 0 dB
  bool sameLoopTime = true;
};

// The player's pictures at every hundredth of the loop, against the
// browser's (or, with quantised colours, against what the player settles on
// in each frame): the worst moment, and the share of time with any pixel
// wrong.
struct Moments {
  std::size_t worstPixels = 0;
  double wrongShare = 0;
};

// Everything measured on one GIF. measure() fills it, printFile() prints it as a line and
// printTotals() sums it, so the verdicts torn() and faithful() are derived here and agree in both
// places.
struct FileFigures {
  std::string name;
  int width = 0;
  int height = 0;
  int frames = 0;
  int colours = 0;
  bool exactColours = true;
  // True when the rewrite returned no bytes; the original file is then what the player shows, and
  // playerBytes and unsplitBytes are both its size.
  bool kept = false;
  Fidelity ours;
  Moments moments;
  std::optional<Fidelity> imageMagick;  // only measured when the colours are quantised
  std::uintmax_t originalBytes = 0;
  std::uintmax_t playerBytes = 0;
  std::uintmax_t unsplitBytes = 0;  // the rewrite with one image per frame

  // Judged by the worst single moment, not by an average over time. On a 320x200 screen the limit
  // is 640 pixels: 640 wrong at once still passes, 641 is torn.
  bool torn() const {
    return static_cast<double>(moments.worstPixels) >
           tornShareLimit * static_cast<double>(width) * height;
  }
  LzwSizes lzw;
  double oursSeconds = 0;
  double imageMagickSeconds = 0;

  // The rule depends on the colours. With exact colours each frame must match the browser's to the
  // pixel; with quantised ones that is out of reach, so the mean PSNR must be at least what
  // ImageMagick gets on the same GIF.
  bool faithful() const {
    // A still picture looks the same however long it is timed.
    if (frames > 1 && !ours.sameLoopTime) return false;
    // An absent ImageMagick figure counts as unfaithful, so a quantised file has to be given one
    // before this is called.
    return exactColours ? ours.exactFrames == frames
                        : imageMagick && ours.meanPsnr >= imageMagick->meanPsnr;
  }
};

// Both viewers loop: a shorter pass is shown again while the browser's lasts.
Timeline repeatedToLast(const Timeline& timeline, int hundredths) {
  Timeline repeated{timeline.width, timeline.height, {}};
  // Whole passes are added until the length is reached: a loop of 30 hundredths asked to last 100
  // is shown four times and lasts 120. A loop of zero length would never get there, hence the
  // second condition, which leaves the result without frames.
  for (int shown = 0; shown < hundredths && loopHundredths(timeline) > 0;) {
    for (const TimedPicture& frame : timeline.frames) repeated.frames.push_back(frame);
    shown += loopHundredths(timeline);
  }
  return repeated;
}

// Compares picture by picture at the browser's frame ends, so `shown` may split a frame into
// several images without being penalised for the steps between. `browser` must have at least one
// frame, since the mean divides by their number.
Fidelity fidelity(const Timeline& shown, const Timeline& browser) {
  Fidelity result;
  // Taken from the timeline as given, before any repetition, which would hide the difference.
  result.sameLoopTime = loopHundredths(shown) == loopHundredths(browser);
  const std::vector<RgbPicture> pictures =
      loopHundredths(shown) < loopHundredths(browser)
          ? picturesAtFrameEnds(repeatedToLast(shown, loopHundredths(browser)), browser)
          : picturesAtFrameEnds(shown, browser);
  double psnrSum = 0;
  for (std::size_t f = 0; f < pictures.size(); ++f) {
    result.exactFrames += differingPixels(pictures[f], browser.frames[f].pixels) == 0;
    psnrSum += psnr(pictures[f], browser.frames[f].pixels);
  }
  // Divides by the browser's frames, not by the pictures found: if 8 of 10 frames are reached at
  // 40 dB each, the mean is 32, not 40.
  result.meanPsnr = psnrSum / static_cast<double>(browser.frames.size());
  return result;
}

// Complements fidelity(), which looks only at frame ends, by sampling the time between them too,
// where a picture may be half updated.
Moments moments(const Timeline& shown, const Timeline& browser, bool exactColours) {
  // Quantised colours differ from the browser's nearly everywhere, which would drown the tearing
  // looked for here; against the settled pictures only the unfinished updates remain.
  const std::vector<std::size_t> wrong =
      differencesEveryHundredth(shown, exactColours ? browser : settledPictures(shown, browser));
  Moments result;
  std::size_t wrongHundredths = 0;
  for (const std::size_t pixels : wrong) {
    result.worstPixels = std::max(result.worstPixels, pixels);
    // Counts moments, not pixels: one wrong pixel weighs as much as a thousand. With 5 such
    // moments in a loop of 200 hundredths, wrongShare is 0.025.
    wrongHundredths += pixels > 0;
  }
  result.wrongShare =
      wrong.empty() ? 0 : static_cast<double>(wrongHundredths) / static_cast<double>(wrong.size());
  return result;
}

// The minimum rather than the mean, since other work on the machine can only add time. The work
// runs `rounds` times, so it must be repeatable; whatever it assigns outside is left from the last
// run.
template <typename Work>
double bestSeconds(Work&& work) {
  double best = secondsFor(work);
  for (int round = 1; round < rounds; ++round) best = std::min(best, secondsFor(work));
  return best;
}

// The quantisation a user would otherwise reach for: coalesced, flattened
// on white, one 256-colour map for every frame. Killed at the limit:
// ImageMagick can hang on the gentler SIGTERM.
std::vector<std::string> imageMagickQuantise(const fs::path& in, const fs::path& out) {
  std::vector<std::string> command = {"timeout", "-s", "KILL", imageMagickSecondsLimit, "convert"};
  command.push_back(in.string());
  // The order matters, as convert applies operations from left to right: full frames first, then
  // the white ground, then the colours. +dither turns error diffusion off.
  for (const char* option : {"-coalesce", "-background", "white", "-alpha", "remove", "+dither",
                             "-colors", "256", "+map"}) {
    command.push_back(option);
  }
  command.push_back(out.string());
  return command;
}

// Best of `rounds` runs; none when a run fails or is cut off.
std::optional<double> bestChildSeconds(const std::vector<std::string>& command) {
  double best = 0;
  for (int round = 0; round < rounds; ++round) {
    const ChildRun run = runChild(command);
    if (run.exitCode != 0) return std::nullopt;
    // The first round sets the value, as the initial 0 would win against any real time.
    best = round == 0 ? run.seconds : std::min(best, run.seconds);
  }
  return best;
}

// Returns the empty result so that a caller can print the reason and leave in one statement. A
// skipped GIF enters no total, and so neither passes nor fails a target.
std::optional<FileFigures> skipped(const InputGif& input, const std::string& why) {
  std::printf("%-36s skipped: %s\n", input.name.c_str(), why.c_str());
  return std::nullopt;
}

// Takes one GIF through both programs and compares what comes out. The tests that can skip a file
// come first, and the browser's timeline is built before the rewrite, as every later comparison is
// made against it.
std::optional<FileFigures> measure(const InputGif& input, const fs::path& work) {
  FileFigures figures;
  figures.name = input.name;
  figures.originalBytes = fs::file_size(input.path);
  if (figures.originalBytes > largestInput) return skipped(input, "over 20 MB");
  // Each timed ImageMagick run writes this file; the last one is read back below when the colours
  // are quantised, so no extra run is needed.
  const fs::path quantised = work / "imagemagick.gif";
  const std::optional<double> imageMagickSeconds =
      bestChildSeconds(imageMagickQuantise(input.path, quantised));
  if (!imageMagickSeconds) return skipped(input, "ImageMagick fails or takes over 20 s");
  figures.imageMagickSeconds = *imageMagickSeconds;
  const Timeline browser = browserTimeline(input.path);
  if (browser.frames.empty()) return skipped(input, "ImageMagick cannot coalesce it");

  const Bytes original = readAll(input.path);
  PlayerRewrite rewrite;
  // Only the rewrite in memory is timed: the file was read before. ImageMagick's time covers a
  // whole process with its reading and writing.
  figures.oursSeconds =
      bestSeconds([&] { rewrite = tamrivo::tool::rewriteForPlayer(original, {}); });
  if (rewrite.fit.problem) return skipped(input, "not shown: " + rewrite.fit.problem->text);
  // A reference to one of two locals, so neither may be changed or moved from while it is in use
  // below.
  const Bytes& playerGif = rewrite.gif.empty() ? original : rewrite.gif;

  figures.width = browser.width;
  figures.height = browser.height;
  figures.frames = static_cast<int>(browser.frames.size());
  figures.colours = rewrite.colours;
  figures.exactColours = rewrite.exactColours;
  figures.kept = rewrite.gif.empty();
  const Timeline shown = playerTimeline(playerGif);
  figures.ours = fidelity(shown, browser);
  figures.moments = moments(shown, browser, figures.exactColours);
  // Skipped for exact colours, where faithful() doesn't look at it.
  if (!figures.exactColours) figures.imageMagick = fidelity(browserTimeline(quantised), browser);
  figures.playerBytes = playerGif.size();
  // A second, untimed rewrite, only for its size. A kept original has no split form, so both sizes
  // are equal and it counts as not larger.
  figures.unsplitBytes =
      figures.kept ? playerGif.size()
                   : tamrivo::tool::rewriteForPlayer(original, {.split = false}).gif.size();
  figures.lzw = compareLzw(playerGif);
  return figures;
}

// Gives 0 for an empty denominator instead of infinity or NaN, which keeps the printed figures
// readable. With no GIFs measured the speed ratio is therefore 0 and misses its target.
double ratio(double a, double b) { return b > 0 ? a / b : 0; }

void printFile(const FileFigures& f) {
  // Stays empty for exact colours, so that its %s in the line below prints nothing.
  char psnrs[64] = "";
  if (f.imageMagick) {
    std::snprintf(psnrs, sizeof psnrs, " psnr ours %.2f im %.2f", f.ours.meanPsnr,
                  f.imageMagick->meanPsnr);
  }
  const std::string colours =
      f.kept ? "kept" : std::to_string(f.colours) + (f.exactColours ? " col" : " col quantised");
  std::printf(
      "%-36s %4dx%-4d %3d fr %-17s exact %3d/%-3d%s%s worst %6zu px (%.2f%%) wrong %5.1f%% of "
      "time size %8ju -> %8ju %5.2f unsplit %8ju%s lzw %.4f%s ms ours %7.1f im %7.1f x%.1f%s%s\n",
      f.name.c_str(), f.width, f.height, f.frames, colours.c_str(), f.ours.exactFrames, f.frames,
      f.frames == 1 || f.ours.sameLoopTime ? "" : " (loop time differs)", psnrs,
      f.moments.worstPixels,
      100.0 * static_cast<double>(f.moments.worstPixels) /
          (static_cast<double>(f.width) * f.height),
      100.0 * f.moments.wrongShare, f.originalBytes, f.playerBytes,
      ratio(static_cast<double>(f.playerBytes), static_cast<double>(f.originalBytes)),
      f.unsplitBytes, f.playerBytes > f.unsplitBytes ? " LARGER" : "",
      ratio(static_cast<double>(f.lzw.ours), static_cast<double>(f.lzw.giflib)),
      f.lzw.read ? "" : " (giflib cannot read it)", f.oursSeconds * 1e3, f.imageMagickSeconds * 1e3,
      ratio(f.imageMagickSeconds, f.oursSeconds), f.faithful() ? "" : " UNFAITHFUL",
      f.torn() ? " TORN" : "");
  // Each GIF takes many runs; without this, output sent to a pipe or file would appear only in
  // large blocks.
  std::fflush(stdout);
}

// Hands the verdict back so that a caller can print it and combine it in one expression.
bool target(bool pass, const char* name, const std::string& figures) {
  std::printf("%s %s: %s\n", pass ? "PASS" : "FAIL", name, figures.c_str());
  return pass;
}

// Text past 255 characters is cut off, not overrun. The values go through C varargs, so a
// std::string has to be passed as its c_str().
std::string format(const char* pattern, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

// Sums the figures first and then judges each target on the sums. False when any target fails, and
// also when no GIF was measured.
bool printTotals(const std::vector<FileFigures>& files) {
  int exactFrames = 0;
  int exactColourFrames = 0;
  int quantisedFiles = 0;
  int quantisedAtLeastImageMagick = 0;
  int faithfulFiles = 0;
  double originalBytes = 0;
  double playerBytes = 0;
  double unsplitBytes = 0;
  int untornFiles = 0;
  int notLargerFiles = 0;
  std::size_t worstPixels = 0;
  std::string worstFile;
  double oursLzw = 0;
  double giflibLzw = 0;
  double oursSeconds = 0;
  double imageMagickSeconds = 0;
  // A start above any real ratio, so that the first file replaces it; it is printed only as a
  // figure and decides nothing.
  double slowestRatio = 1e9;
  for (const FileFigures& f : files) {
    // Frame counts come from exact GIFs alone, and quantised ones are counted by file, so the two
    // halves of the fidelity line don't overlap.
    if (f.exactColours) {
      exactFrames += f.ours.exactFrames;
      exactColourFrames += f.frames;
    } else {
      ++quantisedFiles;
      quantisedAtLeastImageMagick += f.faithful();
    }
    faithfulFiles += f.faithful();
    originalBytes += static_cast<double>(f.originalBytes);
    playerBytes += static_cast<double>(f.playerBytes);
    unsplitBytes += static_cast<double>(f.unsplitBytes);
    untornFiles += !f.torn();
    notLargerFiles += f.playerBytes <= f.unsplitBytes;
    // With >= rather than >, a file is named even when every GIF has 0 wrong pixels; among equals
    // the last one is named.
    if (f.moments.worstPixels >= worstPixels) {
      worstPixels = f.moments.worstPixels;
      worstFile = f.name;
    }
    oursLzw += static_cast<double>(f.lzw.ours);
    giflibLzw += static_cast<double>(f.lzw.giflib);
    oursSeconds += f.oursSeconds;
    imageMagickSeconds += f.imageMagickSeconds;
    slowestRatio = std::min(slowestRatio, ratio(f.imageMagickSeconds, f.oursSeconds));
  }
  // Ratios of sums, in which large files weigh more: 100 -> 200 and 900 -> 900 bytes give 1100 /
  // 1000 = 1.1, where the mean of the two ratios would be 1.5.
  const double sizeRatio = ratio(playerBytes, originalBytes);
  const double lzwRatio = ratio(oursLzw, giflibLzw);
  const double speedRatio = ratio(imageMagickSeconds, oursSeconds);
  const bool allRead =
      std::all_of(files.begin(), files.end(), [](const FileFigures& f) { return f.lzw.read; });
  std::printf("totals: %zu GIFs\n", files.size());
  bool pass =
      target(!files.empty() && faithfulFiles == static_cast<int>(files.size()), "fidelity",
             format("%d/%d frames exact in GIFs of at most 256 colours; mean PSNR at least "
                    "ImageMagick's in %d/%d quantised GIFs",
                    exactFrames, exactColourFrames, quantisedAtLeastImageMagick, quantisedFiles));
  // &= evaluates its right side whatever `pass` holds, so each target is still printed after an
  // earlier failure; && would stop at the first.
  pass &= target(
      untornFiles == static_cast<int>(files.size()), "every moment",
      format("%d/%zu GIFs within %.0f%% of the screen at every hundredth; worst %zu "
             "pixels in %s",
             untornFiles, files.size(), 100 * tornShareLimit, worstPixels, worstFile.c_str()));
  pass &= target(sizeRatio <= sizeTarget, "size",
                 format("%.0f -> %.0f bytes, %.3f (target <= %.2f)", originalBytes, playerBytes,
                        sizeRatio, sizeTarget));
  pass &= target(notLargerFiles == static_cast<int>(files.size()), "splitting",
                 format("%d/%zu GIFs no larger than with one image per frame; %.0f bytes split, "
                        "%.0f unsplit",
                        notLargerFiles, files.size(), playerBytes, unsplitBytes));
  pass &= target(allRead && lzwRatio <= lzwTarget, "lzw",
                 format("ours %.0f giflib %.0f bytes, %.5f (target <= %.2f)%s", oursLzw, giflibLzw,
                        lzwRatio, lzwTarget, allRead ? "" : "; giflib missed some"));
  pass &= target(speedRatio >= speedTarget, "speed",
                 format("ours %.3f s ImageMagick %.3f s, IM/ours %.1f (target >= %.0f; "
                        "smallest per GIF %.1f)",
                        oursSeconds, imageMagickSeconds, speedRatio, speedTarget, slowestRatio));
  return pass;
}

// The sizes and peak of one pack run, all in bytes.
struct PackMemory {
  int frames = 0;
  double inputBytes = 0;
  double outputBytes = 0;
  double peakBytes = 0;
  double canvases() const {
    // What is left of the peak once input and output are taken off, in canvases of 4 bytes a
    // pixel, 3,686,400 bytes each. A 10 MB input, an 11 MB output and a peak of 28.4 MB leave 7.4
    // MB, about 2 canvases.
    return (peakBytes - inputBytes - outputBytes) / (4.0 * bigWidth * bigHeight);
  }
};

// Makes an animation, packs it with the real tool as a child process and reads the peak of that
// process alone, free of the bench's own memory. None, with the reason printed, when either step
// fails.
std::optional<PackMemory> packMemory(const fs::path& work, int frames) {
  const fs::path gif = makeBigAnimation(work, bigWidth, bigHeight, frames);
  if (gif.empty()) {
    std::printf("memory: ffmpeg could not make the %d-frame animation\n", frames);
    return std::nullopt;
  }
  const fs::path exe = work / ("big-" + std::to_string(frames) + ".exe");
  const std::optional<long> peak =
      peakKibibytes({TAMRIVO_TOOL, "pack", gif.string(), "-o", exe.string()}, work / "peak.txt");
  if (!peak) {
    std::printf("memory: tamrivo pack failed on %s\n", gif.c_str());
    return std::nullopt;
  }
  // The peak arrives in KiB and is turned into bytes to match the file sizes.
  PackMemory memory{frames, static_cast<double>(fs::file_size(gif)),
                    static_cast<double>(fs::file_size(exe)), *peak * 1024.0};
  std::printf(
      "memory: pack of %dx%d, %3d frames: input %.1f MB output %.1f MB peak %.1f MB: "
      "input + output + %.2f canvases\n",
      bigWidth, bigHeight, frames, memory.inputBytes / 1e6, memory.outputBytes / 1e6,
      memory.peakBytes / 1e6, memory.canvases());
  std::fflush(stdout);
  return memory;
}

// Packs the same screen with 50 and with 200 frames. If the pack held all its decoded frames, the
// second would need some 150 canvases more; a growth under one shows that its memory doesn't
// follow the frame count.
bool printMemory(const fs::path& work) {
  const std::optional<PackMemory> few = packMemory(work, 50);
  const std::optional<PackMemory> many = packMemory(work, 200);
  // A failed measurement fails the target, so it can't pass for a good result.
  if (!few || !many) return target(false, "memory", "not measured");
  const double growth = many->canvases() - few->canvases();
  return target(growth < canvasGrowthLimit, "memory",
                format("peak = input + output + %.0f canvases of %dx%d; %.2f at 50 frames, %.2f "
                       "at 200 (target: grows by under %.0f)",
                       std::ceil(std::max(few->canvases(), many->canvases())), bigWidth, bigHeight,
                       few->canvases(), many->canvases(), canvasGrowthLimit));
}

}  // namespace

int main(int argc, char** argv) {
  // Handled before the search for commands, since the scaling figures need none of them.
  if (argc == 2 && std::string(argv[1]) == "scaling") return printRewriteScaling() ? 0 : 1;
  for (const char* command :
       {"convert", "identify", "gifsicle", "ffmpeg", "timeout", "/usr/bin/time"}) {
    if (!haveCommand(command)) {
      std::printf("%s is missing\n", command);
      return 1;
    }
  }
  // Holds the generated GIFs and the intermediate files; the inputs refer to theirs by path, so it
  // has to outlive the loop over them.
  const TempDir work;
  std::vector<InputGif> inputs;
  const double makingSeconds = secondsFor([&] { inputs = makeRealisticSet(work.path()); });
  // Noted before the corpora are appended, so that the subtraction below gives their number.
  const std::size_t made = inputs.size();
  for (InputGif& gif : corpusGifs(TAMRIVO_CORPORA_DIR)) inputs.push_back(std::move(gif));
  std::printf("%zu GIFs made in %.1f s, %zu from the corpora\n", made, makingSeconds,
              inputs.size() - made);
  std::printf(
      "per GIF: size, frames, colours; frames the player shows exactly as a browser at each "
      "frame's end; at every hundredth, the worst moment's wrong pixels and the share of time "
      "with any; bytes before -> after, and with one image per frame; our LZW bytes / "
      "giflib's; best of %d ms, ImageMagick's quantisation / our rewrite\n",
      rounds);
  std::vector<FileFigures> files;
  for (const InputGif& input : inputs) {
    if (std::optional<FileFigures> figures = measure(input, work.path())) {
      printFile(*figures);
      files.push_back(std::move(*figures));
    }
  }
  const bool pass = printTotals(files);
  const bool memory = printMemory(work.path());
  // & rather than &&, so that the scaling figures are measured and printed even when an earlier
  // part has failed. The exit status is 0 only if all three pass.
  return pass & memory & printRewriteScaling() ? 0 : 1;
}
