/*
 * Checks the two functions that decide whether the bytes of a record may be played as a WAV or a
 * MIDI file. The helpers at the top build sounds chunk by chunk, including ones whose lengths or
 * counts do not match their contents; each case pairs such a sound with the verdict expected, and
 * `checked` hands it to the function under test. A sound passes only if the chunks it needs are in
 * order and lie within the record.
 */
#include "payload/sound_headers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "support/sound_files.h"

namespace tamrivo {
namespace {

using testing::be16;
using testing::be32;
using testing::Bytes;
using testing::bytesOf;
using testing::le16;
using testing::le32;
using testing::midiChunk;
using testing::midiHeader;
using testing::midiTune;
using testing::riffChunk;
using testing::riffWave;
using testing::waveFormatFields;
using testing::operator+;
using testing::prefix;

struct SoundCase {
  const char* name;
  Bytes sound;
  bool playable;
};
void PrintTo(const SoundCase& c, std::ostream* out) { *out << c.name; }

// Each sound is checked in a block of exactly its size, so that a read past
// the record shows under the address sanitizer.
bool checked(bool (*check)(const std::uint8_t*, std::uint32_t), const Bytes& sound) {
  // A vector may have spare room behind its last byte, where a read too far could go unnoticed.
  const auto block = std::make_unique<std::uint8_t[]>(sound.size());
  std::copy(sound.begin(), sound.end(), block.get());
  return check(block.get(), static_cast<std::uint32_t>(sound.size()));
}

const Bytes samples(100, 0x80);
// Plain PCM, mono, 8000 samples a second of one byte each. These 16 bytes and the chunk's own 8
// give the 24 used in the RIFF length of a case below.
const Bytes pcmFields = waveFormatFields(1, 1, 8000, 8000, 1, 8);
const Bytes dataChunk = riffChunk("data", samples);

// The byte rate follows from blockAlign, so the cases vary only the channel count and blockAlign.
Bytes pcmWith(std::uint16_t channels, std::uint16_t blockAlign) {
  return riffWave(
      riffChunk("fmt ", waveFormatFields(1, channels, 8000, 8000u * blockAlign, blockAlign, 8)) +
      dataChunk);
}

// A "fmt " chunk of a codec: the 16 fields, cbSize, then the codec's bytes.
Bytes codecFormat(std::uint16_t tag, std::uint16_t extraSize, const Bytes& extra) {
  // extraSize is written as given and not taken from `extra`, so a case can claim 0xFFFF codec
  // bytes and hold 22.
  return riffChunk("fmt ", waveFormatFields(tag, 2, 44100, 16000, 1, 0) + le16(extraSize) + extra);
}

// A chunk header whose length claims more than follows.
Bytes claimingChunk(const std::string& id, std::uint32_t length, const Bytes& held) {
  // No claim is checked here. With 0xFFFFFFFF a 32-bit sum of length and chunk header wraps to 7,
  // so a check that adds before it compares would let the chunk pass.
  return bytesOf(id) + le32(length) + held;
}

// The same file with its first four letters replaced.
Bytes signedAs(const std::string& signature, Bytes file) {
  // The letters are overwritten in place, so all lengths stay right and only the signature is
  // wrong; `file` must be at least as long as the signature.
  std::copy(signature.begin(), signature.end(), file.begin());
  return file;
}

class WaveHeaders : public ::testing::TestWithParam<SoundCase> {};

TEST_P(WaveHeaders, OnlyWhatTheSystemCanReadSafelyIsPlayable) {
  EXPECT_EQ(checked(waveHeaderSound, GetParam().sound), GetParam().playable);
}

// Twelve bytes, matching the cbSize that the MP3 case passes along with them.
const Bytes mp3Fields = le16(1) + le32(0x2) + le16(418) + le16(1) + le16(1393);

// The RIFF length sets the limit, not only the end of the record: 4 + 24 covers "WAVE" and the
// format chunk, so the data chunk behind it does not count, while a tag after a complete RIFF
// chunk does no harm. An odd chunk is followed by a padding byte, so the five bytes of LIST take
// up six. Of two format chunks the first decides, whether it is the good or the broken one.
// Sixteen format bytes are enough for PCM, but a codec's format also needs its cbSize.
INSTANTIATE_TEST_SUITE_P(
    Sounds, WaveHeaders,
    ::testing::Values(
        SoundCase{"Pcm", testing::pcmWave(samples), true},
        SoundCase{"SixtyFourChannels", pcmWith(64, 64), true},
        SoundCase{"TwoHundredFiftyFiveChannels", pcmWith(255, 255), false},
        SoundCase{"ChannelsAllOnesBlockAlignOne", pcmWith(0xFFFF, 1), false},
        SoundCase{"NoChannels", pcmWith(0, 1), false},
        SoundCase{"BlockAlignZero", pcmWith(1, 0), false},
        SoundCase{"FormatChunkClaimsTwoGiB",
                  riffWave(claimingChunk("fmt ", 0x80000000, pcmFields) + dataChunk), false},
        SoundCase{"FormatChunkClaimsAllOnes",
                  riffWave(claimingChunk("fmt ", 0xFFFFFFFF, pcmFields) + dataChunk), false},
        SoundCase{"FormatChunkTooShort", riffWave(riffChunk("fmt ", Bytes(14, 1)) + dataChunk),
                  false},
        SoundCase{
            "DataClaimsAllOnes",
            riffWave(riffChunk("fmt ", pcmFields) + claimingChunk("data", 0xFFFFFFFF, samples)),
            false},
        SoundCase{"DataClaimsOneByteMore",
                  riffWave(riffChunk("fmt ", pcmFields) + claimingChunk("data", 101, samples)),
                  false},
        SoundCase{"NoDataChunk", riffWave(riffChunk("fmt ", pcmFields)), false},
        SoundCase{"DataBeforeFormat", riffWave(dataChunk + riffChunk("fmt ", pcmFields)), false},
        SoundCase{
            "RiffLengthHoldsNoFormat",
            bytesOf("RIFF") + le32(4) + bytesOf("WAVE") + riffChunk("fmt ", pcmFields) + dataChunk,
            false},
        SoundCase{"RiffLengthEndsBeforeData",
                  bytesOf("RIFF") + le32(4 + 24) + bytesOf("WAVE") + riffChunk("fmt ", pcmFields) +
                      dataChunk,
                  false},
        SoundCase{"TagAfterTheRiffChunk", testing::pcmWave(samples) + bytesOf("TAG") + Bytes(125),
                  true},
        SoundCase{"OddChunkPaddedBeforeFormat",
                  riffWave(riffChunk("LIST", Bytes(5, 'x')) + Bytes{0} +
                           riffChunk("fmt ", pcmFields) + dataChunk),
                  true},
        SoundCase{"ChunkBeforeFormatPastTheEnd",
                  riffWave(claimingChunk("LIST", 0x10000, Bytes(4)) + riffChunk("fmt ", pcmFields) +
                           dataChunk),
                  false},
        SoundCase{"FirstOfTwoFormatsIsRead",
                  riffWave(riffChunk("fmt ", pcmFields) +
                           riffChunk("fmt ", waveFormatFields(1, 0, 8000, 0, 0, 8)) + dataChunk),
                  true},
        SoundCase{"FirstOfTwoFormatsIsBroken",
                  riffWave(riffChunk("fmt ", waveFormatFields(1, 0, 8000, 0, 0, 8)) +
                           riffChunk("fmt ", pcmFields) + dataChunk),
                  false},
        SoundCase{"Mp3FormatWithItsCodecBytes",
                  riffWave(codecFormat(0x55, 12, mp3Fields) + dataChunk), true},
        SoundCase{
            "Mp3FormatWithoutCbSize",
            riffWave(riffChunk("fmt ", waveFormatFields(0x55, 2, 44100, 16000, 1, 0)) + dataChunk),
            false},
        SoundCase{"ExtensibleCbSizeAllOnes",
                  riffWave(codecFormat(0xFFFE, 0xFFFF, Bytes(22)) + dataChunk), false},
        SoundCase{"NotRiff", signedAs("RIFX", testing::pcmWave(samples)), false},
        SoundCase{"CutInsideTheHeader", prefix(testing::pcmWave(samples), 11), false},
        SoundCase{"RiffAlone", bytesOf("RIFF") + le32(4) + bytesOf("WAVE"), false}),
    [](const auto& param) { return std::string(param.param.name); });

// Twelve bytes: a note on, the same note off 96 ticks (0x60) later, and the end of the track. A
// track chunk claiming 13 is therefore one byte too long.
const Bytes events = {0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};

class MidiChunks : public ::testing::TestWithParam<SoundCase> {};

TEST_P(MidiChunks, OnlyChunksWithinTheRecordArePlayable) {
  EXPECT_EQ(checked(midiChunksSound, GetParam().sound), GetParam().playable);
}

// The count in the header is compared with the MTrk chunks found. Other chunks are stepped over
// without counting, and without padding, unlike in RIFF: the three bytes of XFIH are followed
// directly by the next track. Once the counted tracks are there, what follows is not read as a
// chunk, so "junk" does no harm. HeaderTooShort has five bytes where the format, track count and
// division take six.
INSTANTIATE_TEST_SUITE_P(
    Tunes, MidiChunks,
    ::testing::Values(
        SoundCase{"OneTrack", midiTune(events), true},
        SoundCase{"TrackClaimsTwoGiBAndHoldsNothing",
                  midiHeader(1) + bytesOf("MTrk") + be32(0x7FFFFFFF), false},
        SoundCase{"TrackClaimsOneMiB", midiHeader(1) + bytesOf("MTrk") + be32(0x100000) + events,
                  false},
        SoundCase{"TrackClaimsOneByteMore", midiHeader(1) + bytesOf("MTrk") + be32(13) + events,
                  false},
        SoundCase{"HeaderClaimsAllOnes",
                  bytesOf("MThd") + be32(0xFFFFFFFF) + be16(0) + be16(1) + be16(96), false},
        SoundCase{"HeaderTooShort",
                  midiChunk("MThd", be16(0) + be16(1) + Bytes{96}) + midiChunk("MTrk", events),
                  false},
        SoundCase{"FewerTracksThanCounted", midiHeader(2) + midiChunk("MTrk", events), false},
        SoundCase{"OtherChunkBetweenTracks",
                  midiHeader(2) + midiChunk("MTrk", events) + midiChunk("XFIH", Bytes(3)) +
                      midiChunk("MTrk", events),
                  true},
        SoundCase{"BytesAfterTheLastTrack", midiTune(events) + bytesOf("junk"), true},
        SoundCase{"HeaderAlone", midiHeader(1), false},
        SoundCase{"SignatureAlone", bytesOf("MThd"), false},
        SoundCase{"NotMidi", signedAs("RIFF", midiTune(events)), false}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tamrivo
