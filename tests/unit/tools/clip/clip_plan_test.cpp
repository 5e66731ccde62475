// What pack makes of a clip before a frame is decoded: ffprobe's output read
// into the clip's facts, the plan of size, rate, cut and frame times, the
// memory refusal and what it offers instead, and the WAV around the samples.
#include "tools/clip/clip_plan.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/limits.h"
#include "support/fit_offers.h"
#include "support/problem_text.h"
#include "tools/clip/clip_probe.h"
#include "tools/clip/clip_sound.h"
#include "tools/rewrite/canvas_pictures.h"
#include "tools/sound/wave_file.h"

namespace tamrivo::tool {
namespace {

// ffprobe's default output for a phone's portrait clip: turned by its
// display matrix, with a stereo AAC sound.
constexpr const char* phoneClip =
    "[STREAM]\ncodec_name=h264\ncodec_type=video\nwidth=1920\nheight=1080\n"
    "r_frame_rate=30/1\navg_frame_rate=30/1\nduration=4.000000\n"
    "[SIDE_DATA]\nrotation=-90\n[/SIDE_DATA]\n[/STREAM]\n"
    "[STREAM]\ncodec_name=aac\ncodec_type=audio\nsample_rate=48000\nchannels=2\n"
    "r_frame_rate=0/0\navg_frame_rate=0/0\nduration=4.010000\n[/STREAM]\n"
    "[FORMAT]\nformat_long_name=QuickTime / MOV\nduration=4.010000\n[/FORMAT]\n";

// The rotation of -90 is brought into the range of a full turn, 270, and a quarter turn swaps the
// sides: 1920x1080 is shown as 1080x1920.
TEST(ClipProbe, ReadsTheVideoTheTurnAndTheSound) {
  const Outcome<ClipFacts> facts = readProbe(phoneClip);
  ASSERT_TRUE(facts) << facts.problem().text;
  EXPECT_EQ(facts->container, "QuickTime / MOV");
  EXPECT_EQ(codecName(facts->videoCodec), "H.264");
  EXPECT_EQ(facts->rotation, 270);
  EXPECT_EQ(facts->shownWidth(), 1080);
  EXPECT_EQ(facts->shownHeight(), 1920);
  EXPECT_DOUBLE_EQ(facts->seconds, 4.0);  // the video's own length, not the container's
  ASSERT_TRUE(facts->sound);
  EXPECT_EQ(facts->sound->sampleRate, 48000);
  EXPECT_EQ(facts->sound->channels, 2);
}

// An MP4 and a MOV come from one demuxer; the major brand tells them apart.
TEST(ClipProbe, NamesTheContainerAsTheUserKnowsIt) {
  // The same video for each case, so that only the format section can change the name.
  const std::string video =
      "[STREAM]\ncodec_name=h264\ncodec_type=video\nwidth=64\nheight=48\n"
      "r_frame_rate=30/1\navg_frame_rate=30/1\nduration=1.0\n[/STREAM]\n";
  // Brands are four characters, filled up with blanks, hence the spaces after M4V and qt. A brand
  // counts only with the QuickTime demuxer: the Matroska row carries isom and keeps its name.
  const struct {
    std::string format;
    std::string container;
  } cases[] = {
      {"format_long_name=QuickTime / MOV\nTAG:major_brand=isom", "MP4"},
      {"format_long_name=QuickTime / MOV\nTAG:major_brand=mp42", "MP4"},
      {"format_long_name=QuickTime / MOV\nTAG:major_brand=M4V ", "M4V"},
      {"format_long_name=QuickTime / MOV\nTAG:major_brand=qt  ", "QuickTime / MOV"},
      {"format_long_name=QuickTime / MOV", "QuickTime / MOV"},
      {"format_long_name=Matroska / WebM\nTAG:major_brand=isom", "Matroska / WebM"},
  };
  for (const auto& c : cases) {
    const Outcome<ClipFacts> facts = readProbe(video + "[FORMAT]\n" + c.format + "\n[/FORMAT]\n");
    ASSERT_TRUE(facts) << c.format;
    EXPECT_EQ(facts->container, c.container) << c.format;
  }
}

// Where no ffprobe names the container (Media Foundation does not), its
// first bytes do, in the same names.
TEST(ClipProbe, NamesTheContainerByItsFirstBytesAsFfprobeWould) {
  // Heads with zero bytes are built with an explicit length, as a plain literal would end at the
  // first zero. "ftyp" stands in a literal of its own because its f is a hex digit and would be
  // read into the escape before it.
  const struct {
    std::string head;
    std::string container;
  } cases[] = {
      {std::string("\0\0\0\x18", 4) + "ftypisom", "MP4"},
      {std::string("\0\0\0\x1C", 4) + "ftypmp42", "MP4"},
      {std::string("\0\0\0\x14", 4) + "ftypM4V ", "M4V"},
      {std::string("\0\0\0\x14", 4) + "ftypqt  ", "QuickTime / MOV"},
      {"\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\xF7\x81", "Matroska / WebM"},
      {std::string("RIFF\x10\0\0\0AVI ", 12), "AVI (Audio Video Interleaved)"},
      {std::string("RIFF\x10\0\0\0WAVE", 12), ""},
      {"RIFF", ""},                                 // a file cut after its first bytes
      {std::string("\0\0\0\x18", 4) + "ftyp", ""},  // cut before its brand
  };
  for (const auto& c : cases) {
    // A view into the row's own string, which outlives the call; nothing is copied.
    const std::span<const std::uint8_t> head(reinterpret_cast<const std::uint8_t*>(c.head.data()),
                                             c.head.size());
    // The message leaves out the first four bytes, which are unprintable in most MP4 rows. A row
    // needs at least four bytes, or substr throws; "RIFF" has just enough and gives an empty
    // message.
    EXPECT_EQ(containerOf(head), c.container) << c.head.substr(4);
  }
}

// One ffprobe output and the exact refusal it must bring.
struct ProbeCase {
  const char* name;
  std::string output;
  std::string problem;  // empty: read
};

class ProbeOutputs : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeOutputs, ReadOrRefused) {
  // problemText gives an empty string for a success, so one comparison serves both accepted and
  // refused rows.
  EXPECT_EQ(problemText(readProbe(GetParam().output)), GetParam().problem);
}

// The stream gives no length of its own, so whether the clip can be used rests on the format
// section that each row appends.
const std::string silentVideo =
    "[STREAM]\ncodec_name=vp9\ncodec_type=video\nwidth=64\nheight=48\n"
    "r_frame_rate=30/1\navg_frame_rate=30/1\nduration=N/A\n[/STREAM]\n";

// The row with Windows line ends also lacks an average rate and a format section: the base rate
// and the stream's own duration are enough. In the row without a size, the refusal names the
// codec; the row without a rate has no codec name and is refused all the same.
INSTANTIATE_TEST_SUITE_P(
    Clips, ProbeOutputs,
    ::testing::Values(
        ProbeCase{"LengthFromTheContainer",
                  silentVideo + "[FORMAT]\nformat_long_name=Matroska / WebM\nduration=1.0\n"
                                "[/FORMAT]\n",
                  ""},
        ProbeCase{"NoLengthAnywhere", silentVideo + "[FORMAT]\nduration=N/A\n[/FORMAT]\n",
                  "the clip lasts no time: there is nothing to show"},
        ProbeCase{"SoundOnly",
                  "[STREAM]\ncodec_name=aac\ncodec_type=audio\nsample_rate=44100\n"
                  "channels=2\n[/STREAM]\n[FORMAT]\nduration=3.0\n[/FORMAT]\n",
                  "the clip has no video track"},
        ProbeCase{"NoSize",
                  "[STREAM]\ncodec_name=av1\ncodec_type=video\nwidth=0\nheight=0\n"
                  "r_frame_rate=25/1\n[/STREAM]\n[FORMAT]\nduration=1.0\n[/FORMAT]\n",
                  "the clip's AV1 video has no picture size"},
        ProbeCase{"NoRate",
                  "[STREAM]\ncodec_type=video\nwidth=8\nheight=8\nr_frame_rate=0/0\n"
                  "avg_frame_rate=0/0\nduration=1.0\n[/STREAM]\n",
                  "the clip's video has no frame rate"},
        ProbeCase{"WindowsLineEnds",
                  "[STREAM]\r\ncodec_type=video\r\nwidth=8\r\nheight=8\r\nr_frame_rate=25/1\r\n"
                  "duration=1.0\r\n[/STREAM]\r\n",
                  ""},
        ProbeCase{"Empty", "", "the clip has no video track"}),
    [](const ::testing::TestParamInfo<ProbeCase>& row) { return std::string(row.param.name); });

// 90000/1 is a count of clock ticks and no believable frame rate. The average is kept as the
// fraction 30000/1001 and not rounded to 29.97, so frame times can be worked out from it exactly.
TEST(ClipProbe, TakesTheAverageRateWhereTheBaseRateIsATimeBase) {
  const Outcome<ClipFacts> facts = readProbe(
      "[STREAM]\ncodec_type=video\nwidth=8\nheight=8\nr_frame_rate=90000/1\n"
      "avg_frame_rate=30000/1001\nduration=1.0\n[/STREAM]\n");
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->rate().numerator, 30000);
  EXPECT_EQ(facts->rate().denominator, 1001);
}

