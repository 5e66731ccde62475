// MP3 frames found by their headers, the WAV that carries them as they are,
// and the words for sounds of other kinds; all on byte-built streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/byte_strings.h"
#include "support/temp_dir.h"
#include "tools/sound/mp3_wave.h"
#include "tools/sound/mpeg_audio.h"
#include "tools/sound/sound_input.h"
#include "tools/sound/wave_file.h"

namespace tamrivo::tool {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::le16;
using testing::le32;
using testing::operator+;
using testing::prefix;

// The four header bytes of a frame.
struct Header {
  // The defaults build the bytes FF FB 90 00, a complete MPEG-1 Layer III stereo header, so a test
  // names just the fields it wants to differ.
  int versionBits = 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5, 1 reserved
  int layerBits = 1;    // 1 Layer III, 2 Layer II, 3 Layer I, 0 reserved
  // The header stores this inverted: bit 0 of the second byte is 1 when no CRC follows, which is
  // why bytes() writes 0 for true.
  bool crc = false;
  int rateIndex = 9;  // 128 kbit/s in MPEG-1 Layer III
  int sampleRateIndex = 0;
  bool padded = false;
  int mode = 0;  // 0 stereo, 3 mono
  int emphasis = 0;

  // Packs the fields without checking their ranges, so the refusal tests can build reserved
  // values. With the defaults the second byte is E0 | 3 << 3 | 1 << 1 | 1 = FB and the third is 9
  // << 4 = 90. A value wider than its field would spill into the neighbouring bits.
  Bytes bytes() const {
    return {0xFF,
            static_cast<std::uint8_t>(0xE0 | versionBits << 3 | layerBits << 1 | (crc ? 0 : 1)),
            static_cast<std::uint8_t>(rateIndex << 4 | sampleRateIndex << 2 | (padded ? 2 : 0)),
            static_cast<std::uint8_t>(mode << 6 | emphasis)};
  }
};

// A frame of `size` bytes: the header, then bytes that start no header.
Bytes frame(const Header& header, std::size_t size, std::uint8_t fill = 0x11) {
  // The size counts the header, so it must be at least 4; anything less wraps round in the
  // unsigned subtraction and asks for a huge vector.
  return header.bytes() + Bytes(size - 4, fill);
}

// MPEG-1 Layer III, 128 kbit/s, 44,100 Hz: 417 bytes, 418 padded.
const Header cbr;
// 144 * 128,000 / 44,100 is 417.96, and the fraction is dropped. The offsets the tests expect,
// such as 834 after two frames, follow from this.
constexpr std::size_t cbrSize = 417;

// Each frame is filled with its own index, so a byte comparison shows a frame that was dropped,
// repeated or moved within the run. The size is not derived from the header: a caller that passes
// another header must pass the matching size too, or the next header won't be where the walk looks
// for it.
Bytes frames(int count, const Header& header = cbr, std::size_t size = cbrSize) {
  Bytes all;
  for (int i = 0; i < count; ++i) all = all + frame(header, size, static_cast<std::uint8_t>(i));
  return all;
}

TEST(MpegHeader, ReadsEachVersionAndLayer) {
  struct Case {
    const char* name;
    Header header;
    MpegVersion version;
    int layer;
    // Zero stands for free format, which is still a readable header; its frame size is then 0 as
    // well, since none can be worked out.
    int kilobits;
    int sampleRate;
    int channels;
    // The whole frame, with its four header bytes and any padding.
    std::uint32_t frameBytes;
    int samples;
  } cases[] = {
      {"Mpeg1Layer3", cbr, MpegVersion::mpeg1, 3, 128, 44100, 2, 417, 1152},
      {"Mpeg1Layer3Padded", {.padded = true}, MpegVersion::mpeg1, 3, 128, 44100, 2, 418, 1152},
      {"Mpeg1Layer3At48kHz320",
       {.rateIndex = 14, .sampleRateIndex = 1},
       MpegVersion::mpeg1,
       3,
       320,
       48000,
       2,
       960,
       1152},
      {"Mpeg1Layer3Mono32kHz",
       {.rateIndex = 1, .sampleRateIndex = 2, .mode = 3},
       MpegVersion::mpeg1,
       3,
       32,
       32000,
       1,
       144,
       1152},
      {"Mpeg2Layer3",
       {.versionBits = 2, .rateIndex = 8},
       MpegVersion::mpeg2,
       3,
       64,
       22050,
       2,
       208,
       576},
      {"Mpeg2Layer3With16kHzCrc",
       {.versionBits = 2, .crc = true, .rateIndex = 4, .sampleRateIndex = 2},
       MpegVersion::mpeg2,
       3,
       32,
       16000,
       2,
       144,
       576},
      {"Mpeg25Layer3",
       {.versionBits = 0, .rateIndex = 4},
       MpegVersion::mpeg25,
       3,
       32,
       11025,
       2,
       208,
       576},
      {"Mpeg25Layer3At8kHzPadded",
       {.versionBits = 0, .rateIndex = 1, .sampleRateIndex = 2, .padded = true, .mode = 3},
       MpegVersion::mpeg25,
       3,
       8,
       8000,
       1,
       73,
       576},
      {"Mpeg1Layer2",
       {.layerBits = 2, .rateIndex = 10, .sampleRateIndex = 1},
       MpegVersion::mpeg1,
       2,
       192,
       48000,
       2,
       576,
       1152},
      {"Mpeg2Layer2",
       {.versionBits = 2, .layerBits = 2, .rateIndex = 8},
       MpegVersion::mpeg2,
       2,
       64,
       22050,
       2,
       417,
       1152},
      {"Mpeg1Layer1",
       {.layerBits = 3, .rateIndex = 14},
       MpegVersion::mpeg1,
       1,
       448,
       44100,
       2,
       484,
       384},
      {"Mpeg2Layer1",
       {.versionBits = 2, .layerBits = 3, .rateIndex = 14},
       MpegVersion::mpeg2,
       1,
       256,
       22050,
       2,
       556,
       384},
      {"FreeFormat", {.rateIndex = 0}, MpegVersion::mpeg1, 3, 0, 44100, 2, 0, 1152},
  };
  for (const auto& c : cases) {
    const auto header = readMpegHeader(c.header.bytes());
    // Stops the test on a refused header, because the checks below dereference it.
    ASSERT_TRUE(header) << c.name;
    EXPECT_EQ(header->version, c.version) << c.name;
    EXPECT_EQ(header->layer, c.layer) << c.name;
    EXPECT_EQ(header->crc, c.header.crc) << c.name;
    EXPECT_EQ(header->kilobitsPerSecond, c.kilobits) << c.name;
    EXPECT_EQ(header->sampleRate, c.sampleRate) << c.name;
    EXPECT_EQ(header->channels, c.channels) << c.name;
    EXPECT_EQ(header->frameBytes(), c.frameBytes) << c.name;
    EXPECT_EQ(header->samplesPerFrame(), c.samples) << c.name;
  }
}

// Each case spoils one thing in an otherwise good default header, so nothing else can explain the
// refusal. In the cut sync, DB differs from FB in one bit, the last of the eleven sync bits; the
// three-byte case is the good header without its last byte.
TEST(MpegHeader, RefusesReservedValuesAndNoSync) {
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"ReservedVersion", Header{.versionBits = 1}.bytes()},
      {"ReservedLayer", Header{.layerBits = 0}.bytes()},
      {"BadBitRate", Header{.rateIndex = 15}.bytes()},
      {"ReservedSampleRate", Header{.sampleRateIndex = 3}.bytes()},
      {"ReservedEmphasis", Header{.emphasis = 2}.bytes()},
      {"SyncCutShort", Bytes{0xFF, 0xDB, 0x90, 0x00}},
      {"ThreeBytes", Bytes{0xFF, 0xFB, 0x90}},
  };
  for (const auto& c : cases) EXPECT_FALSE(readMpegHeader(c.bytes)) << c.name;
}

