/*
 * Runs findPayload for one kind and turns the locator it fills into an offset and length, a
 * ByteSource over the data, or the bytes themselves. Each lookup lives in a Lookup object for the
 * length of the call. readFoundPayload goes through foundPayload, so both refuse the same records.
 */
#include "tools/player_file/player_lookup.h"

namespace tamrivo::tool {

namespace {

constexpr std::uint32_t lengthFieldSize = 4;

// Closes the lookup's file on every way out.
struct Lookup {
  // Must stay declared before `length`: members are initialised in this order, and the call that
  // sets `length` fills the locator.
  Locator locator;
  std::int32_t length;
  Lookup(const std::filesystem::path& file, const PayloadKind& kind)
      : length(findPayload(locator, platformPath(file).c_str(), kind.marker)) {}
  ~Lookup() { closeSourceFile(locator); }
  // A copy would close the same locator a second time.
  Lookup(const Lookup&) = delete;
  Lookup& operator=(const Lookup&) = delete;
};

}  // namespace

FoundRecord lookUp(const std::filesystem::path& file, const PayloadKind& kind) {
  const Lookup lookup(file, kind);
  if (lookup.length <= 0) return {lookup.length, 0};
  // The scan offset is that of the length field, so an offset of 100 puts the data at 104.
  return {lookup.length, lookup.locator.scanOffset + lengthFieldSize};
}

Outcome<ByteSource> foundPayload(const std::filesystem::path& file, const PayloadKind& kind) {
  const Lookup lookup(file, kind);
  if (lookup.length <= 0) return Problem{std::string("no ") + kind.label + " record"};
  // Checked before anything is made of the length, which may be anything.
  if (!fileHoldsPayload(lookup.locator, lookup.length)) {
    return Problem{std::string("the ") + kind.label + " record claims " +
                   std::to_string(lookup.length) + " bytes, more than the file holds"};
  }
  ByteSource payload(file, lookup.locator.scanOffset + lengthFieldSize,
                     static_cast<std::uint64_t>(lookup.length));
  if (!payload.readable()) return Problem{"cannot read " + file.string()};
  return payload;
}

Outcome<Bytes> readFoundPayload(const std::filesystem::path& file, const PayloadKind& kind) {
  const Outcome<ByteSource> payload = foundPayload(file, kind);
  if (!payload) return payload.problem();
  Bytes bytes = payload->read(0, static_cast<std::size_t>(payload->size()));
  // The size was checked against the file before, so fewer bytes now are reported as a change.
  if (bytes.size() != payload->size()) {
    return Problem{"cannot read " + file.string() + ": it changed while being read"};
  }
  return bytes;
}

}  // namespace tamrivo::tool
