// Checks of the sound payloads and of the record length.
#include "tools/player_file/payload_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "support/gif_testing.h"
#include "support/player_file.h"
#include "support/problem_text.h"
#include "support/temp_dir.h"
#include "tools/player_file/built_in_stub.h"
#include "tools/sound/wave_file.h"

namespace tamrivo::tool {
namespace {

using testing::bytesOf;
using testing::payloadRecord;
using testing::windowsProgram;

using testing::be16;
using testing::be32;
using testing::Bytes;
using testing::le16;
using testing::le32;
using testing::operator+;

// "RIFF", size, "WAVE", then the chunks.
Bytes riffWave(const Bytes& chunks) {
  // The RIFF size counts "WAVE" and the chunks but not the eight bytes of "RIFF" and the size
  // itself, hence the 4. The first chunk therefore starts at offset 12, which is where the offsets
  // in the expected messages begin to count. No pad byte is added here, so the size is exactly
  // what the caller passed plus 4.
  return bytesOf("RIFF") + le32(4 + chunks.size()) + bytesOf("WAVE") + chunks;
}
// Adds no pad byte after data of odd size: a case that needs one writes Bytes{0} itself, which
// lets another case leave it out on purpose. `id` must be four characters, so "fmt " keeps its
// trailing space.
Bytes chunk(const std::string& id, const Bytes& data) {
  return bytesOf(id) + le32(data.size()) + data;
}
// Tag 1 (PCM), 1 channel, 0x5622 = 22,050 Hz, 0xAC44 = 44,100 bytes per second, block align 2, 16
// bits per sample, all little-endian. The fields start at offsets 0, 2, 4, 8, 12 and 14, and the
// cases that zero one of them rely on these places.
const Bytes pcmFormat = {1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0};

// What `check` says of `payload` in memory, and the same of it as a stretch
// of a file between other bytes, as a record lies in a player: the check
// must read no byte outside it.
void expectProblem(Check (*check)(const ByteSource&), const Bytes& payload,
                   const std::string& problem, const char* name) {
  // An empty `problem` stands for a payload the check accepts.
  EXPECT_EQ(problemText(check(payload)), problem) << name;
  testing::TempDir dir;
  // The bytes after the payload are signatures a check would be glad to find. For the empty
  // payload, a check that read on past its end would meet "RIFF....WAVE" and no longer report a
  // missing header, so the second comparison would fail. The bytes before it shift the payload to
  // offset 6 of the file.
  const Bytes before = bytesOf("before"), after = bytesOf("RIFF....WAVEMThd....MTrk");
  const std::filesystem::path file = dir.write("player", before + payload + after);
  // The text must be the same to the letter, so offsets in messages count from the start of the
  // payload and not from the start of the file.
  EXPECT_EQ(problemText(check(ByteSource(file, before.size(), payload.size()))), problem)
      << name << " in a file";
}

// `bytes` with `count` of them zero from `at`.
Bytes withZeros(Bytes bytes, std::size_t at, std::size_t count) {
  // `bytes` is a copy, so the shared pcmFormat stays as it is. `at + count` must not exceed its
  // size, for fill_n does not check. withZeros(pcmFormat, 12, 2) clears the block align and leaves
  // the rest.
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), count, 0);
  return bytes;
}

