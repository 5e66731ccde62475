#include "payload/locator.h"

#include <cstring>

#include "base/byte_order.h"
#include "payload/head_search.h"

namespace tamrivo {

namespace {

constexpr std::uint32_t lengthFieldSize = 4;

bool refill(Locator& locator) {
  std::uint32_t delivered = 0;
  if (!platform::readFile(locator.sourceFile, locator.scanBuffer, scanBufferSize, delivered)) {
    return false;
  }
  locator.scanAvailable = static_cast<std::int32_t>(delivered);
  locator.scanPosition = 0;
  return delivered > 0;
}

enum class BufferScan { exhausted, headFound, headAtEdge };

// Where the run of "*" that ends at `candidate` begins, not before `from`.
// The scan is between heads there: every earlier "*" since `from` is
// followed by something other than the name's first letter, which it
// consumes at once, so only a "*" right before the candidate can consume it.
const char* starRunStart(const char* from, const char* candidate) {
  const char* start = candidate;
  while (start > from && start[-1] == '*') --start;
  return start;
}

// Looks for a complete head within the bytes already read, as the byte rules
// do: from each "*" it matches the name and the ":", and a byte that differs
// is consumed. Only the stretches around a "*" that a head could start at
// are taken byte by byte. Ends at a head, at the end of the bytes, or at a
// "*" whose match runs past them; that "*" is consumed, the bytes after it
// are not.
BufferScan scanReadBytes(Locator& locator, const char* name, std::size_t nameLength) {
  const char* const unread = locator.scanBuffer + locator.scanPosition;
  const char* next = unread;
  const char* const end = next + locator.scanAvailable;
  BufferScan outcome = BufferScan::exhausted;
  while (outcome == BufferScan::exhausted) {
    const char* candidate = findHeadCandidate(next, end, name[0]);
    if (candidate == end) {
      next = end;
      break;
    }
    // The run of "*" up to the candidate, by the byte rules.
    for (next = starRunStart(next, candidate); next <= candidate;) {
      const auto* star =
          static_cast<const char*>(std::memchr(next, '*', static_cast<std::size_t>(end - next)));
      const char* byte = star + 1;
      std::size_t matched = 0;
      while (byte < end && matched < nameLength && *byte == name[matched]) {
        ++byte;
        ++matched;
      }
      if (byte < end && matched == nameLength && *byte == ':') {
        next = byte + 1;
        outcome = BufferScan::headFound;
        break;
      }
      if (byte == end) {
        next = star + 1;
        outcome = BufferScan::headAtEdge;
        break;
      }
      next = byte + 1;
    }
  }
  const auto taken = static_cast<std::int32_t>(next - unread);
  locator.scanOffset += static_cast<std::uint64_t>(taken);
  locator.scanAvailable -= taken;
  locator.scanPosition += taken;
  return outcome;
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
  unsigned char bytes[lengthFieldSize];
  std::uint32_t delivered = 0;
  if (!platform::readFile(locator.sourceFile, bytes, sizeof bytes, delivered) ||
      delivered != sizeof bytes) {
    return -1;
  }
  return static_cast<std::int32_t>(littleEndian32(bytes));
}

}  // namespace

int nextFileByte(Locator& locator) {
  if (locator.scanAvailable == 0 && !refill(locator)) return -1;
  ++locator.scanOffset;
  --locator.scanAvailable;
  return static_cast<unsigned char>(locator.scanBuffer[locator.scanPosition++]);
}

std::int32_t findPayload(Locator& locator, const char* path, const char* marker) {
  locator.scanOffset = 0;
  locator.scanAvailable = 0;
  locator.sourceFile = platform::openForReading(path);
  if (locator.sourceFile == platform::noFile) return 0;

  const char* name = marker + markerPrefixLength;
  const std::size_t nameLength = std::strlen(name);
  for (bool found = false; !found;) {
    switch (scanReadBytes(locator, name, nameLength)) {
      case BufferScan::headFound:
        found = true;
        break;
      case BufferScan::headAtEdge:
        found = matchRestOfHead(locator, name);
        break;
      case BufferScan::exhausted:
        if (!refill(locator)) return 0;
        break;
    }
  }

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

bool fileHoldsPayload(const Locator& locator, std::int32_t length) {
  std::uint64_t size = 0;
  if (length < 0 || !platform::fileSize(locator.sourceFile, size)) return false;
  const std::uint64_t dataOffset = locator.scanOffset + lengthFieldSize;
  return dataOffset <= size && static_cast<std::uint64_t>(length) <= size - dataOffset;
}

void closeSourceFile(Locator& locator) {
  if (locator.sourceFile == platform::noFile) return;
  platform::closeFile(locator.sourceFile);
  locator.sourceFile = platform::noFile;
}

}  // namespace tamrivo