// An ID3v2 tag of `size` bytes after its header, as 7-bit bytes.
Bytes id3v2(std::uint32_t size, bool footer = false) {
  // Seven bits go into each byte, the highest first, so that no size byte has its top bit set. For
  // example 600 = 4 * 128 + 88 becomes 0, 0, 4, 88.
  const Bytes sizeBytes = {
      static_cast<std::uint8_t>(size >> 21 & 0x7F), static_cast<std::uint8_t>(size >> 14 & 0x7F),
      static_cast<std::uint8_t>(size >> 7 & 0x7F), static_cast<std::uint8_t>(size & 0x7F)};
  // The tag's bytes hold what looks like frame headers, which a walk
  // that read them would take for frames.
  Bytes body = bytesOf("ID3") + Bytes{4, 0, static_cast<std::uint8_t>(footer ? 0x10 : 0)} +
               sizeBytes + frames(1, cbr, size < cbrSize ? size : cbrSize);
  // Fills the tag up to its claimed size after the decoy frame: with 600 bytes, 417 belong to the
  // decoy and 183 are zeros. For tags shorter than a frame the decoy is cut down to the tag's
  // size, so a size below 4 won't work here.
  body.resize(10 + size, 0);
  // The footer's ten bytes are not part of the size, so a tag of 300 takes 320 bytes in the file.
  // A reader that steps over the header and size alone lands on the footer instead of the first
  // frame.
  if (footer) body = body + bytesOf("3DI") + Bytes{4, 0, 0x10} + sizeBytes;
  return body;
}