// The offsets in the messages follow from the layout: the first chunk is at 12, and a "fmt " chunk
// of 8 + 16 bytes puts the next at 36. In FormatHiddenByAWrongPad, LIST ends at 23 and its pad
// byte is due there, so the next header is read at 24, one byte into "fmt ". The size then comes
// from the bytes 0, 0, 0, 1, which is 16,777,216 and far past the end.
TEST(WaveCheck, AcceptsRiffWaveWithAFormatChunkAndSaysWhatIsWrongOtherwise) {
  // The cases also fix where reading stops. The RIFF size, not the file's end, bounds the chunks:
  // with size 4 it covers just "WAVE", and the chunks behind it do not count. Size 4 + 24 + 8 + 1
  // takes in the "fmt " chunk, the "data" header and one of its two bytes, so "data" runs over.
  // Once "data" has been found after "fmt ", a broken chunk behind it does no harm.
  struct Case {
    const char* name;
    Bytes wave;
    // The whole message, compared exactly; "" where the sound is accepted.
    const char* problem;
  } cases[] = {
      {"FormatFirst", riffWave(chunk("fmt ", pcmFormat) + chunk("data", {0, 0})), ""},
      // An odd-sized chunk is followed by a pad byte before the next one.
      {"FormatAfterOddChunk",
       riffWave(chunk("LIST", {1, 2, 3}) + Bytes{0} + chunk("fmt ", pcmFormat) +
                chunk("data", {0, 0})),
       ""},
      {"NoFormatChunk", riffWave(chunk("data", {0, 0})), "the WAV sound has no \"fmt \" chunk"},
      // Read from the wrong place, the format chunk's header gives a size past the end.
      {"FormatHiddenByAWrongPad", riffWave(chunk("LIST", {1, 2, 3}) + chunk("fmt ", pcmFormat)),
       "the WAV sound's chunk at offset 24 runs past the end of its RIFF chunk"},
      {"ChunkSizeBeyondTheEnd",
       riffWave(bytesOf("data") + le32(0xFFFFFFF0) + chunk("fmt ", pcmFormat)),
       "the WAV sound's chunk at offset 12 runs past the end of its RIFF chunk"},
      {"DataCutShort",
       riffWave(chunk("fmt ", pcmFormat) + bytesOf("data") + le32(10) + Bytes{0, 0}),
       "the WAV sound's chunk at offset 36 runs past the end of its RIFF chunk"},
      {"RiffSizeBeyondTheEnd",
       bytesOf("RIFF") + le32(100) + bytesOf("WAVE") + chunk("fmt ", pcmFormat),
       "the WAV sound's RIFF chunk runs past the end of the file"},
      {"FormatTooShort", riffWave(chunk("fmt ", Bytes(pcmFormat.begin(), pcmFormat.end() - 2))),
       "the WAV sound's \"fmt \" chunk is 14 bytes, too short for its fields"},
      {"NoChannels", riffWave(chunk("fmt ", withZeros(pcmFormat, 2, 2))),
       "the WAV sound's format has 0 for channels"},
      {"NoSampleRate", riffWave(chunk("fmt ", withZeros(pcmFormat, 4, 4))),
       "the WAV sound's format has 0 for sample rate"},
      {"NoBlockAlign", riffWave(chunk("fmt ", withZeros(pcmFormat, 12, 2))),
       "the WAV sound's format has 0 for block align"},
      {"NoBitsPerSample", riffWave(chunk("fmt ", withZeros(pcmFormat, 14, 2))),
       "the WAV sound's format has 0 for bits per sample"},
      // What Windows reads of the file, and what it plays.
      {"NoDataChunk", riffWave(chunk("fmt ", pcmFormat)),
       "the WAV sound has no \"data\" chunk after its \"fmt \" chunk"},
      {"DataBeforeFormat", riffWave(chunk("data", {0, 0}) + chunk("fmt ", pcmFormat)),
       "the WAV sound has no \"data\" chunk after its \"fmt \" chunk"},
      {"Id3v1TagAfterTheRiffChunk",
       riffWave(chunk("fmt ", pcmFormat) + chunk("data", {0, 0})) + bytesOf("TAG") + Bytes(125, 0),
       ""},
      {"RiffSizeHoldsNoFormat",
       bytesOf("RIFF") + le32(4) + bytesOf("WAVE") + chunk("fmt ", pcmFormat) +
           chunk("data", {0, 0}),
       "the WAV sound has no \"fmt \" chunk"},
      {"RiffSizeEndsInsideData",
       bytesOf("RIFF") + le32(4 + 24 + 8 + 1) + bytesOf("WAVE") + chunk("fmt ", pcmFormat) +
           chunk("data", {0, 0}),
       "the WAV sound's chunk at offset 36 runs past the end of its RIFF chunk"},
      {"BrokenChunkAfterTheData",
       riffWave(chunk("fmt ", pcmFormat) + chunk("data", {0, 0}) + bytesOf("LIST") + le32(99)), ""},
      {"FirstOfTwoFormatsIsTaken",
       riffWave(chunk("fmt ", pcmFormat) + chunk("fmt ", withZeros(pcmFormat, 12, 2)) +
                chunk("data", {0, 0})),
       ""},
      {"FirstOfTwoFormatsIsBroken",
       riffWave(chunk("fmt ", withZeros(pcmFormat, 12, 2)) + chunk("fmt ", pcmFormat) +
                chunk("data", {0, 0})),
       "the WAV sound's format has 0 for block align"},
      {"BigEndianRifx", bytesOf("RIFX") + le32(4) + bytesOf("WAVE"),
       "not a WAV sound: it does not start with a RIFF/WAVE header"},
      {"RiffButNotWave", bytesOf("RIFF") + le32(4) + bytesOf("AVI ") + chunk("fmt ", pcmFormat),
       "not a WAV sound: it does not start with a RIFF/WAVE header"},
      {"Empty", {}, "not a WAV sound: it does not start with a RIFF/WAVE header"},
  };
  // The name goes along because the failure would otherwise not say which row of the table it came
  // from.
  for (const auto& c : cases) expectProblem(waveProblem, c.wave, c.problem, c.name);
}

