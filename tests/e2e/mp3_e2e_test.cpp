// MP3s of the common kinds, made here by lame, packed by the tool: the
// player carries their frames byte for byte, and Windows' own codec (the
// audio compression manager, under Wine) decodes the WAV that the player
// writes out, to as many samples as the fact chunk says and to the sound
// that ffmpeg decodes from the MP3.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "e2e/wine_session.h"
#include "support/temp_dir.h"

namespace tamrivo::e2e {
namespace {

namespace fs = std::filesystem;

struct Mp3Kind {
  const char* name;
  const char* lameOptions;
  int sampleRate;
  int channels;
  int samplesPerFrame;
};

void PrintTo(const Mp3Kind& kind, std::ostream* out) { *out << kind.name; }

const Mp3Kind kinds[] = {
    {"Cbr128Stereo", "-b 128", 44100, 2, 1152},
    {"Vbr", "-V 4", 44100, 2, 1152},
    {"Mono22kHz", "-m m --resample 22.05 -b 48", 22050, 1, 576},
    {"Mpeg2At16kHz", "--resample 16 -V 6", 16000, 2, 576},
};

std::uint32_t le32(const Bytes& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// The chunk `id` of a RIFF/WAVE file, by a walk of its own.
Bytes chunkOf(const Bytes& wave, const std::string& id) {
  for (std::size_t at = 12; at + 8 <= wave.size();) {
    const std::uint32_t size = le32(wave, at + 4);
    if (std::string(wave.begin() + static_cast<std::ptrdiff_t>(at),
                    wave.begin() + static_cast<std::ptrdiff_t>(at + 4)) == id) {
      return Bytes(wave.begin() + static_cast<std::ptrdiff_t>(at + 8),
                   wave.begin() + static_cast<std::ptrdiff_t>(at + 8 + size));
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

// 16-bit samples of the first channel.
std::vector<double> firstChannel(const Bytes& pcm, int channels) {
  std::vector<double> samples;
  for (std::size_t at = 0; at + 2 * channels <= pcm.size(); at += 2 * channels) {
    samples.push_back(static_cast<std::int16_t>(pcm[at] | pcm[at + 1] << 8));
  }
  return samples;
}

// The best normalised correlation of `a` and `b` over shifts of up to
// `reach` samples either way: decoders may start at different points.
double bestCorrelation(const std::vector<double>& a, const std::vector<double>& b, int reach) {
  double best = -1;
  for (int shift = -reach; shift <= reach; ++shift) {
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const auto j = static_cast<std::ptrdiff_t>(i) + shift;
      if (j < 0 || j >= static_cast<std::ptrdiff_t>(b.size())) continue;
      ab += a[i] * b[static_cast<std::size_t>(j)];
      aa += a[i] * a[i];
      bb += b[static_cast<std::size_t>(j)] * b[static_cast<std::size_t>(j)];
    }
    if (aa > 0 && bb > 0) best = std::max(best, ab / std::sqrt(aa * bb));
  }
  return best;
}

// Why lame and ffmpeg cannot make and read MP3s here; empty when they can.
std::string whyNoMp3Tools() {
  if (std::system("command -v lame ffmpeg ffprobe >/dev/null 2>&1") == 0) return "";
  return "lame, ffmpeg and ffprobe make and read the MP3s";
}

// Makes song.mp3 in `folder` with lame (a rising tone, 1.5 s, so that a
// shifted or garbled decode shows) and packs it with a picture into
// player.exe, with these more options.
int packAnMp3(const fs::path& folder, const std::string& lameOptions,
              const std::string& packOptions = "") {
  return runIn(folder,
               "ffmpeg -v error -f lavfi -i 'aevalsrc=0.5*sin(2*PI*(300+400*t)*t)|"
               "0.4*sin(2*PI*(500+200*t)*t):s=44100:d=1.5' source.wav && lame --quiet " +
                   lameOptions +
                   " source.wav song.mp3 && convert -size 4x4 xc:red picture.gif && '" +
                   TAMRIVO_TOOL + "' pack picture.gif --wav song.mp3 -o player.exe " + packOptions +
                   " >/dev/null");
}

// Param: the kind of MP3, or a Windows build and the kind.
template <class Param>
class PackedMp3 : public ::testing::TestWithParam<Param> {
 protected:
  const Mp3Kind& kind() const {
    if constexpr (std::is_same_v<Param, Mp3Kind>) {
      return this->GetParam();
    } else {
      return std::get<1>(this->GetParam());
    }
  }

  void SetUp() override {
    if (const std::string why = whyNoMp3Tools(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(packAnMp3(dir.path(), kind().lameOptions), 0);
    ASSERT_EQ(
        runIn(dir.path(), std::string("'") + TAMRIVO_TOOL + "' extract player.exe out >/dev/null"),
        0);
    wave = testing::readAll(dir.path() / "out" / "sound.wav");
  }

  // The MP3's sound frames as ffmpeg's demuxer finds them, one after another.
  Bytes framesByFfprobe() const {
    const Bytes mp3 = testing::readAll(dir.path() / "song.mp3");
    std::istringstream packets(
        commandOutput("ffprobe -v error -show_entries packet=pos,size -of csv=p=0 '" +
                      (dir.path() / "song.mp3").string() + "'"));
    Bytes frames;
    for (std::string line; std::getline(packets, line);) {
      // "size,pos", with blank lines and trailing commas for side data.
      std::istringstream fields(line);
      std::size_t size = 0, pos = 0;
      char comma = 0;
      if (!(fields >> size >> comma >> pos)) continue;
      frames.insert(frames.end(), mp3.begin() + static_cast<std::ptrdiff_t>(pos),
                    mp3.begin() + static_cast<std::ptrdiff_t>(pos + size));
    }
    return frames;
  }

  testing::TempDir dir;
  Bytes wave;
};

using Mp3Sound = PackedMp3<Mp3Kind>;
// Under Wine, by each build's Windows codec.
using Mp3Codec = PackedMp3<std::tuple<WindowsBuild, Mp3Kind>>;

TEST_P(Mp3Sound, ThePlayerCarriesTheFramesByteForByteAtAboutTheMp3sSize) {
  const Bytes frames = framesByFfprobe();
  ASSERT_FALSE(frames.empty());
  EXPECT_TRUE(chunkOf(wave, "data") == frames) << "the data chunk holds the MP3's frames";
  const Bytes format = chunkOf(wave, "fmt ");
  ASSERT_GE(format.size(), 16u);
  EXPECT_EQ(format[0] | format[1] << 8, 0x55) << "WAVE_FORMAT_MPEGLAYER3";
  EXPECT_EQ(format[2], kind().channels);
  EXPECT_EQ(le32(format, 4), static_cast<std::uint32_t>(kind().sampleRate));
  const Bytes fact = chunkOf(wave, "fact");
  ASSERT_EQ(fact.size(), 4u);
  EXPECT_EQ(le32(fact, 0) % static_cast<std::uint32_t>(kind().samplesPerFrame), 0u);
  const auto mp3Size = fs::file_size(dir.path() / "song.mp3");
  EXPECT_LT(wave.size(), mp3Size + 100) << "no bigger than the MP3 and a WAV header";
}

TEST_P(Mp3Codec, WindowsCodecDecodesItAsFfmpegDecodesTheMp3) {
  const WindowsBuild& windows = std::get<0>(GetParam());
  const fs::path acmDecode = windows.program("tests/windows/acm-decode.exe");
  if (const std::string why = whyCannotRun(windows, acmDecode); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string decoded = commandOutput("cd '" + dir.path().string() + "' && env -u DISPLAY " +
                                            windows.wine.string() + " '" + acmDecode.string() +
                                            "' out/sound.wav acm.pcm; /usr/lib/wine/wineserver -w");
  std::istringstream fields(decoded);
  int channels = 0, sampleRate = 0, bits = 0;
  std::uint64_t samples = 0;
  ASSERT_TRUE(fields >> channels >> sampleRate >> bits >> samples)
      << "acm-decode said: " << decoded;
  EXPECT_EQ(channels, kind().channels);
  EXPECT_EQ(sampleRate, kind().sampleRate);
  EXPECT_EQ(bits, 16);
  const std::uint64_t frame = static_cast<std::uint64_t>(kind().samplesPerFrame);
  const std::uint64_t factSamples = le32(chunkOf(wave, "fact"), 0);
  EXPECT_LE(samples, factSamples + frame);
  EXPECT_GE(samples + frame, factSamples) << "the codec's samples match the fact chunk";

  // ffmpeg's decode of every frame, its encoder-delay trim left out as the
  // codec does.
  ASSERT_EQ(runIn(dir.path(), "ffmpeg -v error -flags2 skip_manual -i song.mp3 -f s16le -ac " +
                                  std::to_string(channels) + " ffmpeg.pcm"),
            0);
  const std::vector<double> ours = firstChannel(testing::readAll(dir.path() / "acm.pcm"), channels);
  const std::vector<double> theirs =
      firstChannel(testing::readAll(dir.path() / "ffmpeg.pcm"), channels);
  EXPECT_LE(ours.size(), theirs.size() + frame);
  EXPECT_GE(ours.size() + frame, theirs.size()) << "within a frame of ffmpeg's decode";
  EXPECT_GT(bestCorrelation(ours, theirs, static_cast<int>(frame)), 0.95)
      << "the same sound as ffmpeg's decode";
}

INSTANTIATE_TEST_SUITE_P(Kinds, Mp3Sound, ::testing::ValuesIn(kinds),
                         [](const auto& test) { return std::string(test.param.name); });
INSTANTIATE_TEST_SUITE_P(Windows, Mp3Codec, eachWindowsBuildWith(::testing::ValuesIn(kinds)),
                         RowName());

using Mp3Player = OnWindows<>;

TEST_P(Mp3Player, WritesTheWaveToItsTempFileAndLeavesNothing) {
  if (const std::string why = whyCannotRun(windows(), windows().player); !why.empty()) {
    GTEST_SKIP() << why;
  }
  if (const std::string why = whyNoMp3Tools(); !why.empty()) GTEST_SKIP() << why;
  testing::TempDir dir;
  ASSERT_EQ(packAnMp3(dir.path(), "-V 2", "--stub '" + windows().player.string() + "'"), 0);
  ASSERT_EQ(
      runIn(dir.path(), std::string("'") + TAMRIVO_TOOL + "' extract player.exe out >/dev/null"),
      0);
  const fs::path temporaryWave = wineTempFolder() / "tamrivo.wav";
  fs::remove(temporaryWave);  // left by an earlier test that failed half-way
  PlayerRun run(windows(), dir.path() / "player.exe");
  const std::string window = run.waitForWindow("Quenlor Animation Player", 20s);
  ASSERT_FALSE(window.empty()) << "visible: " << run.visibleWindowNames();
  EXPECT_TRUE(testing::readAll(temporaryWave) == testing::readAll(dir.path() / "out" / "sound.wav"))
      << "the player writes the MP3-in-WAV as it is";
  run.typeKeys(window, "alt+F4");
  EXPECT_EQ(run.waitForExit(20s), 0);
  EXPECT_FALSE(fs::exists(temporaryWave));
}

INSTANTIATE_TEST_SUITE_P(Windows, Mp3Player, eachWindowsBuild(), RowName());

}  // namespace
}  // namespace tamrivo::e2e