// 128 bytes in all. The FF filling looks like the start of a sync at every byte, yet FF FF FF
// holds the refused bit rate index 15, so no header can be read from it.
Bytes id3v1() { return bytesOf("TAG") + Bytes(125, 0xFF); }

// An APE tag: header (when asked), items, footer; the size counts items
// and footer.
Bytes apeTag(bool withHeader) {
  const Bytes items = Bytes(40, 0xFF);
  // Header and footer share one 32-byte layout: the name, version, size, item count, flags and
  // eight zero bytes. The flags alone tell them apart.
  const auto part = [&](std::uint32_t flags) {
    return bytesOf("APETAGEX") + le32(2000) + le32(static_cast<std::uint32_t>(items.size() + 32)) +
           le32(1) + le32(flags) + Bytes(8, 0);
  };
  // The top bit says that the tag has a header, and 0x20000000 marks the part that is the header.
  // The footer carries the top bit too, since a reader coming from the end of the file meets it
  // first.
  const std::uint32_t hasHeader = withHeader ? 0x80000000 : 0;
  return (withHeader ? part(hasHeader | 0x20000000) : Bytes{}) + items + part(hasHeader);
}

// A Xing (or Info) tag after MPEG-1 stereo side information (32 bytes),
// or a VBRI tag 32 bytes after the header.
Bytes headerFrame(const std::string& tag, const Header& header = cbr) {
  Bytes bytes = frame(header, cbrSize, 0);
  // Gives 36 without a CRC and 38 with one, because the two CRC bytes push the side information
  // back. A reader that ignores the CRC looks two bytes too early.
  const std::size_t at = 4 + (header.crc ? 2 : 0) + 32;
  std::copy(tag.begin(), tag.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

// `stream` of frames of `frameSize` bytes with `junk` after each.
Bytes withJunkAfterEach(const Bytes& stream, std::size_t frameSize, const Bytes& junk) {
  Bytes junked;
  for (std::size_t at = 0; at < stream.size(); at += frameSize) {
    junked = junked +
             Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                   stream.begin() + static_cast<std::ptrdiff_t>(at + frameSize)) +
             junk;
  }
  return junked;
}

// One input file and all that readMp3 should report about it.
struct StreamCase {
  const char* name;
  Bytes file;
  Bytes sound;  // the frames that the WAV carries
  std::uint64_t frames;
  // Frames times 1,152 for MPEG-1 Layer III, or times 576 for MPEG-2: five of those give 2,880.
  std::uint64_t samples;
  // The tag's name, or empty when the first frame is ordinary sound.
  std::string headerFrame;
  // Junk bytes alone; tags, the left-out header frame and a last frame cut short do not count.
  std::uint64_t skipped;
  // The offset in the file where a last, incomplete frame begins; empty when the file ends on a
  // whole frame or a tag.
  std::optional<std::uint64_t> cutAt;
};

std::vector<StreamCase> streamCases() {
  const Header padded{.padded = true};
  // Four frames of 417, 418, 1,044 and 104 bytes: the walk has to take each step from the header
  // at hand, not from the first one. They still share a sample rate and channel count, so one WAV
  // can hold them.
  const Bytes mixed = frame(cbr, cbrSize) + frame(padded, cbrSize + 1) +
                      frame({.rateIndex = 14}, 1044) + frame({.rateIndex = 1}, 104);
  const Header mpeg2{.versionBits = 2, .rateIndex = 8, .mode = 3};
  const Header crc{.crc = true};
  // The first four bytes read as a full header, for a padded mono frame of 104 + 1 = 105 bytes, so
  // a header by itself must not count as a frame. The last FF stands directly before the FF of the
  // next real frame, so a search that skips two bytes after a false sync would miss it.
  const Bytes garbage = Bytes{0xFF, 0xFB, 0x12, 0xFF, 0x00, 0x42, 0xFF};
  return {
      {"Cbr", frames(3), frames(3), 3, 3456, "", 0, {}},
      {"VariableRatesAndPadding", mixed, mixed, 4, 4608, "", 0, {}},
      {"Mpeg2MonoHalfFrames", frames(5, mpeg2, 208), frames(5, mpeg2, 208), 5, 2880, "", 0, {}},
      {"WithCrc", frames(2, crc), frames(2, crc), 2, 2304, "", 0, {}},
      {"Id3v2AtTheStart", id3v2(600) + frames(2), frames(2), 2, 2304, "", 0, {}},
      {"Id3v2WithAFooter", id3v2(300, true) + frames(2), frames(2), 2, 2304, "", 0, {}},
      {"Id3v1AtTheEnd", frames(2) + id3v1(), frames(2), 2, 2304, "", 0, {}},
      {"ApeAtTheEnd", frames(2) + apeTag(true), frames(2), 2, 2304, "", 0, {}},
      {"ApeThenId3v1", frames(2) + apeTag(false) + id3v1(), frames(2), 2, 2304, "", 0, {}},
      {"XingFrameLeftOut", headerFrame("Xing") + frames(2), frames(2), 2, 2304, "Xing", 0, {}},
      {"InfoFrameLeftOut", headerFrame("Info") + frames(2), frames(2), 2, 2304, "Info", 0, {}},
      {"XingAfterACrc",
       headerFrame("Xing", crc) + frames(2, crc),
       frames(2, crc),
       2,
       2304,
       "Xing",
       0,
       {}},
      {"VbriFrameLeftOut", headerFrame("VBRI") + frames(2), frames(2), 2, 2304, "VBRI", 0, {}},
      // A tag in the middle of the sound is no header frame.
      {"XingTextLaterIsSound",
       frames(1) + headerFrame("Xing"),
       frames(1) + headerFrame("Xing"),
       2,
       2304,
       "",
       0,
       {}},
      {"GarbageBetweenFrames",
       frames(2) + garbage + frames(2),
       frames(2) + frames(2),
       4,
       4608,
       "",
       garbage.size(),
       {}},
      {"GarbageBeforeTheFirstFrame", Bytes(5, 0) + frames(2), frames(2), 2, 2304, "", 5, {}},
      // Decoders find the next header past junk and take the frame before it.
      {"JunkByteAfterEveryFrame",
       withJunkAfterEach(frames(4), cbrSize, {0x00}),
       frames(4),
       4,
       4608,
       "",
       4,
       {}},
      {"JunkThatLooksLikeASyncAfterEachFrame",
       withJunkAfterEach(frames(3), cbrSize, {0xFF, 0xFF}),
       frames(3),
       3,
       3456,
       "",
       6,
       {}},
      {"OneFrameThenAJunkByte", frames(1) + Bytes{0x2A}, frames(1), 1, 1152, "", 1, {}},
      // Size bytes with the top bit set make no ID3v2 tag: its bytes are junk.
      {"Id3v2SizeWithTheTopBitSet",
       bytesOf("ID3") + Bytes{4, 0, 0, 0x80, 0, 0, 0x10} + frames(2),
       frames(2),
       2,
       2304,
       "",
       10,
       {}},
      {"LastFrameCutShort", frames(3) + prefix(frame(cbr, cbrSize), 200), frames(3), 3, 3456, "", 0,
       3 * cbrSize},
  };
}

TEST(Mp3Stream, FindsTheSoundFramesAndSetsTheRestAside) {
  // The problem text in the assertion is evaluated only when the assertion fails, so it is not
  // asked of a good stream.
  for (const StreamCase& c : streamCases()) {
    const Outcome<Mp3Stream> stream = readMp3(c.file);
    ASSERT_TRUE(stream) << c.name << ": " << stream.problem().text;
    EXPECT_EQ(stream->frames, c.frames) << c.name;
    EXPECT_EQ(stream->samples, c.samples) << c.name;
    EXPECT_EQ(stream->bytes, c.sound.size()) << c.name;
    EXPECT_EQ(stream->headerFrame, c.headerFrame) << c.name;
    EXPECT_EQ(stream->skippedBytes, c.skipped) << c.name;
    EXPECT_EQ(stream->cutFrameAt, c.cutAt) << c.name;
    // Joins the runs in their order, which checks their offsets as well as their total size: a run
    // that began one byte late could keep the sum right but not the bytes.
    Bytes sound;
    for (const ByteRange& run : stream->runs) {
      sound = sound + Bytes(c.file.begin() + static_cast<std::ptrdiff_t>(run.offset),
                            c.file.begin() + static_cast<std::ptrdiff_t>(run.offset + run.size));
    }
    EXPECT_TRUE(sound == c.sound) << c.name << ": the frames byte for byte";
  }
}

// The messages are compared whole, so a change of wording in the reader has to be made here too.
// Offset 834 is 2 * 417, the start of the first frame that differs. The mono case keeps the frame
// size at 417, so the change shows in the header alone and not as a lost sync.
TEST(Mp3Stream, RefusesWhatOneWavFormatCannotCarryAndSaysWhy) {
  const Header mono{.mode = 3};
  const Header at48kHz{.sampleRateIndex = 1};  // 128 kbit/s: 384 bytes
  const Header mpeg2{.versionBits = 2, .rateIndex = 8};
  const struct {
    const char* name;
    Bytes file;
    std::string problem;
  } cases[] = {
      {"SampleRateChangesHalfWay", frames(2) + frames(2, at48kHz, 384),
       "the MP3 changes from 44,100 Hz stereo to 48,000 Hz stereo at offset 834; a WAV sound "
       "keeps one sample rate and channel count throughout"},
      {"VersionChangesHalfWay", frames(2) + frames(2, mpeg2, 208),
       "the MP3 changes from 44,100 Hz stereo to 22,050 Hz stereo at offset 834; a WAV sound "
       "keeps one sample rate and channel count throughout"},
      {"ChannelsChangeHalfWay", frames(2) + frames(2, mono),
       "the MP3 changes from 44,100 Hz stereo to 44,100 Hz mono at offset 834; a WAV sound keeps "
       "one sample rate and channel count throughout"},
      {"FreeFormat", frames(3, {.rateIndex = 0}, 500),
       "the MP3 is free-format (its frame headers give no bit rate), which Windows' MP3 codec "
       "does not play; convert it to a standard bit rate first, e.g. with ffmpeg -i song.mp3 "
       "-b:a 192k fixed.mp3"},
      {"Layer2", frames(3, {.layerBits = 2, .rateIndex = 10, .sampleRateIndex = 1}, 576),
       "the sound is MPEG-1 Layer II audio (MP2), not MP3 (Layer III), the one MPEG audio that "
       "Windows' codec plays; convert it to MP3 or WAV first, e.g. with ffmpeg -i song.mp2 "
       "song.mp3"},
      {"Layer1", frames(3, {.layerBits = 3, .rateIndex = 14}, 484),
       "the sound is MPEG-1 Layer I audio (MP1), not MP3 (Layer III), the one MPEG audio that "
       "Windows' codec plays; convert it to MP3 or WAV first, e.g. with ffmpeg -i song.mp1 "
       "song.mp3"},
      {"NoFrame", bytesOf("just some text, no sound"),
       "no MP3 frame found in it: it is not an MP3 sound"},
      {"OnlyTags", id3v2(100) + id3v1(), "no MP3 frame found in it: it is not an MP3 sound"},
      {"ALoneHeaderWithoutItsFrame", cbr.bytes() + Bytes(10, 0),
       "no MP3 frame found in it: it is not an MP3 sound"},
      {"Id3v2PastTheEnd", prefix(id3v2(5000), 600),
       "the MP3's ID3v2 tag at offset 0 claims more bytes than the file holds, so no sound "
       "follows it"},
      {"OnlyTheEncodersInfoFrame", headerFrame("Info"),
       "the MP3 holds only its encoder's Info header frame, which has no sound, and no sound "
       "frame"},
      {"MoreJunkThanFrames", Bytes(5000, 0x20) + frames(2),
       "only 2 MP3 frames (834 bytes) were found among 5,000 bytes that are no frames: it is not "
       "an MP3 sound"},
  };
  for (const auto& c : cases) {
    const Outcome<Mp3Stream> stream = readMp3(c.file);
    ASSERT_FALSE(stream) << c.name;
    EXPECT_EQ(stream.problem().text, c.problem) << c.name;
  }
  // Bytes of no kind hold a header now and then, and now and then the next
  // header after it: never enough to pass for an MP3.
  std::uint32_t state = 12345;
  // 4 MiB from a fixed seed, so every run tests the same bytes. The arithmetic wraps at 32 bits,
  // and the byte is taken from the top because the low bits of such a generator repeat after short
  // periods.
  Bytes noise(4 << 20);
  for (std::uint8_t& byte : noise) {
    state = state * 1664525 + 1013904223;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  EXPECT_FALSE(readMp3(noise));
}

// What a shell command writes to its standard output.
std::string outputOf(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      // Appends by count, since the buffer has no terminating zero and the last read is usually
      // shorter than the buffer.
      output.append(buffer, got);
    }
    pclose(pipe);
  }
  return output;
}

