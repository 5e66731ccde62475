#include "input_set.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "support/picture_oracles.h"

namespace tamrivo::bench {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

std::string point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

std::string disk(const std::string& colour, int x, int y, int radius) {
  return " -fill '" + colour + "' -draw 'circle " + point(x, y) + " " + point(x + radius, y) + "'";
}

std::string box(const std::string& colour, int left, int top, int right, int bottom) {
  return " -fill '" + colour + "' -draw 'rectangle " + point(left, top) + " " +
         point(right, bottom) + "'";
}

// One map for all frames: ImageMagick reducing each frame's colours as it
// writes them takes it tens of seconds on a busy machine.
const std::string transparencyOptimised = " -layers OptimizeTransparency +map ";

// A red disk, a blue box and a green disk moving over white.
std::string movingShapes(const fs::path& out) {
  std::string command = "convert";
  for (int i = 0; i < 40; ++i) {
    command += " \\( -size 320x240 xc:white" + disk("red", 20 + i * 7, 60, 16) +
               box("blue", 200, 20 + i * 4, 240, 50 + i * 4) +
               disk("green", i * 7 % 300, 20 + i * 5 % 200, 10) + " \\)";
  }
  return command + " -set delay 8 -loop 0" + transparencyOptimised + quoted(out);
}

// A build log that grows one line at a time under a blinking cursor.
std::string terminalRecording(const fs::path& out) {
  const std::vector<std::string> log = {"$ cmake --build build -j2",
                                        "[1/24] Building CXX object gif_reader.o",
                                        "[2/24] Building CXX object canvas.o",
                                        "[3/24] Building CXX object census.o",
                                        "[4/24] Building CXX object mapper.o",
                                        "[5/24] Building CXX object quantizer.o",
                                        "[6/24] Building CXX object rects.o",
                                        "[7/24] Building CXX object rewrite.o",
                                        "[8/24] Linking CXX static library",
                                        "[9/24] Building CXX object main.o",
                                        "[10/24] Linking CXX executable",
                                        "[24/24] Linking CXX executable bench",
                                        "$ ./bench",
                                        "ok"};
  const int lineHeight = 16;
  const auto frame = [&](int lines, bool cursor) {
    std::string drawn = " \\( -size 320x240 xc:'#101010' -fill '#33ff33'";
    for (int i = 0; i < lines; ++i) {
      drawn += " -annotate +6+" + std::to_string(lineHeight * (i + 1)) + " '" + log[i] + "'";
    }
    const int top = lineHeight * lines + 4;
    return drawn + (cursor ? box("#33ff33", 6, top, 13, top + 12) : "") + " \\)";
  };
  std::string command = "convert -font DejaVu-Sans-Mono -pointsize 13";
  for (int lines = 1; lines <= static_cast<int>(log.size()); ++lines) {
    command += frame(lines, true) + frame(lines, false);
  }
  for (int blink = 0; blink < 2; ++blink) command += frame(14, true) + frame(14, false);
  return command + " -set delay 20 -loop 0" + transparencyOptimised + quoted(out);
}

// A screen recording of a terminal full of text where spinners turn,
// cursors blink, a progress bar grows and a clock ticks, all over the
// screen: a few scattered pixels change each frame. Coalesced frames,
// transparency-optimised as screen recorders write them.
std::string spottedTerminal(const fs::path& out, int width, int height, int spots) {
  const fs::path base = fs::path(out).replace_extension(".base.png");
  std::string command = "convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                        " xc:'#101418' -font DejaVu-Sans-Mono -pointsize 12 -fill '#c0c8d0'";
  for (int line = 0; line * 15 + 15 < height; ++line) {
    command += " -annotate +4+" + std::to_string(line * 15 + 12) + " '" + std::string("worker ") +
               std::to_string(line) +
               ": fetching layer sha256:3f1e9c0a77b2 done; extracting 418 files to /var/lib'";
  }
  command += " " + quoted(base) + " && convert -font DejaVu-Sans-Mono -pointsize 12";
  constexpr int frames = 24;
  for (int frame = 0; frame < frames; ++frame) {
    command += " \\( " + quoted(base);
    for (int spot = 0; spot < spots; ++spot) {
      // Spots on a grid spread over the screen, each in a 14x14 cell.
      const int x = 20 + (spot * 211) % (width - 40);
      const int y = 10 + (spot * 97) % (height - 30);
      command += box("#101418", x, y, x + 13, y + 13);
      switch (spot % 3) {
        case 0: {  // a spinner: a line turning by an eighth each frame
          const double angle = std::numbers::pi * (frame + spot) / 4;
          const int dx = static_cast<int>(std::lround(6 * std::cos(angle)));
          const int dy = static_cast<int>(std::lround(6 * std::sin(angle)));
          command += " -stroke '#40ff80' -draw 'line " + point(x + 6 - dx, y + 6 - dy) + " " +
                     point(x + 6 + dx, y + 6 + dy) + "' -stroke none";
          break;
        }
        case 1:  // a cursor blinking every other frame
          if ((frame + spot) % 4 < 2) command += box("#e0e0e0", x + 3, y + 1, x + 9, y + 12);
          break;
        default:  // a counter
          command += " -fill '#ffd060' -annotate +" + std::to_string(x) + "+" +
                     std::to_string(y + 11) + " '" + std::to_string((frame + spot) % 10) + "'";
      }
    }
    command +=
        box("#3060ff", 4, height - 10, 4 + (width - 8) * frame / frames, height - 4) + " \\)";
  }
  return command + " -set delay 5 -loop 0" + transparencyOptimised + quoted(out);
}

// A yellow disk orbiting over a gradient, written by ImageMagick in full
// frames on one map and optimised by gifsicle.
std::string gifsicleOrbit(const fs::path& out) {
  const fs::path full = fs::path(out).replace_extension(".full.gif");
  std::string command = "convert -size 320x240";
  for (int i = 0; i < 30; ++i) {
    const double angle = 2 * std::numbers::pi * i / 30;
    command += " \\( gradient:'#204080-#a0d0ff'" +
               disk("yellow", 160 + static_cast<int>(100 * std::cos(angle)),
                    120 + static_cast<int>(80 * std::sin(angle)), 14) +
               " \\)";
  }
  return command + " -set delay 6 -loop 0 +map " + quoted(full) + " && gifsicle -O3 " +
         quoted(full) + " -o " + quoted(out);
}

// Sources limited on the input side: palettegen waits for the end.
std::string ffmpegSource(const std::string& source, double seconds) {
  char duration[32];
  std::snprintf(duration, sizeof duration, "%g", seconds);
  return "ffmpeg -nostdin -v error -f lavfi -t " + std::string(duration) + " -i " + source;
}

std::string ffmpegGif(const std::string& source, double seconds, const std::string& filter,
                      const fs::path& out) {
  return ffmpegSource(source, seconds) + " -vf '" + filter + "' -y " + quoted(out);
}

const std::string onePalette = "split[a][b];[a]palettegen[p];[b][p]paletteuse";
// A local colour table per frame: more than 256 colours over the animation.
const std::string palettePerFrame =
    "split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1";

}  // namespace

