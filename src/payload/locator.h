#pragma once
// Payload records in a file: "*", a marker name, ":", a 32-bit little-endian
// length, the data. The player looks each one up by scanning its own file.
#include <cstdint>

#include "payload/payload_buffer.h"
#include "platform/files.h"

namespace tamrivo {

// The three leading "-" keep these constants from forming a record head in
// the player's own image; the lookup matches the name after them.
inline constexpr char gifMarker[] = "---GIF_BEGINS_HERE";
inline constexpr char waveMarker[] = "---WAVE_BEGINS_HERE";
inline constexpr char midiMarker[] = "---MIDI_BEGINS_HERE";
inline constexpr int markerPrefixLength = 3;

inline constexpr int scanBufferSize = 4096;

// One lookup at a time: its open file and the scan's read-ahead.
struct Locator {
  platform::FileHandle sourceFile = platform::noFile;
  // Page-aligned, so each read lands in one page.
  alignas(scanBufferSize) char scanBuffer[scanBufferSize] = {};
  // Where the unread bytes of scanBuffer start: an index, so that a copy of
  // a Locator reads its own buffer.
  std::int32_t scanPosition = 0;
  std::int32_t scanAvailable = 0;
  // File offset of the next byte delivered; a record may start past 4 GiB.
  std::uint64_t scanOffset = 0;
};

// Opens `path` into sourceFile and scans for the first complete head of
// `marker`'s name. Returns the record's length with the file at its first
// data byte; 0 when the file cannot be opened or holds no such head (or the
// length is 0); -1 when the length cannot be read in full. Lengths of 2^31
// and more come back negative.
std::int32_t findPayload(Locator& locator, const char* path, const char* marker);

// The next byte of the scan, 0 to 255, or -1 at the end of the file or on a
// failed read.
int nextFileByte(Locator& locator);

// Reads buffer.size bytes at the file's position into buffer.data with one
// read: 1 when exactly that many arrived, else 0 (also when data is null).
int readPayload(Locator& locator, PayloadBuffer& buffer);

// Whether the file that a lookup has just found a record in holds all
// `length` bytes that the record claims, so that no block is made for data
// that is not there.
bool fileHoldsPayload(const Locator& locator, std::int32_t length);

// Closes sourceFile if it holds a file and leaves it empty.
void closeSourceFile(Locator& locator);

}  // namespace tamrivo