// The audio packets that ffmpeg's own MP3 reader finds in `file`.
std::uint64_t ffprobePackets(const std::filesystem::path& file) {
  // The leading "0" turns missing output into the number 0, which then fails the comparison, where
  // an empty string would make stoull throw. It does not change a real count: "0154" is read as
  // decimal 154.
  return std::stoull("0" + outputOf("ffprobe -v error -count_packets -select_streams a "
                                    "-show_entries stream=nb_read_packets -of csv=p=0 '" +
                                    file.string() + "'"));
}

// `mp3` with `junk` after each frame of `stream` (found in the clean file).
Bytes withJunkAfterEachFrame(const Bytes& mp3, const Mp3Stream& stream, std::uint8_t junk) {
  Bytes junked(mp3.begin(), mp3.begin() + static_cast<std::ptrdiff_t>(stream.runs[0].offset));
  // The first byte of `mp3` not yet copied. What precedes the first run, such as tags or a header
  // frame, is already in and gets no junk.
  std::uint64_t copied = stream.runs[0].offset;
  for (const ByteRange& run : stream.runs) {
    for (std::uint64_t at = run.offset; at < run.offset + run.size;) {
      // Runs may join many frames, so each frame's length is read from its own header. The result
      // is used unchecked because a run of the clean stream consists of whole frames; free format,
      // whose size of 0 would keep this loop from advancing, is refused by readMp3.
      const std::uint64_t size =
          readMpegHeader(std::span(mp3).subspan(static_cast<std::size_t>(at)))->frameBytes();
      // Starts at `copied` rather than at the frame, so bytes lying between two runs come along
      // too.
      junked.insert(junked.end(), mp3.begin() + static_cast<std::ptrdiff_t>(copied),
                    mp3.begin() + static_cast<std::ptrdiff_t>(at + size));
      junked.push_back(junk);
      copied = at += size;
    }
  }
  // What follows the last frame, such as an end tag, is kept without junk. The result is therefore
  // longer than the input by exactly one byte per frame.
  junked.insert(junked.end(), mp3.begin() + static_cast<std::ptrdiff_t>(copied), mp3.end());
  return junked;
}

