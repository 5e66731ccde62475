#pragma once
// Whole-file reads and writes that never leave a half-written output.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "tools/foundation/byte_source.h"
#include "tools/foundation/problem.h"

namespace tamrivo::tool {

// The most a payload record holds: the player reads its length as a positive
// signed 32-bit number.
inline constexpr std::uint64_t largestRecord = 0x7FFFFFFF;

// Why `file` cannot be read as a player, or none when it can: it must be a
// regular file (a device or FIFO may never end), of any size.
Check whyNotAPlayer(const std::filesystem::path& file);

// Why `file` cannot be taken as an input that becomes a record, or none when
// it can: a regular file that fits a record.
Check whyNotAnInput(const std::filesystem::path& file);

// Why `target` may not be written, or none when it may: what stands there
// must be a regular file, since renaming onto a link, device or folder would
// replace that entry itself.
Check outputProblem(const std::filesystem::path& target);

// The bytes of an input file, or why they cannot be read.
Outcome<Bytes> readWholeFile(const std::filesystem::path& file);

// The name as the player's file services take it: UTF-8, whatever the
// system's code page.
std::string platformPath(const std::filesystem::path& file);

// True when both names lead to one existing file (also through links).
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// An input file as a source read when needed, or why it cannot be.
Outcome<ByteSource> openInput(const std::filesystem::path& file);
// A player (or a GIF) to look into, read when needed: records are limited
// in size, the file that holds them is not.
Outcome<ByteSource> openPlayer(const std::filesystem::path& file);

// A file written beside its target under a temporary name and renamed into
// place by commit(); until then the target is untouched, and the temporary
// file goes away with this object.
class PendingFile {
 public:
  explicit PendingFile(std::filesystem::path target);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Replaces the temporary file's contents.
  Check write(std::span<const std::uint8_t> bytes);
  // The same with contents given as pieces, one after another.
  Check write(std::span<const ByteSource> pieces);
  // The same in steps, for contents made piece by piece in any order:
  // opens the temporary file empty, ...
  Check open();
  // ... writes `bytes` at `offset` (a gap before them reads as zeros), ...
  Check writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  // ... and closes it `size` bytes long, zeros after what was written.
  Check close(std::uint64_t size);
  const std::filesystem::path& temporaryPath() const { return temporary_; }
  // Renames the written file onto the target, executable when asked.
  Check commit(bool executable);

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::ofstream out_;
  std::uint64_t position_ = 0;  // where out_ writes next
  bool written_ = false;
};

}  // namespace tamrivo::tool