// tag, channels, sample rate, bytes per second, block align, bits per
// sample, then cbSize and the extra bytes when given.
Bytes format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t align,
             std::uint16_t bits, const Bytes& extra = {}, bool withExtraSize = true) {
  // Bytes per second is worked out as rate times block align. That is right for PCM, but for a
  // format whose block holds many samples it is far too large: 22,050 Hz with blocks of 512 gives
  // 11,289,600. Cases where the figure matters replace it with withBytesPerSecond.
  Bytes fields =
      le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
  // With `withExtraSize` false the fields end after 16 bytes and there is no cbSize at all. With
  // it true and `extra` empty they are 18 bytes with a cbSize of 0. The checks tell these two
  // apart, so the cases need both. cbSize always matches `extra` here; a case that wants a false
  // count appends its own.
  if (withExtraSize) fields = fields + le16(static_cast<std::uint16_t>(extra.size())) + extra;
  return fields;
}

// The samples per block follow from the block align. For IMA ADPCM each channel has a 4-byte
// header holding one sample, then two samples a byte: (512 - 4) * 2 + 1 = 1017 in mono, (2048 / 2
// - 4) * 2 + 1 = 2041 in stereo. Microsoft ADPCM has two samples in its 7-byte header: (256 - 7) *
// 2 + 2 = 500. PCM's block align is channels times bytes per sample, so 2 channels of 16 bits need
// 4.
TEST(WaveCheck, TakesCompressedDataWhenItsFormatIsConsistentForItsTag) {
  // MPEGLAYER3WAVEFORMAT's own fields: ID, padding flag, block size, frames
  // per block, codec delay.
  const Bytes mp3Extra = le16(1) + le32(2) + le16(417) + le16(1) + le16(1393);
  // Some rows break more than one rule and so fix which is reported first. 65,535 channels with
  // block align 1 is refused for its channels, not its block align. The Microsoft ADPCM block of
  // 12 is less than the 14 bytes of two headers, and is named before the codec fields that are
  // absent there too. The PCM rows with 65, 255 and 1000 channels have a matching block align, so
  // the count alone is at fault.
  struct Case {
    const char* name;
    // The data of the "fmt " chunk, without its id and size; the loop below wraps it into a whole
    // sound.
    Bytes format;
    const char* problem;
  } cases[] = {
      {"Mp3", format(0x55, 2, 44100, 1, 0, mp3Extra), ""},
      {"Mp3WithSixChannels", format(0x55, 6, 44100, 1, 0, mp3Extra),
       "the WAV sound's MP3 format has 6 channels, not 1 or 2"},
      {"Mp3AtARateNoMp3Has", format(0x55, 2, 44000, 1, 0, mp3Extra),
       "the WAV sound's MP3 format has a sample rate of 44,000 Hz, which no MP3 has"},
      // 4-bit samples; a block of 512 bytes holds a 4-byte header and 1017
      // samples per channel in mono.
      {"ImaAdpcm", format(0x11, 1, 22050, 512, 4, le16(1017)), ""},
      {"ImaAdpcmStereo", format(0x11, 2, 44100, 2048, 4, le16(2041)), ""},
      {"ImaAdpcmWithoutBits", format(0x11, 1, 22050, 512, 0, le16(1017)),
       "the WAV sound's format has 0 for bits per sample"},
      {"ImaAdpcmCountingOtherSamples", format(0x11, 1, 22050, 512, 4, le16(1000)),
       "the WAV sound's IMA ADPCM format has 1000 for samples per block, not 1017"},
      {"ImaAdpcmBlockOffTheWords", format(0x11, 2, 22050, 514, 4, le16(1017)),
       "the WAV sound's IMA ADPCM format has a block align of 514, not a multiple of 4 bytes "
       "per channel"},
      // A 7-byte header per channel, then two samples a byte.
      {"MsAdpcm", format(0x02, 1, 22050, 256, 4, le16(500) + le16(7) + Bytes(28, 0)), ""},
      {"MsAdpcmBlockSmallerThanItsHeaders", format(0x02, 2, 22050, 12, 4),
       "the WAV sound's Microsoft ADPCM format has a block align of 12, less than its 7-byte "
       "header per channel"},
      {"ALaw", format(0x06, 1, 8000, 1, 8), ""},
      {"MuLawStereo", format(0x07, 2, 8000, 2, 8), ""},
      {"MuLawWithPcmBlocks", format(0x07, 2, 8000, 4, 16),
       "the WAV sound's \xC2\xB5-law format has 16 for bits per sample, not 8"},
      {"ALawWithAWrongBlock", format(0x06, 1, 8000, 2, 8),
       "the WAV sound's A-law format has 2 for block align, not 1"},
      // 65 bytes hold 320 samples; the format writes 0 bits per sample.
      {"Gsm610", format(0x31, 1, 8000, 65, 0, le16(320)), ""},
      {"Gsm610Stereo", format(0x31, 2, 8000, 65, 0, le16(320)),
       "the WAV sound's GSM 6.10 format has 2 for channels, not 1"},
      {"IeeeFloat", format(0x03, 2, 48000, 8, 32), ""},
      {"IeeeFloatWithoutCbSize", format(0x03, 2, 48000, 8, 32, {}, false),
       "the WAV sound's IEEE float format has a 16-byte \"fmt \" chunk without the cbSize field "
       "that Windows reads for it"},
      {"IeeeFloatOf24Bits", format(0x03, 2, 48000, 6, 24),
       "the WAV sound's IEEE float format has 24 bits per sample, not 32 or 64"},
      {"AnyOtherTagWithoutBits", format(0x1234, 1, 8000, 20, 0), ""},
      {"AnyOtherTagWithoutChannels", format(0x1234, 0, 8000, 20, 0),
       "the WAV sound's format has 0 for channels"},
      // PCM keeps its rules: bits per sample are never 0.
      {"PcmWithoutBits", format(0x01, 1, 8000, 1, 0, {}, false),
       "the WAV sound's format has 0 for bits per sample"},
      // Channels: 64 play; from 255 on the system's mixer corrupts its heap.
      {"PcmOf64Channels", format(0x01, 64, 8000, 128, 16, {}, false), ""},
      {"PcmOf65Channels", format(0x01, 65, 8000, 130, 16, {}, false),
       "the WAV sound's format has 65 channels; Windows plays at most 64"},
      {"PcmOf255Channels", format(0x01, 255, 8000, 255, 8, {}, false),
       "the WAV sound's format has 255 channels; Windows plays at most 64"},
      {"PcmOf1000Channels", format(0x01, 1000, 8000, 1000, 8, {}, false),
       "the WAV sound's format has 1,000 channels; Windows plays at most 64"},
      {"PcmChannelsAllOnesBlockAlignOne", format(0x01, 0xFFFF, 8000, 1, 8, {}, false),
       "the WAV sound's format has 65,535 channels; Windows plays at most 64"},
      {"PcmBlockAlignOfOtherSamples", format(0x01, 2, 8000, 2, 16, {}, false),
       "the WAV sound's PCM format has 2 for block align, not 4"},
      {"Pcm24Bits", format(0x01, 2, 48000, 6, 24, {}, false), ""},
      {"PcmWithCbSize", format(0x01, 1, 8000, 2, 16), ""},
      // MP3 needs its whole MPEGLAYER3WAVEFORMAT.
      {"Mp3WithoutCbSize", format(0x55, 2, 44100, 1, 0, {}, false),
       "the WAV sound's MP3 format has a 16-byte \"fmt \" chunk without the cbSize field that "
       "Windows reads for it"},
      {"Mp3WithoutItsOwnFields", format(0x55, 2, 44100, 1, 0),
       "the WAV sound's MP3 format has 0 for cbSize, not the 12 of its MPEGLAYER3WAVEFORMAT"},
      {"ExtensibleStereo", format(0xFFFE, 2, 48000, 4, 16, Bytes(22, 0)), ""},
      {"ExtensibleWithCbSizeZero", format(0xFFFE, 2, 48000, 4, 16),
       "the WAV sound's extensible format has 0 for cbSize, not the 22 of its "
       "WAVEFORMATEXTENSIBLE"},
      {"ExtensibleWithCbSizeAllOnes",
       format(0xFFFE, 2, 48000, 4, 16, {}, false) + le16(0xFFFF) + Bytes(22, 0),
       "the WAV sound's extensible format has 65535 for cbSize, not the 22 of its "
       "WAVEFORMATEXTENSIBLE"},
      {"CodecBytesPastTheChunk", format(0x11, 1, 22050, 512, 4, {}, false) + le16(40) + le16(1017),
       "the WAV sound's IMA ADPCM format counts 40 codec bytes (cbSize), more than its \"fmt \" "
       "chunk holds"},
  };
  // Each format is followed by two bytes of data whatever its block align. Even a format with
  // blocks of 512 bytes is accepted this way, so the check does not ask for whole blocks, and a
  // failure here comes from the format and not from a missing "data" chunk.
  for (const auto& c : cases) {
    expectProblem(waveProblem, riffWave(chunk("fmt ", c.format) + chunk("data", {1, 2})), c.problem,
                  c.name);
  }
}

