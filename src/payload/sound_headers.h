#pragma once
// PlaySound and the MCI sequencer trust the lengths and fields they read
// from a sound file: a WAV whose "fmt " chunk claims 2 GiB, or a block align
// of 0, crashes the system's sound code, and a MIDI track that claims more
// bytes than it holds hangs the sequencer's open. A player's record can be
// edited by anyone, so these are checked before the sound is written out.
#include <cstdint>

namespace tamrivo {

// A RIFF/WAVE whose chunks up to "data" lie within its RIFF length and the
// record, with a first "fmt " chunk whose channels (1 to 64) and block align
// are usable and whose codec bytes (cbSize) lie within the chunk.
bool waveHeaderSound(const std::uint8_t* wave, std::uint32_t size);

// An "MThd" chunk of at least 6 bytes, then at least as many "MTrk" chunks as
// it counts, every chunk up to the last of them within the record.
bool midiChunksSound(const std::uint8_t* midi, std::uint32_t size);

}  // namespace tamrivo
