/*
 * Implements the file and memory services on POSIX calls, with a file descriptor serving as the
 * FileHandle. Opens that need exclusion go through openLocked, which pairs open with flock; reads
 * and writes loop until the count is met, the file ends or a call fails. Writes and allocations
 * first ask diskRoomFor and allocationRefused, which either come from the test knobs or are the
 * constants below that never limit anything. Both text queries share copyResult for their result
 * convention.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#ifdef TAMRIVO_FAILURE_KNOBS
#include "knobs/failure_knobs.h"
#endif

namespace tamrivo::platform {

namespace {
#ifdef TAMRIVO_FAILURE_KNOBS
// The test build of these services: its knobs make memory or the disk run
// short, and place the Windows directory.
using testing::allocationRefused;
using testing::diskRoomFor;
using testing::windowsDirectoryValue;
#else
constexpr bool allocationRefused(std::size_t /*bytes*/) { return false; }
constexpr std::uint32_t diskRoomFor(std::uint32_t count) { return count; }
constexpr const char* windowsDirectoryValue() { return "/tmp"; }
#endif

std::uint32_t copyResult(const char* value, char* into, std::uint32_t capacity) {
  const std::size_t length = std::strlen(value);
  // "/tmp" has length 4: capacity 5 copies it and returns 4, while capacity 4 returns 5 and leaves
  // the buffer untouched.
  if (length + 1 > capacity) return static_cast<std::uint32_t>(length + 1);
  std::memcpy(into, value, length + 1);
  return static_cast<std::uint32_t>(length);
}

// Sharing modes, as far as the player needs them: flock's exclusive lock
// stands for no sharing, its shared lock for a hold.
FileHandle openLocked(const char* path, int flags, int lock) {
  // The mode 0644 matters only when flags contain O_CREAT.
  const int fd = ::open(path, flags | O_CLOEXEC, 0644);
  if (fd < 0) return noFile;
  // LOCK_NB makes a conflicting lock fail at once instead of blocking the caller. The lock lasts
  // until the descriptor is closed, so closeFile also ends a hold.
  if (::flock(fd, lock | LOCK_NB) == 0) return fd;
  ::close(fd);
  return noFile;
}
}  // namespace

FileHandle openForReading(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  return fd < 0 ? noFile : fd;
}

FileHandle createNewForWriting(const char* path) {
  return openLocked(path, O_WRONLY | O_CREAT | O_EXCL, LOCK_EX);
}

FileHandle reclaimForWriting(const char* path) {
  const FileHandle file = openLocked(path, O_WRONLY, LOCK_EX);
  // Emptied only once the lock is held: O_TRUNC in the open call would wipe a file that another
  // holder is still using.
  if (file != noFile && ::ftruncate(static_cast<int>(file), 0) != 0) {
    ::close(static_cast<int>(file));
    return noFile;
  }
  return file;
}

// Shared locks coexist, so a file can be held several times, but each one keeps out the LOCK_EX of
// reclaimForWriting. openForReading takes no lock and still works on a held file.
FileHandle holdFile(const char* path) { return openLocked(path, O_RDONLY, LOCK_SH); }

bool readFile(FileHandle file, void* into, std::uint32_t count, std::uint32_t& delivered) {
  delivered = 0;
  auto* at = static_cast<unsigned char*>(into);
  // Like ReadFile on a disk file: one call delivers all that is there.
  while (delivered < count) {
    const ssize_t got = ::read(static_cast<int>(file), at + delivered, count - delivered);
    if (got < 0) return false;
    // The end of the file is no failure: the result is true and delivered is less than count.
    if (got == 0) break;
    delivered += static_cast<std::uint32_t>(got);
  }
  return true;
}

bool writeFile(FileHandle file, const void* from, std::uint32_t count, std::uint32_t& written) {
  written = 0;
  const auto* at = static_cast<const unsigned char*>(from);
  // With room for 30 of 100 bytes, the loop writes 30, written becomes 30 and the final comparison
  // returns false.
  const std::uint32_t fitting = diskRoomFor(count);
  while (written < fitting) {
    const ssize_t put = ::write(static_cast<int>(file), at + written, fitting - written);
    if (put <= 0) return false;
    written += static_cast<std::uint32_t>(put);
  }
  return written == count;
}

bool seekFile(FileHandle file, std::uint64_t offset) {
  return ::lseek(static_cast<int>(file), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool fileSize(FileHandle file, std::uint64_t& size) {
  struct stat status;
  if (::fstat(static_cast<int>(file), &status) != 0) return false;
  size = static_cast<std::uint64_t>(status.st_size);
  return true;
}

void closeFile(FileHandle file) { ::close(static_cast<int>(file)); }

bool deleteFile(const char* path) { return ::unlink(path) == 0; }

std::uint32_t environmentVariable(const char* name, char* into, std::uint32_t capacity) {
  const char* value = std::getenv(name);
  // An unset variable gives 0 without touching the buffer.
  return value == nullptr ? 0 : copyResult(value, into, capacity);
}

std::uint32_t windowsDirectory(char* into, std::uint32_t capacity) {
  return copyResult(windowsDirectoryValue(), into, capacity);
}

void* allocateBlock(std::size_t bytes, BlockContents contents) {
  if (allocationRefused(bytes)) return nullptr;
  // A zero-byte request still gives a distinct block, as GlobalAlloc does.
  const std::size_t size = bytes == 0 ? 1 : bytes;
  // Both calls give memory that free accepts, so releaseBlock need not know which was used.
  return contents == BlockContents::cleared ? std::calloc(1, size) : std::malloc(size);
}

void releaseBlock(void* block) { std::free(block); }

}  // namespace tamrivo::platform