// `fields` with another count of bytes per second.
Bytes withBytesPerSecond(Bytes fields, std::uint32_t bytesPerSecond) {
  // The field lies at offset 8, behind the tag (2), the channels (2) and the sample rate (4).
  // `fields` must hold at least 12 bytes. It is passed by value, so the caller's bytes do not
  // change.
  const Bytes value = le32(bytesPerSecond);
  std::copy(value.begin(), value.end(), fields.begin() + 8);
  return fields;
}

// The bit rate is bytes per second times 8, rounded to whole kbit: 44,100 gives 352.8, shown as
// 353, and 11,100 gives 88.8, shown as 89. Without a "fact" chunk the length is the data size over
// the bytes per second: 64,000 / 44,100 = 1.45, shown as 1.5 s, and 55,500 / 11,100 = 5.0 s. From
// a minute up, as with 192 s, it is shown in minutes and seconds.
TEST(WaveCheck, NamesTheFormatItsRateAndItsLength) {
  const Bytes mp3Extra = le16(1) + le32(2) + le16(417) + le16(1) + le16(1393);
  // 16,000 bytes per second make the 128 kbit/s expected below. The value from format() would be
  // 44,100 * 1 and give 353. By this rate the 10 bytes of data would last under a millisecond, so
  // 3 min 12 s can only come from the "fact" chunk.
  const Bytes mp3 = withBytesPerSecond(format(0x55, 2, 44100, 1, 0, mp3Extra), 16000);
  struct Case {
    const char* name;
    Bytes wave;
    const char* description;
  } cases[] = {
      // 192 s of samples by the "fact" chunk, whatever the data's size.
      {"Mp3",
       riffWave(chunk("fmt ", mp3) + chunk("fact", le32(192 * 44100)) +
                chunk("data", Bytes(10, 0))),
       "MP3 in WAV, 44,100 Hz stereo, 128 kbit/s, 3 min 12 s"},
      // 32,000 samples of 16-bit mono at 22,050 Hz: 1.45 s.
      {"Pcm", riffWave(chunk("fmt ", pcmFormat) + chunk("data", Bytes(64000, 0))),
       "PCM WAV, 16-bit, 22,050 Hz mono, 353 kbit/s, 1.5 s"},
      {"ImaWithoutFact",
       riffWave(
           chunk("fmt ", withBytesPerSecond(format(0x11, 1, 22050, 512, 4, le16(1017)), 11100)) +
           chunk("data", Bytes(11100 * 5, 0))),
       "IMA ADPCM in WAV, 22,050 Hz mono, 89 kbit/s, 5.0 s"},
      {"UnknownTag", riffWave(chunk("fmt ", format(0xA1B2, 3, 8000, 3, 0)) + chunk("data", {})),
       "format 0xA1B2 in WAV, 8,000 Hz 3 channels, 192 kbit/s, 0.0 s"},
  };
  for (const auto& c : cases) {
    const Outcome<WaveSound> sound = readWave(c.wave);
    // Must be an ASSERT: `*sound` below needs a value. It ends the test, so after a sound that
    // cannot be read the later rows are not tried.
    ASSERT_TRUE(sound) << c.name << ": " << sound.problem().text;
    EXPECT_EQ(describeWave(*sound), c.description) << c.name;
  }
}

