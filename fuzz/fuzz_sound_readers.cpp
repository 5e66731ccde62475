// Any bytes as the sound or the tune given to pack: the WAV and MP3 readers,
// and the MIDI check. What pack takes, the player must take too: a WAV or
// MIDI that pack accepts passes the player's own header checks.
#include <cstddef>
#include <cstdint>
#include <span>

#include "payload/sound_headers.h"
#include "tools/player_file/payload_checks.h"
#include "tools/sound/mpeg_audio.h"
#include "tools/sound/sound_input.h"
#include "tools/sound/wave_file.h"

namespace {

using tamrivo::tool::Bytes;
using tamrivo::tool::ByteSource;

std::uint32_t checkedSize(std::size_t size) { return static_cast<std::uint32_t>(size); }

void expectPlayerTakesTheWave(const ByteSource& wave) {
  const Bytes bytes = wave.read(0, static_cast<std::size_t>(wave.size()));
  if (!tamrivo::waveHeaderSound(bytes.data(), checkedSize(bytes.size()))) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  const ByteSource input(std::span(data, size));
  if (tamrivo::tool::readWave(input)) expectPlayerTakesTheWave(input);
  (void)tamrivo::tool::readMp3(input);
  if (const auto sound = tamrivo::tool::soundForPlayer(input))
    expectPlayerTakesTheWave(sound->wave);
  if (!tamrivo::tool::midiProblem(input) && !tamrivo::midiChunksSound(data, checkedSize(size))) {
    __builtin_trap();
  }
  return 0;
}