// Facts built by hand, so that planning is tested without ffprobe. Both rates get the same value,
// so it makes no difference which one the plan takes; turn and sound keep their defaults.
ClipFacts clipOf(int width, int height, Rate rate, double seconds) {
  ClipFacts facts;
  facts.width = width;
  facts.height = height;
  facts.frameRate = rate;
  facts.averageRate = rate;
  facts.seconds = seconds;
  return facts;
}

// `size` is the picture, `box` the largest size allowed and `fitted` the result expected.
struct FitCase {
  const char* name;
  PictureSize size;
  PictureSize box;
  PictureSize fitted;
};

class Fits : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fits, KeepTheAspectAndNeverEnlarge) {
  const PictureSize size = fitted(GetParam().size, GetParam().box);
  EXPECT_EQ(size.width, GetParam().fitted.width);
  EXPECT_EQ(size.height, GetParam().fitted.height);
}

// The tighter side sets the scale. For the wide row that is 640/1280 = 1/2 and not 480/720, giving
// 640x360; for the tall row 480/1920 = 1/4, giving 270x480. The line would shrink to a height of
// 0.16 and is held at 1, since a picture needs at least one row.
INSTANTIATE_TEST_SUITE_P(Sizes, Fits,
                         ::testing::Values(FitCase{"Wide", {1280, 720}, {640, 480}, {640, 360}},
                                           FitCase{"Tall", {1080, 1920}, {640, 480}, {270, 480}},
                                           FitCase{"Small", {320, 240}, {640, 480}, {320, 240}},
                                           FitCase{"Line", {4000, 1}, {640, 480}, {640, 1}}),
                         [](const ::testing::TestParamInfo<FitCase>& row) {
                           return std::string(row.param.name);
                         });

