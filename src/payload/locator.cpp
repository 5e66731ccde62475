#include "payload/locator.h"

#include <cstring>

namespace tamrivo {

namespace {

bool refill(Locator& locator) {
  std::uint32_t delivered = 0;
  if (!platform::readFile(locator.sourceFile, locator.scanBuffer, scanBufferSize, delivered)) {
    return false;
  }
  locator.scanAvailable = static_cast<std::int32_t>(delivered);
  locator.scanCursor = locator.scanBuffer;
  return delivered > 0;
}

// Consumes bytes up to and including the next "*"; false at the end of the
// file. Jumping with memchr consumes exactly what a byte-by-byte search would.
bool skipToStar(Locator& locator) {
  for (;;) {
    if (locator.scanAvailable == 0 && !refill(locator)) return false;
    const auto* star = static_cast<const char*>(
        std::memchr(locator.scanCursor, '*', static_cast<std::size_t>(locator.scanAvailable)));
    if (star == nullptr) {
      locator.scanOffset += static_cast<std::uint32_t>(locator.scanAvailable);
      locator.scanAvailable = 0;
      continue;
    }
    const auto taken = static_cast<std::int32_t>(star - locator.scanCursor) + 1;
    locator.scanOffset += static_cast<std::uint32_t>(taken);
    locator.scanAvailable -= taken;
    locator.scanCursor = star + 1;
    return true;
  }
}

// Matches the marker's name and the ":" after a "*". A byte that differs is
// consumed, even when it is itself a "*".
bool matchRestOfHead(Locator& locator, const char* name) {
  for (const char* wanted = name; *wanted != '\0'; ++wanted) {
    if (nextFileByte(locator) != static_cast<unsigned char>(*wanted)) return false;
  }
  return nextFileByte(locator) == ':';
}

std::int32_t readLength(Locator& locator) {
  unsigned char bytes[4];
  std::uint32_t delivered = 0;
  if (!platform::readFile(locator.sourceFile, bytes, sizeof bytes, delivered) ||
      delivered != sizeof bytes) {
    return -1;
  }
  const std::uint32_t length =
      bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
  return static_cast<std::int32_t>(length);
}

}  // namespace

int nextFileByte(Locator& locator) {
  if (locator.scanAvailable == 0 && !refill(locator)) return -1;
  ++locator.scanOffset;
  --locator.scanAvailable;
  return static_cast<unsigned char>(*locator.scanCursor++);
}

std::int32_t findPayload(Locator& locator, const char* path, const char* marker) {
  locator.scanOffset = 0;
  locator.scanAvailable = 0;
  locator.sourceFile = platform::openForReading(path);
  if (locator.sourceFile == platform::noFile) return 0;

  const char* name = marker + markerPrefixLength;
  do {
    if (!skipToStar(locator)) return 0;
  } while (!matchRestOfHead(locator, name));

  // The read-ahead took the file's own position past the head.
  if (!platform::seekFile(locator.sourceFile, locator.scanOffset)) return -1;
  return readLength(locator);
}

int readPayload(Locator& locator, PayloadBuffer& buffer) {
  if (buffer.data == nullptr || buffer.size < 0) return 0;
  std::uint32_t delivered = 0;
  const auto wanted = static_cast<std::uint32_t>(buffer.size);
  return platform::readFile(locator.sourceFile, buffer.data, wanted, delivered) &&
                 delivered == wanted
             ? 1
             : 0;
}

void closeSourceFile(Locator& locator) {
  if (locator.sourceFile == platform::noFile) return;
  platform::closeFile(locator.sourceFile);
  locator.sourceFile = platform::noFile;
}

}  // namespace tamrivo
