/*
 * Sorts a sound by its first bytes into WAV, MP3 or a kind the player cannot play, and turns the
 * first two into a WAV source with a description. soundForPlayer reads the start once and passes
 * it along: a WAV goes through readWave unchanged, a recognised foreign kind ends in a Problem,
 * and whatever remains is tried as MP3. Both successful paths end in readWave and describeWave, so
 * an MP3 wrapped in a WAV meets the same format rules as a WAV given directly.
 */
#include "tools/sound/sound_input.h"

#include <algorithm>
#include <string_view>

#include "base/content_kind.h"
#include "tools/foundation/grouped_number.h"
#include "tools/sound/mp3_wave.h"
#include "tools/sound/mpeg_audio.h"
#include "tools/sound/wave_file.h"

namespace tamrivo::tool {

namespace {

// A kind of sound the player cannot play: its name, and the file name
// extension that ffmpeg knows it by.
struct OtherSound {
  // Follows "the sound is " in the message, so a container's name brings its own article.
  const char* name;
  // Without the dot: it completes "song." in the ffmpeg command.
  const char* extension;
};

// An Ogg stream names its codec in its first packet, after the first
// page's 27-byte header and its segment table.
OtherSound oggKind(std::span<const std::uint8_t> start) {
  constexpr std::size_t segmentCountField = 26;
  // One segment puts the packet at 28, the full 255 put it at 282, still within soundKindBytes.
  // With too short a start the offset is 0, where "OggS" stands, so no codec matches and the
  // general Ogg answer is given.
  const std::size_t packet =
      start.size() > segmentCountField ? 27 + std::size_t{start[segmentCountField]} : 0;
  // The FLAC signature is two literals because F is a hex digit and would be read into the \x7F
  // escape.
  const struct {
    std::string_view signature;
    OtherSound sound;
  } codecs[] = {{"\x01vorbis", {"Ogg Vorbis", "ogg"}},
                {"OpusHead", {"Opus", "opus"}},
                {"\x7F"
                 "FLAC",
                 {"FLAC in Ogg", "oga"}},
                {"Speex   ", {"Speex in Ogg", "spx"}}};
  for (const auto& codec : codecs) {
    if (holdsAt(start, packet, codec.signature)) return codec.sound;
  }
  return {"an Ogg file", "ogg"};
}

// ADTS: a 12-bit sync and the layer bits 00, which MPEG audio does not use.
bool startsAsAdts(std::span<const std::uint8_t> start) {
  // The mask ignores the version bit and the checksum bit: 0xF1 and 0xF9 both give 0xF0, while an
  // MP3's 0xFB gives 0xF2 and is refused.
  return start.size() >= 2 && start[0] == 0xFF && (start[1] & 0xF6) == 0xF0;
}

std::optional<OtherSound> otherSound(std::span<const std::uint8_t> start) {
  if (holdsAt(start, 0, "OggS")) return oggKind(start);
  if (holdsAt(start, 0, "fLaC")) return OtherSound{"FLAC", "flac"};
  // An MP4 box begins with its four-byte size, so its type is at 4.
  if (holdsAt(start, 4, "ftyp")) return OtherSound{"an MP4/M4A file (AAC)", "m4a"};
  if (startsAsAdts(start) || holdsAt(start, 0, "ADIF")) return OtherSound{"AAC", "aac"};
  if (holdsAt(start, 0, "#!AMR")) return OtherSound{"AMR", "amr"};
  if (holdsAt(start, 0, "FORM") && (holdsAt(start, 8, "AIFF") || holdsAt(start, 8, "AIFC"))) {
    return OtherSound{"AIFF", "aiff"};
  }
  return std::nullopt;
}

}  // namespace

Check otherSoundKind(std::span<const std::uint8_t> start) {
  if (const std::optional<OtherSound> other = otherSound(start)) {
    return Problem{std::string("the sound is ") + other->name +
                   ", which the player cannot play; convert it to MP3 or WAV first, e.g. with "
                   "ffmpeg -i song." +
                   other->extension + " song.mp3"};
  }
  // MIDI is tested here and not in otherSound because its remedy is another option, not ffmpeg;
  // unplayableSoundName therefore gives no name for it.
  if (contentKindOf(start) == ContentKind::midi) {
    return Problem{"the sound is a MIDI tune; give it with --midi, not as the WAV sound"};
  }
  return std::nullopt;
}

std::optional<std::string> unplayableSoundName(std::span<const std::uint8_t> start) {
  if (const std::optional<OtherSound> other = otherSound(start)) return other->name;
  return std::nullopt;
}

bool startsAsMp3(std::span<const std::uint8_t> start) {
  return contentKindOf(start) == ContentKind::mp3 || readMpegHeader(start).has_value();
}

namespace {

Outcome<PlayerSound> waveAsItIs(const ByteSource& input) {
  const Outcome<WaveSound> sound = readWave(input);
  if (!sound) return sound.problem();
  return PlayerSound{input, describeWave(*sound), {}, {}};
}

Outcome<PlayerSound> mp3AsItIs(const ByteSource& input, std::span<const std::uint8_t> start) {
  const Outcome<Mp3Stream> stream = readMp3(input);
  // startsAsMp3 only chooses the message: a file whose start is not MP3 is still accepted when
  // readMp3 finds usable frames further on.
  if (!stream && !startsAsMp3(start)) {
    return Problem{"the sound is neither a WAV (RIFF/WAVE) nor an MP3"};
  }
  if (!stream) return stream.problem();
  PlayerSound sound{mp3AsWave(input, *stream), "", {}, {}};
  const Outcome<WaveSound> wave = readWave(sound.wave);
  if (!wave) return wave.problem();
  sound.description = describeWave(*wave) + ", " + grouped(stream->frames) + " " +
                      stream->format.name() + " frames";
  if (!stream->headerFrame.empty()) {
    sound.notes.push_back("the MP3's " + stream->headerFrame +
                          " header frame is left out: it holds the encoder's table, not sound");
  }
  if (stream->skippedBytes != 0) {
    sound.warnings.push_back(grouped(stream->skippedBytes) +
                             " bytes of the MP3 are neither frames nor tags; they are left out");
  }
  // Tests presence, not value, so an offset of 0 would be reported too.
  if (stream->cutFrameAt) {
    sound.warnings.push_back("the MP3's last frame, at offset " + grouped(*stream->cutFrameAt) +
                             ", is cut short by the end of the file; it is left out");
  }
  return sound;
}

}  // namespace

Outcome<PlayerSound> soundForPlayer(const ByteSource& input) {
  const Bytes start = input.read(0, soundKindBytes);
  if (contentKindOf(start) == ContentKind::wave) return waveAsItIs(input);
  // Must come before the MP3 attempt, which skips bytes that are not frames and could take chance
  // matches in another format for sound.
  if (Check other = otherSoundKind(start)) return *other;
  return mp3AsItIs(input, start);
}

}  // namespace tamrivo::tool