// With no choices given, the upright 1080x1920 is fitted to 270x480 and 30 fps is lowered to 25,
// so 2 s make 50 frames of 40 ms.
TEST(ClipPlan, TakesTheClipsRateUpTo25AndShowsItUpright) {
  ClipFacts phone = clipOf(1920, 1080, {30, 1}, 2);
  phone.rotation = 90;
  const Outcome<ClipPlan> plan = planClip(phone, {});
  ASSERT_TRUE(plan) << plan.problem().text;
  EXPECT_EQ(plan->size.width, 270);
  EXPECT_EQ(plan->size.height, 480);
  EXPECT_EQ(plan->rate.numerator, 25);
  EXPECT_EQ(plan->milliseconds, std::vector<std::int64_t>(50, 40));

  // 24000/1001 is about 23.98 fps, under the limit, so it is kept as a fraction. Ten seconds hold
  // 239.76 frames, and the part of a frame at the end counts as a whole one: 240.
  const Outcome<ClipPlan> film = planClip(clipOf(64, 48, {24000, 1001}, 10), {});
  ASSERT_TRUE(film);
  EXPECT_EQ(film->rate.numerator, 24000);
  EXPECT_EQ(film->milliseconds.size(), 240u);
}

// Every frame the player's GIF shows ends within 5 ms of the clip's own
// frame end, over the whole clip, for rates whose frames are no whole
// number of hundredths.
TEST(ClipPlan, FrameEndsStayWithTheClipOverItsWholeLength) {
  for (const Rate rate : {Rate{15, 1}, Rate{24000, 1001}, Rate{7, 1}, Rate{30000, 1001}}) {
    ClipChoices choices;
    // 30000/1001 is above the default and would be lowered to it, where each frame is a whole
    // number of hundredths and nothing is rounded. At 12 fps a frame lasts 83.3 ms, which does
    // need rounding.
    if (rate.value() > defaultFramesPerSecond) choices.framesPerSecond = 12;
    const Outcome<ClipPlan> plan = planClip(clipOf(64, 48, rate, 120), choices);
    ASSERT_TRUE(plan);
    // Carries the rounding from one frame to the next, so a single object must see the clip's
    // frames in order, from the first.
    FrameTiming timing(0);
    std::int64_t hundredths = 0;
    for (std::size_t i = 0; i < plan->milliseconds.size(); ++i) {
      hundredths += timing.next(plan->milliseconds[i]);
      const double clipEnd = (i + 1) * 1000.0 / plan->rate.value();
      // Half a hundredth of a second, 5 ms, is the closest that whole hundredths can promise. The
      // tiny addition absorbs floating-point error at exactly half.
      ASSERT_LE(std::abs(hundredths * 10 - clipEnd), 5.0 + 1e-9)
          << "frame " << i << " at " << rate.value();
    }
  }
  const Outcome<ClipPlan> fifteen = planClip(clipOf(64, 48, {15, 1}, 1), {});
  // A new object, since the one in the loop holds the state of another clip.
  FrameTiming timing(0);
  std::vector<int> delays;
  for (std::int64_t milliseconds : fifteen->milliseconds)
    delays.push_back(timing.next(milliseconds));
  // Frames at 15 fps end at 66.7, 133.3 and 200 ms, rounded to 7, 13 and 20 hundredths; the
  // differences are 7, 6 and 7.
  EXPECT_EQ(std::vector<int>(delays.begin(), delays.begin() + 3), (std::vector<int>{7, 6, 7}));
}

