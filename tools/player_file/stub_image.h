#pragma once
// A player's stub as its PE headers describe it: how many bytes its image
// takes, whether a signature's certificate table follows, and which stub it is.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "tools/foundation/problem.h"

namespace tamrivo::tool {

// Enough of a file's start for its PE headers and section table.
inline constexpr std::size_t stubHeadersLength = 4096;

// The security directory's entry: where the certificate table of a
// signature lies in the file. Empty when the file is not signed.
struct CertificateTable {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  bool present() const { return size != 0; }
};

struct StubImage {
  std::uint16_t machine = 0;
  std::uint64_t imageBytes = 0;  // the headers and every section's raw data
  CertificateTable certificates;
  // Where signing writes into the headers: the image's checksum and the
  // security directory's entry. Outside them a signed stub is the stub it was.
  std::uint64_t checksumAt = 0;
  std::uint64_t securityEntryAt = 0;
};

// Reads `headers`, a file's first bytes (stubHeadersLength or the whole
// file); a problem when they hold no readable PE image.
Outcome<StubImage> readStubImage(std::span<const std::uint8_t> headers);

// Which stub `image`, a player's first imageBytes bytes, is: "the built-in
// 32-bit player" (signed after packing or not), "the x86_64 player" or
// "another stub".
std::string stubIdentity(std::span<const std::uint8_t> image, const StubImage& stub);

// A stub that carries a signature is refused: the records packed after it
// would break the signature, and Windows would show the player as tampered.
Check signedStubProblem(const StubImage& stub);

}  // namespace tamrivo::tool
