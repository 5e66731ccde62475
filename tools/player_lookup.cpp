/*
 * Looks up one kind of payload in a file and gives either its place or its bytes, with a Lookup
 * object holding the source file for the length of each call.
 */
#include "tools/player_lookup.h"

namespace tamrivo::tool {

namespace {

constexpr std::uint32_t lengthFieldSize = 4;

// Closes the lookup's file on every way out.
struct Lookup {
  // Comes before `length` because setting `length` fills it, and members are initialised in the
  // order declared.
  Locator locator;
  std::int32_t length;
  Lookup(const std::filesystem::path& file, const PayloadKind& kind)
      : length(findPayload(locator, platformPath(file).c_str(), kind.marker)) {}
  ~Lookup() { closeSourceFile(locator); }
  Lookup(const Lookup&) = delete;
  Lookup& operator=(const Lookup&) = delete;
};

}  // namespace

FoundRecord lookUp(const std::filesystem::path& file, const PayloadKind& kind) {
  const Lookup lookup(file, kind);
  if (lookup.length <= 0) return {lookup.length, 0};
  // The data starts just past the 4-byte length field that the scan offset points to.
  return {lookup.length, lookup.locator.scanOffset + lengthFieldSize};
}

std::optional<Bytes> readFoundPayload(const std::filesystem::path& file, const PayloadKind& kind,
                                      std::string& problem) {
  Lookup lookup(file, kind);
  if (lookup.length <= 0) {
    // `problem` is written only where nothing is returned; on success it keeps its old text.
    problem = std::string("no ") + kind.label + " record";
    return std::nullopt;
  }
  // Made only after the test above, so its size is positive.
  PayloadBuffer buffer(lookup.length);
  if (readPayload(lookup.locator, buffer) != 1) {
    problem = std::string("the ") + kind.label + " record claims " + std::to_string(lookup.length) +
              " bytes, more than the file holds";
    return std::nullopt;
  }
  return Bytes(buffer.data, buffer.data + buffer.size);
}

}  // namespace tamrivo::tool