// A length past the end is shortened and not refused: from 2 s, a clip of 5 s has 3 s left, which
// is 30 frames at 10 fps.
TEST(ClipPlan, CutsWithFromAndLength) {
  ClipChoices choices;
  choices.from = 2;
  choices.length = 10;  // past the end: to the end
  const Outcome<ClipPlan> plan = planClip(clipOf(64, 48, {10, 1}, 5), choices);
  ASSERT_TRUE(plan);
  EXPECT_DOUBLE_EQ(plan->seconds, 3);
  EXPECT_EQ(plan->milliseconds.size(), 30u);

  // Starting exactly at the end leaves no frame to show, so it is refused like a start beyond it.
  choices.from = 5;
  EXPECT_EQ(problemText(planClip(clipOf(64, 48, {10, 1}, 5), choices)),
            "--from 5 s starts past the clip's end at 5 s");
}

// A refusal says by how much the clip is past the player's memory, and each
// choice it offers does fit, without wasting much of what the player holds.
TEST(ClipPlan, RefusesWhatThePlayerCannotHoldAndOffersWhatFits) {
  // Fitted to 640x360, a frame takes 230,400 bytes, one for each pixel, and 600 s at 25 fps make
  // 15,000 frames: 3,456,000,000 bytes.
  const ClipFacts longClip = clipOf(1280, 720, {25, 1}, 600);
  const std::string problem = problemText(planClip(longClip, {}));
  EXPECT_NE(problem.find("the clip's 15,000 frames of 640x360 would need 3,456,000,000 bytes of "
                         "the player's memory, 2,382,258,176 more than the 1,073,741,824 it has"),
            std::string::npos)
      << problem;
  // The offers are read out of the message itself, so what gets tried is what the user is told.
  const testing::FitOffers offers = testing::fitOffersIn(problem);
  // value_or turns a missing offer into a zero that fails here, before the optionals are
  // dereferenced below.
  ASSERT_GT(offers.length.value_or(0), 0) << problem;
  ASSERT_GT(offers.framesPerSecond.value_or(0), 0) << problem;
  ASSERT_GT(offers.fit.value_or(PictureSize{}).width, 0) << problem;

  // Each offer is tried alone, as it must be enough without the others. Memory for 25 fps lasts
  // about 186.4 s (1,073,741,824 / 5,760,000), so one second more must be refused: the offer is
  // close to the limit.
  ClipChoices shorter;
  shorter.length = offers.length;
  EXPECT_TRUE(planClip(longClip, shorter));
  shorter.length = *offers.length + 1;
  EXPECT_FALSE(planClip(longClip, shorter));

  // 600 s at 7 fps need 967,680,000 bytes and fit; at 8 fps they need 1,105,920,000 and do not.
  ClipChoices slower;
  slower.framesPerSecond = offers.framesPerSecond;
  EXPECT_TRUE(planClip(longClip, slower));
  slower.framesPerSecond = *offers.framesPerSecond + 1;
  EXPECT_FALSE(planClip(longClip, slower));

  // No step to the next larger size is tried here. The plan must instead fill over nine tenths of
  // the memory, so that a needlessly small size is caught.
  ClipChoices smaller;
  smaller.fit = *offers.fit;
  const Outcome<ClipPlan> fitted = planClip(longClip, smaller);
  ASSERT_TRUE(fitted);
  // Dividing before multiplying keeps the intermediate value below the limit itself, so it cannot
  // overflow.
  EXPECT_GT(fitted->playerBytes, maxFramePixelBytes / 10 * 9);
}