TEST(StubCheck, WantsAWindowsGuiProgramWithoutRecordHeadsAndSaysWhatIsWrong) {
  const std::string notGui = "the stub is not a Windows GUI program: ";
  // A well-formed program that the broken stubs below are cut or changed from, so each differs
  // from it in one respect. It is 312 bytes long, which is why the record appended to it in the
  // last case is reported at offset 312.
  const Bytes program = windowsProgram();
  Bytes peMovedAway = program;
  // The 32-bit field at 0x3C of the DOS header holds the offset of the PE header. The header stays
  // at 0x40 while the field now says 0x44, so the signature is sought at 68 and is not there.
  peMovedAway[0x3C] = 0x44;
  Bytes shortOptionalHeader = program;
  // From the PE header, 4 bytes of signature and 16 bytes into the COFF header lead to the size of
  // the optional header; this sets its low byte. The subsystem takes bytes 68 and 69 of the
  // optional header, so 70 bytes are needed and 69 is one too few.
  shortOptionalHeader[0x40 + 20] = 69;
  const struct {
    const char* name;
    Bytes stub;
    // A std::string rather than a const char*, since most rows build it from `notGui` and their
    // own ending.
    std::string problem;
  } cases[] = {
      {"I386Gui", windowsProgram(0x14C, 2), ""},
      {"X86_64Gui", windowsProgram(0x8664, 2), ""},
      {"Text", bytesOf("#!/bin/sh\n"), notGui + "it does not start with an MZ header"},
      {"MzAlone", bytesOf("MZ"), notGui + "it does not start with an MZ header"},
      {"DosProgram", Bytes(program.begin(), program.begin() + 0x40),
       notGui + "no PE header at offset 64"},
      {"NoSignatureWhereTheHeaderSaysItIs", peMovedAway, notGui + "no PE header at offset 68"},
      {"Arm64", windowsProgram(0xAA64, 2), notGui + "it is for machine 0xaa64, not i386 or x86-64"},
      {"Console", windowsProgram(0x14C, 3), notGui + "it is no GUI program (subsystem 3, not 2)"},
      {"OptionalHeaderWithoutSubsystem", shortOptionalHeader,
       notGui + "its PE optional header is too short to say its subsystem"},
      {"PlayerWithARecord", program + payloadRecord("MIDI_BEGINS_HERE", bytesOf("MThd")),
       "the stub holds a \"*MIDI_BEGINS_HERE:\" record head at offset 312, which the player's "
       "lookup would take for a record"},
  };
  for (const auto& c : cases) EXPECT_EQ(problemText(stubProblem(c.stub)), c.problem) << c.name;
}

