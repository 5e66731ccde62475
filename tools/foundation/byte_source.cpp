/*
 * Serves bytes from memory, from a region of a file, or from a list of other sources; methods
 * choose by whether pieces_ or file_ is set, and memory is what remains. read() and last() go
 * through readInto(), which clamps the range to size_ and hands lists to readPiecesInto(). Copies
 * and slices of a file source share one stream and its position, so readInto() seeks before every
 * file read.
 */
#include "tools/foundation/byte_source.h"

#include <algorithm>

namespace tamrivo::tool {

namespace {

// What a copy holds at once.
constexpr std::size_t copyBufferSize = std::size_t{1} << 20;

}  // namespace

// With pieces of 10 and 5 bytes, 4 bytes from 8 are 2 from the first piece at 8, then 2 from the
// second at 0: `done` moves the place sought on to 10.
std::size_t ByteSource::readPiecesInto(std::uint64_t at, std::span<std::uint8_t> into) const {
  std::size_t done = 0;
  std::uint64_t pieceStart = 0;
  for (const ByteSource& piece : *pieces_) {
    if (done == into.size()) break;
    const std::uint64_t pieceEnd = pieceStart + piece.size();
    if (at + done < pieceEnd) {
      const std::size_t got = piece.readInto(at + done - pieceStart, into.subspan(done));
      done += got;
      // Going on after a short read would put the next piece's bytes where the lost ones belong.
      if (at + done < pieceEnd) break;  // the piece's file ended sooner
    }
    pieceStart = pieceEnd;
  }
  return done;
}

ByteSource::ByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes), size_(bytes.size()) {}

ByteSource::ByteSource(const std::filesystem::path& file, std::uint64_t offset, std::uint64_t size)
    : file_(std::make_shared<std::ifstream>(file, std::ios::binary)),
      name_(file),
      offset_(offset),
      size_(size) {}

ByteSource::ByteSource(std::vector<ByteSource> pieces)
    : pieces_(std::make_shared<const std::vector<ByteSource>>(std::move(pieces))) {
  for (const ByteSource& piece : *pieces_) size_ += piece.size();
}

// The span is taken after the move, so it points into the vector that held_ keeps; copies of the
// source share that vector.
ByteSource ByteSource::holding(Bytes bytes) {
  auto held = std::make_shared<const Bytes>(std::move(bytes));
  ByteSource source{std::span(*held)};
  source.held_ = std::move(held);
  return source;
}

// Nothing is read here. A start past the end gives an empty source, and a size too large is cut to
// what remains.
ByteSource ByteSource::slice(std::uint64_t at, std::uint64_t size) const {
  ByteSource part = *this;
  const std::uint64_t start = std::min(at, size_);
  part.size_ = std::min(size, size_ - start);
  if (pieces_) {
    std::vector<ByteSource> parts;
    std::uint64_t pieceStart = 0;
    for (const ByteSource& piece : *pieces_) {
      const std::uint64_t pieceEnd = pieceStart + piece.size();
      if (pieceEnd > start && pieceStart < start + part.size_) {
        // With pieces of 10 and 5 bytes, slice(8, 4) asks the first for 4 bytes from 8, which its
        // own slice() cuts to 2, and the second for 2 from 0.
        const std::uint64_t from = std::max(start, pieceStart) - pieceStart;
        parts.push_back(piece.slice(from, start + part.size_ - pieceStart - from));
      }
      pieceStart = pieceEnd;
    }
    return ByteSource(std::move(parts));
  }
  if (file_) {
    // Added to the offset already there, so that a slice of a slice lands in the right place.
    part.offset_ += start;
  } else {
    part.bytes_ =
        bytes_.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(part.size_));
  }
  return part;
}

bool ByteSource::readable() const {
  if (pieces_) {
    return std::all_of(pieces_->begin(), pieces_->end(),
                       [](const ByteSource& piece) { return piece.readable(); });
  }
  return !file_ || file_->is_open();
}

std::size_t ByteSource::readInto(std::uint64_t at, std::span<std::uint8_t> into) const {
  // This also keeps `size_ - at` below from wrapping round.
  if (at >= size_) return 0;
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), size_ - at));
  if (pieces_) return readPiecesInto(at, into.first(wanted));
  if (!file_) {
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at), wanted, into.begin());
    return wanted;
  }
  // An earlier read that met the end of the file leaves the stream failed, and seeking would then
  // do nothing.
  file_->clear();
  file_->seekg(static_cast<std::streamoff>(offset_ + at));
  file_->read(reinterpret_cast<char*>(into.data()), static_cast<std::streamsize>(wanted));
  return static_cast<std::size_t>(std::max<std::streamsize>(file_->gcount(), 0));
}

Bytes ByteSource::read(std::uint64_t at, std::size_t count) const {
  // Sized by what the source has left, so a huge `count` costs no extra memory; the resize then
  // drops what the file did not give.
  Bytes bytes(
      static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - std::min(at, size_))));
  bytes.resize(readInto(at, bytes));
  return bytes;
}

Bytes ByteSource::last(std::size_t count) const {
  const std::uint64_t taken = std::min<std::uint64_t>(count, size_);
  return read(size_ - taken, static_cast<std::size_t>(taken));
}

Check ByteSource::copyTo(std::ostream& out) const {
  if (pieces_) {
    for (const ByteSource& piece : *pieces_) {
      if (Check problem = piece.copyTo(out)) return problem;
    }
    return std::nullopt;
  }
  if (!file_) {
    out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(size_));
    return std::nullopt;
  }
  Bytes buffer(copyBufferSize);
  for (std::uint64_t at = 0; at < size_ && out;) {
    const std::size_t got = readInto(at, buffer);
    if (got == 0) {
      return Problem{"cannot read " + name_.string() + ": it is shorter than when it was checked"};
    }
    const auto piece = std::span(buffer).first(got);
    // Zeros are skipped, so that a sparse input stays sparse; the writer
    // gives the file its full size at the end.
    if (std::all_of(piece.begin(), piece.end(), [](std::uint8_t byte) { return byte == 0; })) {
      out.seekp(static_cast<std::streamoff>(got), std::ios::cur);
    } else {
      out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(got));
    }
    at += got;
  }
  return std::nullopt;
}

}  // namespace tamrivo::tool