// 75,000 frames of 256 bytes take only 19,200,000 bytes, so the count is the obstacle and a
// smaller picture would not help. 65,536 / 25 gives 2621.4 s and 65,536 / 3,000 gives 21 fps, both
// rounded down so that they fit.
TEST(ClipPlan, RefusesMoreFramesThanThePlayerCountsWithoutOfferingASize) {
  const std::string problem = problemText(planClip(clipOf(16, 16, {25, 1}, 3000), {}));
  EXPECT_NE(problem.find("the clip would make 75,000 frames of 16x16, more than the player's "
                         "65,536; --length 2621.4 s or --fps 21 would fit"),
            std::string::npos)
      << problem;
}

TEST(ClipSound, TheWavAroundTheSamplesIsOneThePlayerPlays) {
  // A stereo frame of 16 bits takes 4 bytes: 403 bytes are 100 whole frames and 3 bytes over,
  // hence the 400 expected below.
  const Bytes samples(4 * 100 + 3, 0x11);  // stereo: a last frame cut short is left out
  const Bytes wave = pcmWave({22050, 2}, samples);
  // The WAV has to pass both the check for problems and the reader, whose fields are compared
  // next.
  ASSERT_FALSE(waveProblem(wave));
  const Outcome<WaveSound> sound = readWave(wave);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->format.sampleRate, 22050u);
  EXPECT_EQ(sound->format.channels, 2);
  EXPECT_EQ(sound->format.bitsPerSample, 16);
  EXPECT_EQ(sound->dataBytes, 400u);
  // A rate or channel count above the player's is brought down to its highest, while a lower one
  // is kept: 8,000 Hz mono is not raised.
  EXPECT_EQ(pcmFormatFor({"opus", 48000, 6}).sampleRate, highestSampleRate);
  EXPECT_EQ(pcmFormatFor({"opus", 48000, 6}).channels, 2);
  EXPECT_EQ(pcmFormatFor({"aac", 8000, 1}).sampleRate, 8000);
}