std::vector<InputGif> makeRealisticSet(const fs::path& folder) {
  struct FfmpegRecipe {
    std::string name;
    std::string source;
    double seconds;
    std::string filter;
  };
  const FfmpegRecipe ffmpegRecipes[] = {
      {"ff-testsrc2", "testsrc2=size=320x240:rate=15", 3, onePalette},
      {"ff-mandelbrot", "mandelbrot=size=320x240:rate=15", 3, onePalette},
      // Mould colours: in two colours ImageMagick's +map takes over 20 s on it.
      {"ff-life",
       "life=size=320x240:rate=15:ratio=0.2:mold=25:life_color=#ffff00:death_color=#000020:"
       "mold_color=#ff2000",
       3, onePalette},
      {"ff-testsrc2-local", "testsrc2=size=320x240:rate=15", 2, palettePerFrame},
      {"ff-mandelbrot-local", "mandelbrot=size=320x240:rate=15", 3, palettePerFrame},
  };
  std::vector<std::pair<std::string, std::string>> commands;  // name, command
  const auto out = [&](const std::string& name) { return folder / (name + ".gif"); };
  commands.emplace_back("im-shapes", movingShapes(out("im-shapes")));
  commands.emplace_back("im-terminal", terminalRecording(out("im-terminal")));
  commands.emplace_back("im-spotted-terminal",
                        spottedTerminal(out("im-spotted-terminal"), 480, 300, 9));
  commands.emplace_back("im-spotted-terminal-wide",
                        spottedTerminal(out("im-spotted-terminal-wide"), 800, 400, 20));
  commands.emplace_back("gifsicle-orbit", gifsicleOrbit(out("gifsicle-orbit")));
  for (const FfmpegRecipe& recipe : ffmpegRecipes) {
    commands.emplace_back(
        recipe.name, ffmpegGif(recipe.source, recipe.seconds, recipe.filter, out(recipe.name)));
  }
  std::vector<InputGif> gifs;
  std::printf("made in seconds:");
  for (const auto& [name, command] : commands) {
    const auto start = std::chrono::steady_clock::now();
    const bool made = testing::runQuietly(command) == 0 && fs::exists(out(name));
    std::printf(" %s %.1f", name.c_str(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (made)
      gifs.push_back({name, out(name)});
    else
      std::printf(" (failed: %s)", command.c_str());
  }
  std::printf("\n");
  return gifs;
}

std::vector<InputGif> corpusGifs(const fs::path& corpora) {
  std::vector<InputGif> gifs;
  if (!fs::is_directory(corpora)) return gifs;
  for (const auto& folder : fs::directory_iterator(corpora)) {
    if (!folder.is_directory()) continue;
    for (const auto& file : fs::directory_iterator(folder.path())) {
      if (file.path().extension() != ".gif") continue;
      gifs.push_back({(folder.path().filename() / file.path().filename()).string(), file.path()});
    }
  }
  std::sort(gifs.begin(), gifs.end(),
            [](const InputGif& a, const InputGif& b) { return a.name < b.name; });
  return gifs;
}

fs::path makeBigAnimation(const fs::path& folder, int width, int height, int frames) {
  const std::string source =
      "testsrc2=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=25";
  const double seconds = frames / 25.0;
  const fs::path palette = folder / ("palette-" + std::to_string(frames) + ".png");
  const fs::path out = folder / ("big-" + std::to_string(frames) + ".gif");
  // The palette first and apart: in one graph the split would hold every
  // frame in memory until palettegen has seen the last.
  const std::string input = ffmpegSource(source, seconds);
  const std::string command = input + " -vf palettegen -y " + quoted(palette) + " && " + input +
                              " -i " + quoted(palette) + " -lavfi paletteuse -y " + quoted(out);
  if (testing::runQuietly(command) != 0) return {};
  return out;
}

}  // namespace tamrivo::bench