// Runs the check on real programs, so that a rule which fits the made-up ones of windowsProgram()
// but not a built player shows up.
TEST(StubCheck, AcceptsTheBuiltPlayers) {
  EXPECT_EQ(problemText(stubProblem(builtInStub())), "");
  // The built-in stub has been checked by now, so a build without the 64-bit player still tests
  // that much. GTEST_SKIP returns from the test, and the reading below is not reached without the
  // file.
  if (!std::filesystem::exists(TAMRIVO_WIN64_PLAYER)) {
    GTEST_SKIP() << TAMRIVO_WIN64_PLAYER << " is not built; build the win64 preset";
  }
  const Bytes x86_64Player = testing::readAll(TAMRIVO_WIN64_PLAYER);
  // Without this, an empty file would be reported as a stub without an MZ header, which hides the
  // real cause.
  ASSERT_FALSE(x86_64Player.empty()) << TAMRIVO_WIN64_PLAYER;
  EXPECT_EQ(problemText(stubProblem(x86_64Player)), "");
}

// "MThd", its length 6, then format, track count and 96 ticks a quarter note.
Bytes midiHeader(std::uint16_t format, std::uint16_t tracks) {
  // MIDI numbers are big-endian, unlike those of WAV. The length 6 covers the three 16-bit fields,
  // and the whole header takes 14 bytes, so the first track chunk starts at offset 14, as the
  // message for TrackCutShort says.
  return bytesOf("MThd") + be32(6) + be16(format) + be16(tracks) + be16(96);
}
// The four bytes are a delta time of 0 and the meta event FF 2F with length 0, the shortest
// content a track can have.
const Bytes track = bytesOf("MTrk") + be32(4) + Bytes{0, 0xFF, 0x2F, 0};  // end of track