// A tone of its own on each channel, so that a channel taken from the wrong
// place, a rate read the wrong way or a mix that is not an average shows.
double tone(int channel, double seconds) {
  // Channel 0 sounds at 220 Hz, channel 1 at 330 Hz and so on. The height of 8,000 is far within
  // 16 bits, so no sample is clipped.
  return 8000 * std::sin(2 * M_PI * (220 + 110 * channel) * seconds);
}

// Samples are interleaved by frame, 16 bits each with the low byte first, as PCM in a WAV is laid
// out.
Bytes tones(PcmFormat format, double seconds) {
  Bytes samples;
  const auto frames = static_cast<int>(seconds * format.sampleRate);
  for (int frame = 0; frame < frames; ++frame) {
    for (int channel = 0; channel < format.channels; ++channel) {
      const auto value = static_cast<std::int16_t>(
          std::lround(tone(channel, static_cast<double>(frame) / format.sampleRate)));
      samples.push_back(static_cast<std::uint8_t>(value & 0xFF));
      // The shift comes before the mask. A value of -2 is 0xFFFE and is stored as FE FF.
      samples.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
    }
  }
  return samples;
}

struct ResampleCase {
  const char* name;
  PcmFormat from;
  PcmFormat to;
};

class ClipSoundResampling : public ::testing::TestWithParam<ResampleCase> {};

// Resamples half a second of tones and compares each output sample with the tone worked out for
// its own moment, so no stored reference is needed.
TEST_P(ClipSoundResampling, KeepsEachChannelsToneAtTheNewRate) {
  const ResampleCase& c = GetParam();
  const Bytes out = resampledPcm(tones(c.from, 0.5), c.from, c.to);
  // Bytes to samples to frames: two bytes a sample, one sample for each channel.
  const std::size_t frames = out.size() / 2 / static_cast<std::size_t>(c.to.channels);
  // One frame of slack, since the count need not be whole: half a second at 11,025 Hz is 5,512.5
  // frames.
  EXPECT_NEAR(static_cast<double>(frames), 0.5 * c.to.sampleRate, 1);
  double worst = 0;
  // The last frame is not compared: it may fall after the last source frame, where there is no
  // later neighbour to work from.
  for (std::size_t frame = 0; frame + 1 < frames; ++frame) {
    const double seconds = static_cast<double>(frame) / c.to.sampleRate;
    for (int channel = 0; channel < c.to.channels; ++channel) {
      double expected = 0;
      // With several channels out, each must carry the source channel of the same number, so six
      // channels cut to two keep the first two. With one channel out, the source channels are
      // averaged.
      if (c.to.channels > 1) {
        expected = tone(channel, seconds);
      } else {
        for (int each = 0; each < c.from.channels; ++each) expected += tone(each, seconds);
        expected /= c.from.channels;
      }
      // The byte offset of a sample: frame 10, channel 1 in stereo is (10 x 2 + 1) x 2 = 42.
      const std::size_t at =
          (frame * static_cast<std::size_t>(c.to.channels) + static_cast<std::size_t>(channel)) * 2;
      // The bytes are joined as an int, and the cast brings back the sign: FE FF is 65,534 and
      // becomes -2.
      const auto got = static_cast<std::int16_t>(out[at] | out[at + 1] << 8);
      worst = std::max(worst, std::abs(got - expected));
    }
  }
  // Between neighbours a 550 Hz tone at 48 kHz bends by under 1%.
  EXPECT_LT(worst, 80) << c.name;
}

// The rows cover equal rates, a lower rate, fewer channels with and without a change of rate, and
// a higher rate.
INSTANTIATE_TEST_SUITE_P(Formats, ClipSoundResampling,
                         ::testing::Values(ResampleCase{"Same", {22050, 1}, {22050, 1}},
                                           ResampleCase{"OpusToCd", {48000, 2}, {44100, 2}},
                                           ResampleCase{"SurroundToStereo", {48000, 6}, {44100, 2}},
                                           ResampleCase{"StereoToMono", {32000, 2}, {32000, 1}},
                                           ResampleCase{"Up", {8000, 1}, {11025, 1}}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tamrivo::tool
