#include "tools/player_file/stub_image.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "tools/foundation/byte_order.h"
#include "tools/player_file/built_in_stub.h"

namespace tamrivo::tool {

namespace {

// Where the fields are: the PE header's from its "PE\0\0", the optional
// header's from its start, the section table's from each entry's start.
constexpr std::size_t peOffsetField = 0x3C;
constexpr std::size_t machineField = 4;
constexpr std::size_t sectionCountField = 6;
constexpr std::size_t optionalHeaderSizeField = 20;
constexpr std::size_t optionalHeaderStart = 24;
constexpr std::size_t pe32DirectoriesStart = 96;
constexpr std::size_t pe32PlusDirectoriesStart = 112;
constexpr std::size_t checksumField = 64;
constexpr std::size_t checksumSize = 4;
constexpr std::size_t headersSizeField = 60;
constexpr std::uint16_t pe32PlusMagic = 0x20B;
constexpr std::size_t securityDirectory = 4;
constexpr std::size_t directoryEntrySize = 8;
constexpr std::size_t sectionEntrySize = 40;
constexpr std::size_t rawSizeField = 16;
constexpr std::size_t rawOffsetField = 20;
constexpr std::uint16_t x86_64Machine = 0x8664;

// Whether `image` is `original` but for what signing writes into it.
bool sameButSigning(std::span<const std::uint8_t> image, std::span<const std::uint8_t> original,
                    const StubImage& stub) {
  if (image.size() != original.size()) return false;
  std::vector<std::uint8_t> restored(image.begin(), image.end());
  const auto restore = [&](std::uint64_t at, std::size_t length) {
    if (at != 0 && at + length <= original.size()) {
      std::copy_n(original.begin() + static_cast<std::ptrdiff_t>(at), length,
                  restored.begin() + static_cast<std::ptrdiff_t>(at));
    }
  };
  restore(stub.checksumAt, checksumSize);
  restore(stub.securityEntryAt, directoryEntrySize);
  return std::ranges::equal(restored, original);
}

}  // namespace

Outcome<StubImage> readStubImage(std::span<const std::uint8_t> headers) {
  const auto fits = [&](std::uint64_t at, std::uint64_t length) {
    return at + length <= headers.size();
  };
  if (!fits(peOffsetField, 4) || headers[0] != 'M' || headers[1] != 'Z') {
    return Problem{"it does not start with an MZ header"};
  }
  const std::uint64_t pe = littleEndian32(headers, peOffsetField);
  if (!fits(pe, optionalHeaderStart + 2) ||
      !std::equal(headers.begin() + static_cast<std::ptrdiff_t>(pe),
                  headers.begin() + static_cast<std::ptrdiff_t>(pe + 4), "PE\0\0")) {
    return Problem{"no PE header at offset " + std::to_string(pe)};
  }
  StubImage stub;
  stub.machine = static_cast<std::uint16_t>(littleEndian16(headers, pe + machineField));
  const std::uint64_t optional = pe + optionalHeaderStart;
  const std::uint64_t optionalSize = littleEndian16(headers, pe + optionalHeaderSizeField);
  const bool plus = littleEndian16(headers, optional) == pe32PlusMagic;
  const std::uint64_t security = optional +
                                 (plus ? pe32PlusDirectoriesStart : pe32DirectoriesStart) +
                                 securityDirectory * directoryEntrySize;
  if (security + directoryEntrySize <= optional + optionalSize &&
      fits(security, directoryEntrySize)) {
    stub.certificates = {littleEndian32(headers, security), littleEndian32(headers, security + 4)};
    stub.securityEntryAt = security;
  }
  stub.checksumAt = optional + checksumField;
  if (!fits(optional + headersSizeField, 4)) return Problem{"its PE optional header is cut short"};
  stub.imageBytes = littleEndian32(headers, optional + headersSizeField);
  const std::uint64_t sections = optional + optionalSize;
  const std::uint32_t sectionCount = littleEndian16(headers, pe + sectionCountField);
  for (std::uint32_t i = 0; i < sectionCount; ++i) {
    const std::uint64_t entry = sections + i * sectionEntrySize;
    if (!fits(entry, sectionEntrySize)) return Problem{"its section table is cut short"};
    const std::uint64_t rawSize = littleEndian32(headers, entry + rawSizeField);
    const std::uint64_t rawOffset = littleEndian32(headers, entry + rawOffsetField);
    if (rawSize != 0) stub.imageBytes = std::max(stub.imageBytes, rawOffset + rawSize);
  }
  return stub;
}

std::string stubIdentity(std::span<const std::uint8_t> image, const StubImage& stub) {
  const std::span<const std::uint8_t> builtIn = builtInStub();
  if (sameButSigning(image, builtIn, stub)) return "the built-in 32-bit player";
  // Ours by the description in its version information, in UTF-16.
  constexpr std::u16string_view description = u"Quenlor Animation Player";
  std::string wide;
  for (const char16_t unit : description) {
    wide += static_cast<char>(unit & 0xFF);
    wide += static_cast<char>(unit >> 8);
  }
  const bool ours =
      std::search(image.begin(), image.end(), wide.begin(), wide.end()) != image.end();
  if (ours && stub.machine == x86_64Machine) return "the x86_64 player";
  return "another stub";
}

Check signedStubProblem(const StubImage& stub) {
  if (!stub.certificates.present()) return std::nullopt;
  return Problem{"the stub carries a signature (a certificate table of " +
                 std::to_string(stub.certificates.size) + " bytes at offset " +
                 std::to_string(stub.certificates.offset) +
                 "), which the records packed after it would break: give the unsigned stub, and "
                 "sign the player after pack"};
}

}  // namespace tamrivo::tool
