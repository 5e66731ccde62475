#pragma once
// Player-shaped files: some stub bytes, then payload records.
#include <cstdint>
#include <string>
#include <vector>

#include "support/byte_strings.h"

namespace tamrivo::testing {

// "*" name ":", the 32-bit little-endian length of `data`, then `data`.
Bytes payloadRecord(const std::string& name, const Bytes& data);
// The same head with a length of its own, for records that claim more or less.
Bytes payloadRecord(const std::string& name, std::uint32_t length, const Bytes& data);

// The headers of a Windows program and nothing more: an MZ header pointing at
// a PE header for `machine` whose optional header names `subsystem` (2: GUI).
Bytes windowsProgram(std::uint16_t machine = 0x14C, std::uint16_t subsystem = 2);

// A stand-in for the program in front of the records, then the records in order.
Bytes playerFile(const std::vector<Bytes>& records);

// `length` bytes that differ from their neighbours, so a shifted copy shows.
Bytes patternBytes(std::size_t length, unsigned char seed);

}  // namespace tamrivo::testing
