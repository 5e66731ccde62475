#pragma once
// Bytes that stay where they are, in memory or in a file, read a buffer at a
// time: a payload of gigabytes costs the tool no more memory than a small one.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "tools/foundation/problem.h"

namespace tamrivo::tool {

using Bytes = std::vector<std::uint8_t>;

class ByteSource {
 public:
  // Bytes in memory, which must outlive the source.
  // Not explicit, so that spans and Bytes stand wherever a source is taken.
  ByteSource(std::span<const std::uint8_t> bytes);
  ByteSource(const Bytes& bytes) : ByteSource(std::span(bytes)) {}
  // `size` bytes of `file` from `offset` on.
  ByteSource(const std::filesystem::path& file, std::uint64_t offset, std::uint64_t size);
  // Sources one after another, read as one.
  explicit ByteSource(std::vector<ByteSource> pieces);
  // Bytes that the source keeps for itself.
  static ByteSource holding(Bytes bytes);

  // `size` bytes of this source from `at` on, read where they are.
  ByteSource slice(std::uint64_t at, std::uint64_t size) const;

  std::uint64_t size() const { return size_; }
  // False when the file could not be opened.
  bool readable() const;
  // Up to `count` bytes from `at`: fewer past the end, or where the file
  // ends sooner than it did when the source was made.
  Bytes read(std::uint64_t at, std::size_t count) const;
  // The last `count` bytes, or all when there are fewer.
  Bytes last(std::size_t count) const;
  // Writes all of it to `out`, seeking over what is zero in a file rather
  // than writing it (the file's size must then be set afterwards); a problem
  // when the file cannot give it whole. `out` reports its own failures.
  Check copyTo(std::ostream& out) const;
  // Up to into.size() bytes from `at` into `into`, as read() gives them; the
  // number read.
  std::size_t readInto(std::uint64_t at, std::span<std::uint8_t> into) const;

 private:
  std::size_t readPiecesInto(std::uint64_t at, std::span<std::uint8_t> into) const;

  std::span<const std::uint8_t> bytes_;
  std::shared_ptr<const Bytes> held_;
  std::shared_ptr<const std::vector<ByteSource>> pieces_;
  std::shared_ptr<std::ifstream> file_;  // shared, so that copies read one file
  std::filesystem::path name_;
  std::uint64_t offset_ = 0;
  std::uint64_t size_ = 0;
};

}  // namespace tamrivo::tool