// The header's track count is held against its format and against the "MTrk" chunks found. Format
// 0 with two tracks is refused though both are there, and a count of 2 with one track present is
// refused as well. Other chunks do not count as tracks: "XFIH" is passed over by its length. A
// header longer than 6 bytes is accepted, and its own length says where the first track begins;
// one of 5 bytes cannot hold the three fields.
TEST(MidiCheck, AcceptsAWellFormedTuneAndSaysWhatIsWrongOtherwise) {
  const std::string notMidi = "not a MIDI tune: it does not start with \"MThd\"";
  const std::string headerPastTheEnd = "the MIDI tune's header chunk runs past the end of the file";
  const struct {
    const char* name;
    Bytes midi;
    std::string problem;
  } cases[] = {
      {"OneTrack", midiHeader(0, 1) + track, ""},
      // Chunks of other kinds are skipped.
      {"TwoTracksAndAnotherChunk",
       midiHeader(1, 2) + track + bytesOf("XFIH") + be32(2) + Bytes{1, 2} + track, ""},
      {"LongerHeader", bytesOf("MThd") + be32(8) + be16(0) + be16(1) + be16(96) + be16(0) + track,
       ""},
      {"TrackFirst", bytesOf("MTrk"), notMidi},
      {"CutSignature", bytesOf("MTh"), notMidi},
      {"Rmid", bytesOf("RIFF....RMIDMThd"), notMidi},
      {"SignatureAlone", bytesOf("MThd"), headerPastTheEnd},
      {"HeaderCutShort", bytesOf("MThd") + be32(6) + be16(0), headerPastTheEnd},
      {"HeaderTooShort", bytesOf("MThd") + be32(5) + be16(0) + be16(1) + Bytes{96} + track,
       "the MIDI tune's header chunk is 5 bytes, less than 6"},
      {"Format3", midiHeader(3, 1) + track, "the MIDI tune is of format 3; there are 0, 1 and 2"},
      {"NoTracks", midiHeader(1, 0), "the MIDI tune has no tracks"},
      {"Format0WithTwoTracks", midiHeader(0, 2) + track + track,
       "the MIDI tune is of format 0, one track, but its header counts 2"},
      {"TrackCutShort", midiHeader(0, 1) + bytesOf("MTrk") + be32(100) + Bytes{0},
       "the MIDI tune's chunk at offset 14 runs past the end of the file"},
      {"TrackMissing", midiHeader(1, 2) + track,
       "the MIDI tune holds 1 of the 2 tracks its header counts"},
      {"NoTrackAtAll", midiHeader(0, 1), "the MIDI tune holds 0 of the 1 tracks its header counts"},
  };
  // Through expectProblem the MIDI cases are also read from the middle of a file, where "MThd" and
  // "MTrk" follow the payload. A track that is cut short or missing must still be reported as
  // such.
  for (const auto& c : cases) expectProblem(midiProblem, c.midi, c.problem, c.name);
}

// recordLengthProblem takes just a kind and a number, so both sides of the limit can be tried
// without gigabytes of data. A length of 0 is refused as well, since the player needs a positive
// one.
TEST(RecordLength, FitsWhatThePlayerReadsAsAPositiveSigned32BitLength) {
  // Held in 64 bits so that `largest + 1` below is 2,147,483,648; in a signed 32-bit type the sum
  // would overflow.
  constexpr std::uint64_t largest = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(problemText(recordLengthProblem(gifKind, 1)), "");
  EXPECT_EQ(problemText(recordLengthProblem(waveKind, largest)), "");
  EXPECT_EQ(problemText(recordLengthProblem(midiKind, 0)), "the MIDI is empty");
  EXPECT_EQ(problemText(recordLengthProblem(waveKind, largest + 1)),
            "the WAV is 2147483648 bytes; a record holds at most 2147483647");
}

}  // namespace
}  // namespace tamrivo::tool