// MP3s as encoders write them, where ffmpeg's reader, an oracle of its own,
// counts the frames; then with a byte of junk after every frame, where the
// walk finds the same frames byte for byte.
TEST(Mp3Stream, FindsEveryFrameOfEncodedMp3sPastJunkAfterEachFrame) {
  if (std::system("command -v lame ffmpeg ffprobe >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "lame, ffmpeg and ffprobe make and read the MP3s (scripts/setup.sh)";
  }
  testing::TempDir dir;
  const std::string tone = "ffmpeg -v error -f lavfi -i sine=frequency=440:duration=4 ";
  const struct {
    // Also the name of the file that the command writes; the two must agree, or the test reads a
    // file that isn't there.
    const char* name;
    std::string command;
  } encoders[] = {
      {"lame.mp3", tone + "-ac 2 -f wav - | lame --quiet -V 4 - lame.mp3"},
      {"ffmpeg.mp3", tone + "-ac 1 -c:a libmp3lame -b:a 96k ffmpeg.mp3"},
  };
  // The first command makes a stereo file with a variable bit rate, the second a mono one at a
  // constant 96 kbit/s, so the walk meets both changing and steady frame sizes.
  for (const auto& encoder : encoders) {
    SCOPED_TRACE(encoder.name);
    const std::filesystem::path clean = dir.path() / encoder.name;
    // The commands name their output without a directory, so they are run from inside the
    // temporary one.
    ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && " + encoder.command).c_str()), 0);
    const Bytes mp3 = testing::readAll(clean);
    const Outcome<Mp3Stream> cleanStream = readMp3(mp3);
    ASSERT_TRUE(cleanStream) << cleanStream.problem().text;
    EXPECT_EQ(cleanStream->frames, ffprobePackets(clean));
    EXPECT_EQ(cleanStream->skippedBytes, 0u);

    const Bytes junked = withJunkAfterEachFrame(mp3, *cleanStream, 0x00);
    const Outcome<Mp3Stream> stream = readMp3(junked);
    ASSERT_TRUE(stream) << stream.problem().text;
    EXPECT_EQ(stream->frames, cleanStream->frames);
    EXPECT_EQ(stream->bytes, cleanStream->bytes);
    // The difference in length is the number of junk bytes put in, so this holds when each of them
    // was skipped and no byte of a frame was given up with it.
    EXPECT_EQ(stream->skippedBytes, junked.size() - mp3.size());
    EXPECT_EQ(stream->headerFrame, cleanStream->headerFrame);
  }
}

// The highest byte is made unsigned before the shift, since a value of 0x80 or more would not fit
// a signed int at that place. Nothing checks the length: callers make sure of it first.
std::uint32_t le32At(const Bytes& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
std::uint16_t le16At(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

Bytes everything(const ByteSource& source) {
  return source.read(0, static_cast<std::size_t>(source.size()));
}

// The expected offsets are fixed numbers that follow from the order of the chunks: fmt at 12, fact
// at 50, data at 62 and the sound at 70. A chunk added or moved in the writer shifts all that come
// after it.
TEST(Mp3Wave, CarriesTheFramesAsTheyAreInAnMpegLayer3Wave) {
  const Header padded{.padded = true};
  const struct {
    const char* name;
    Bytes mp3;
    Bytes sound;
    // Goes with the block size, which stays at the unpadded 417 even when every frame has 418
    // bytes; the flag accounts for the extra byte.
    std::uint32_t paddingFlag;  // 0 as ISO says, 1 always, 2 never
    std::uint16_t blockSize;
  } cases[] = {
      {"NeverPadded", id3v2(50) + headerFrame("Info") + frames(3) + id3v1(), frames(3), 2, 417},
      {"AlwaysPadded", frames(2, padded, 418), frames(2, padded, 418), 1, 417},
      // An odd data chunk is followed by its pad byte.
      {"PaddedNowAndThen", frames(2) + frame(padded, 418), frames(2) + frame(padded, 418), 0, 417},
  };
  for (const auto& c : cases) {
    const Outcome<Mp3Stream> stream = readMp3(c.mp3);
    ASSERT_TRUE(stream) << c.name;
    const Bytes wave = everything(mp3AsWave(c.mp3, *stream));
    // The RIFF header, the fmt chunk's header and its 30 bytes, the fact chunk's header and its 4
    // bytes, then the data chunk's header: 70.
    constexpr std::size_t dataAt = 12 + 8 + 30 + 8 + 4 + 8;
    // Three frames make 1,251 bytes, an odd number, so that file has 70 + 1,251 + 1 = 1,322. It is
    // asserted before the reads below because they don't check their offsets.
    ASSERT_EQ(wave.size(), dataAt + c.sound.size() + c.sound.size() % 2) << c.name;
    EXPECT_EQ(Bytes(wave.begin(), wave.begin() + 4), bytesOf("RIFF")) << c.name;
    // The RIFF size leaves out its own eight bytes of name and size but includes the pad byte, so
    // 1,322 becomes 1,314.
    EXPECT_EQ(le32At(wave, 4), wave.size() - 8) << c.name;
    EXPECT_EQ(Bytes(wave.begin() + 12, wave.begin() + 20), bytesOf("fmt ") + le32(30)) << c.name;
    // WAVEFORMATEX: tag, channels, rate, bytes per second, block align, bits, cbSize.
    EXPECT_EQ(le16At(wave, 20), 0x55) << c.name;
    EXPECT_EQ(le16At(wave, 22), 2) << c.name;
    EXPECT_EQ(le32At(wave, 24), 44100u) << c.name;
    // The tolerance leaves room for dropped fractions: frames of 417 bytes average 417 * 44,100 /
    // 1,152, about 15,963 bytes a second, while the nominal rate is 128,000 / 8 = 16,000.
    EXPECT_NEAR(le32At(wave, 28), 16000, 40) << c.name << ": about 128 kbit/s";
    EXPECT_EQ(le16At(wave, 32), 1) << c.name;
    EXPECT_EQ(le16At(wave, 34), 0) << c.name;
    // The bytes that follow the 18 of WAVEFORMATEX, which makes the chunk's 30.
    EXPECT_EQ(le16At(wave, 36), 12) << c.name;
    // The MP3's own: ID, padding flag, block size, frames per block, codec delay.
    EXPECT_EQ(le16At(wave, 38), 1) << c.name;
    EXPECT_EQ(le32At(wave, 40), c.paddingFlag) << c.name;
    EXPECT_EQ(le16At(wave, 44), c.blockSize) << c.name;
    EXPECT_EQ(le16At(wave, 46), 1) << c.name;
    // The fact chunk holds the samples of the frames carried, 3 * 1,152 = 3,456, with none for the
    // Info frame that was left out.
    EXPECT_EQ(Bytes(wave.begin() + 50, wave.begin() + 62),
              bytesOf("fact") + le32(4) + le32(static_cast<std::uint32_t>(stream->samples)))
        << c.name;
    // The data size is that of the sound alone; the pad byte is not in it, or a player would take
    // it for part of a frame.
    EXPECT_EQ(Bytes(wave.begin() + 62, wave.begin() + 70),
              bytesOf("data") + le32(static_cast<std::uint32_t>(c.sound.size())))
        << c.name;
    EXPECT_TRUE(Bytes(wave.begin() + dataAt,
                      wave.begin() + static_cast<std::ptrdiff_t>(dataAt + c.sound.size())) ==
                c.sound)
        << c.name << ": the frames byte for byte";
    EXPECT_FALSE(waveProblem(wave)) << c.name << ": the tool's own check takes it";
  }
}

TEST(SoundInput, PutsAnMp3IntoAWaveAndTakesAWaveAsItIs) {
  // Brings together a tag, a header frame and three junk bytes before the last frame. The header
  // frame should end up in the notes and the junk in the warnings, while the tag is mentioned in
  // neither.
  const Bytes mp3 = id3v2(40) + headerFrame("Xing") + frames(3) + Bytes{0, 0, 0} + frames(1);
  const Outcome<PlayerSound> fromMp3 = soundForPlayer(mp3);
  ASSERT_TRUE(fromMp3) << fromMp3.problem().text;
  // 4 * 1,152 samples at 44,100 Hz last 0.104 s, shown as 0.1.
  EXPECT_EQ(fromMp3->description,
            "MP3 in WAV, 44,100 Hz stereo, 128 kbit/s, 0.1 s, 4 MPEG-1 Layer III frames");
  EXPECT_EQ(fromMp3->notes, std::vector<std::string>{"the MP3's Xing header frame is left out: it "
                                                     "holds the encoder's table, not sound"});
  EXPECT_EQ(fromMp3->warnings,
            std::vector<std::string>{"3 bytes of the MP3 are neither frames nor tags; they are "
                                     "left out"});
  const Bytes wave = everything(fromMp3->wave);
  // Feeds the result back in: the WAV must come out unchanged, not wrapped a second time. Its
  // description has no frame count.
  const Outcome<PlayerSound> again = soundForPlayer(wave);
  ASSERT_TRUE(again) << again.problem().text;
  EXPECT_TRUE(everything(again->wave) == wave) << "a WAV goes in as it is";
  EXPECT_EQ(again->description, "MP3 in WAV, 44,100 Hz stereo, 128 kbit/s, 0.1 s");
}

TEST(SoundInput, NamesOtherKindsOfSoundByTheirContentAndSaysWhatToDo) {
  // An Ogg page: "OggS", version, type, granule (8), serial, sequence,
  // checksum, one segment of 30 bytes, then the first packet.
  const auto ogg = [](const std::string& packet) {
    // The packet begins at offset 28, after 27 bytes of page header and one segment length. It is
    // filled up to the 30 bytes that length promises, so it must not be longer. The checksum is
    // left at 0, so the kind has to be told without verifying it.
    return bytesOf("OggS") + Bytes{0, 2} + Bytes(8, 0) + le32(1) + le32(0) + le32(0) +
           Bytes{1, 30} + bytesOf(packet) + Bytes(30 - packet.size(), 0);
  };
  const std::string convert =
      ", which the player cannot play; convert it to MP3 or WAV first, "
      "e.g. with ffmpeg -i song.";
  const struct {
    const char* name;
    // Just the first bytes of such a file, enough to tell its kind. In the M4A case
    // le32(0x20000000) writes 00 00 00 20, the big-endian box size 32. The AAC bytes FF F1 have
    // the MPEG sync as well, but layer bits 00, which an MP3 header can't have.
    Bytes start;
    std::string problem;
  } cases[] = {
      {"OggVorbis", ogg("\x01vorbis"), "the sound is Ogg Vorbis" + convert + "ogg song.mp3"},
      {"Opus", ogg("OpusHead"), "the sound is Opus" + convert + "opus song.mp3"},
      {"FlacInOgg",
       ogg("\x7F"
           "FLAC"),
       "the sound is FLAC in Ogg" + convert + "oga song.mp3"},
      {"OtherOgg", ogg("theora"), "the sound is an Ogg file" + convert + "ogg song.mp3"},
      {"Flac", bytesOf("fLaC") + Bytes{0, 0, 0, 34},
       "the sound is FLAC" + convert + "flac song.mp3"},
      {"M4a", le32(0x20000000) + bytesOf("ftypM4A "),
       "the sound is an MP4/M4A file (AAC)" + convert + "m4a song.mp3"},
      // ADTS: sync, MPEG-4, layer 00, no CRC.
      {"AacAdts", Bytes{0xFF, 0xF1, 0x50, 0x80, 0x02, 0x1F, 0xFC},
       "the sound is AAC" + convert + "aac song.mp3"},
      {"Aiff", bytesOf("FORM") + le32(100) + bytesOf("AIFF"),
       "the sound is AIFF" + convert + "aiff song.mp3"},
      {"Midi", bytesOf("MThd") + Bytes{0, 0, 0, 6},
       "the sound is a MIDI tune; give it with --midi, not as the WAV sound"},
      {"Text", bytesOf("hello, this is no sound"),
       "the sound is neither a WAV (RIFF/WAVE) nor an MP3"},
  };
  for (const auto& c : cases) {
    const Outcome<PlayerSound> sound = soundForPlayer(c.start);
    ASSERT_FALSE(sound) << c.name;
    EXPECT_EQ(sound.problem().text, c.problem) << c.name;
  }
}

}  // namespace
}  // namespace tamrivo::tool
