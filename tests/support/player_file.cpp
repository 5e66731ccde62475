/*
 * Builds the inputs for player tests byte by byte: named records with a little-endian length, a
 * PE32 program that is all headers, and a padded file whose records start at offset 600.
 */
#include "support/player_file.h"

namespace tamrivo::testing {

// The length is separate from the data, so a record can claim more or fewer bytes than it holds.
Bytes payloadRecord(const std::string& name, std::uint32_t length, const Bytes& data) {
  return bytesOf("*" + name + ":") + le32(length) + data;
}

Bytes payloadRecord(const std::string& name, const Bytes& data) {
  return payloadRecord(name, static_cast<std::uint32_t>(data.size()), data);
}

Bytes windowsProgram(std::uint16_t machine, std::uint16_t subsystem) {
  // The 24 bytes are the PE signature (4) and file header (20). The program comes to 64 + 24 + 224
  // = 312 bytes.
  constexpr std::size_t pe = 0x40, optionalHeader = pe + 24, optionalHeaderSize = 0xE0;
  Bytes program(optionalHeader + optionalHeaderSize, 0);
  const auto put16 = [&program](std::size_t at, std::uint16_t value) {
    program[at] = static_cast<unsigned char>(value);
    program[at + 1] = static_cast<unsigned char>(value >> 8);
  };
  put16(0, 'M' | 'Z' << 8);
  put16(0x3C, pe);            // where the PE header is
  put16(pe, 'P' | 'E' << 8);  // then two zero bytes
  put16(pe + 4, machine);
  put16(pe + 20, optionalHeaderSize);
  put16(optionalHeader, 0x10B);  // PE32
  put16(optionalHeader + 68, subsystem);
  put16(optionalHeader + 60, static_cast<std::uint16_t>(program.size()));  // all of it is headers
  return program;
}

Bytes playerFile(const std::vector<Bytes>& records) {
  Bytes file = bytesOf("MZ\x90");
  file.resize(600, 0xCC);
  for (const Bytes& record : records) file.insert(file.end(), record.begin(), record.end());
  return file;
}

Bytes patternBytes(std::size_t length, unsigned char seed) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) {
    // i * 7 alone repeats every 256 bytes; the last term shifts each block by one, so byte 256 is
    // seed + 1.
    bytes[i] = static_cast<unsigned char>(seed + i * 7 + (i >> 8));
  }
  return bytes;
}

}  // namespace tamrivo::testing
