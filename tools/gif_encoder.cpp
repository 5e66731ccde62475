/*
 * Encodes a whole picture as a GIF in one call. encodeGif settles the colour table size once, for
 * both the screen and the frames, then appends the pieces in stream order, from the signature to
 * the trailer. For each frame, LzwCompressor turns pixels into codes and CodeWriter gathers these
 * into sub-blocks; the finished image data is a vector of its own that putFrame copies into the
 * output.
 */
#include "tools/gif_encoder.h"

#include <algorithm>
#include <unordered_map>

#include "tools/byte_order.h"

namespace tamrivo::tool {

namespace {

constexpr int maximumCodeBits = 12;
constexpr int tableLimit = 1 << maximumCodeBits;
constexpr std::size_t subBlockLimit = 255;

// Packs codes least significant bit first into data sub-blocks.
class CodeWriter {
 public:
  explicit CodeWriter(Bytes& out) : out_(out) {}

  void put(int code, int bits) {
    // At most 7 bits wait here and a code has at most 12, so 32 bits are plenty. With 9-bit codes
    // 256 and 5, byte 0 goes out and a 1 stays; then 5 << 1 | 1 is 11, which goes out as the next
    // byte and leaves two zero bits.
    pending_ |= static_cast<std::uint32_t>(code) << pendingBits_;
    pendingBits_ += bits;
    while (pendingBits_ >= 8) {
      putByte(static_cast<std::uint8_t>(pending_));
      pending_ >>= 8;
      pendingBits_ -= 8;
    }
  }

  void finish() {
    if (pendingBits_ > 0) putByte(static_cast<std::uint8_t>(pending_));
    flushBlock();
    out_.push_back(0);
  }

 private:
  void putByte(std::uint8_t byte) {
    block_.push_back(byte);
    if (block_.size() == subBlockLimit) flushBlock();
  }

  void flushBlock() {
    // Nothing waits when the data filled its last sub-block exactly. Writing a length of 0 would
    // end the data before finish does.
    if (block_.empty()) return;
    out_.push_back(static_cast<std::uint8_t>(block_.size()));
    out_.insert(out_.end(), block_.begin(), block_.end());
    block_.clear();
  }

  Bytes& out_;
  Bytes block_;
  std::uint32_t pending_ = 0;
  int pendingBits_ = 0;
};

// The string table as (prefix code, next pixel) -> code.
class LzwCompressor {
 public:
  LzwCompressor(CodeWriter& writer, int minimumCodeSize)
      : writer_(writer),
        minimumCodeSize_(minimumCodeSize),
        clearCode_(1 << minimumCodeSize),
        endCode_(clearCode_ + 1),
        codeBits_(minimumCodeSize + 1) {}

  // Sends the longest string already in the table, stores it with the next pixel added, and starts
  // again from that pixel. Four pixels of value 1 at minimum code size 2 give 4 (clear), 1, 6, 1,
  // 5 (end): code 6 is the pair 1 1, stored when the first 1 went out.
  void compress(std::span<const std::uint8_t> pixels) {
    restart();
    // No string yet; codes are never negative.
    int prefix = -1;
    for (const std::uint8_t pixel : pixels) {
      if (prefix < 0) {
        prefix = pixel;
        continue;
      }
      const auto known = table_.find(key(prefix, pixel));
      if (known != table_.end()) {
        prefix = known->second;
        continue;
      }
      writer_.put(prefix, codeBits_);
      grow(prefix, pixel);
      prefix = pixel;
    }
    // Sends the string still open at the end. An empty image has none and gets only the clear and
    // end codes.
    if (prefix >= 0) writer_.put(prefix, codeBits_);
    writer_.put(endCode_, codeBits_);
  }

 private:
  static std::uint32_t key(int prefix, std::uint8_t pixel) {
    return static_cast<std::uint32_t>(prefix) << 8 | pixel;
  }

  // The clear code goes out at the width in use, then everything starts over.
  void restart() {
    writer_.put(clearCode_, codeBits_);
    table_.clear();
    codeBits_ = minimumCodeSize_ + 1;
    nextCode_ = endCode_ + 1;
  }

  // A decoder adds each entry one code later than we do, so the code width
  // grows once the next free code passes the current width's range.
  void grow(int prefix, std::uint8_t pixel) {
    // Codes up to 4095 are in use and 12 bits hold no more. The current pair is not stored; the
    // clear code goes out 12 bits wide and the table starts afresh.
    if (nextCode_ == tableLimit) {
      restart();
      return;
    }
    table_.emplace(key(prefix, pixel), nextCode_++);
    // At minimum code size 8, entries start at 258 with 9-bit codes. Storing code 511 keeps the
    // width, as 512 is not above 512; storing code 512 raises it to 10. At 12 bits it stays until
    // the restart.
    if (nextCode_ > (1 << codeBits_) && codeBits_ < maximumCodeBits) ++codeBits_;
  }

  CodeWriter& writer_;
  const int minimumCodeSize_;
  const int clearCode_;
  const int endCode_;
  int codeBits_;
  int nextCode_ = 0;
  std::unordered_map<std::uint32_t, int> table_;
};

// log2 of the colour table size, at least 1 (a table holds 2 entries or more).
int colorTableBits(std::size_t entries) {
  int bits = 1;
  while ((std::size_t{1} << bits) < entries) ++bits;
  return bits;
}

// The logical screen descriptor and the global colour table.
void putScreen(Bytes& out, const GifPicture& picture, int tableBits) {
  putLittleEndian(out, static_cast<std::uint32_t>(picture.width), 2);
  putLittleEndian(out, static_cast<std::uint32_t>(picture.height), 2);
  // The bit count goes in less one, twice: four colours give 0x80 | 1 << 4 | 1 = 0x91.
  out.push_back(static_cast<std::uint8_t>(0x80 | (tableBits - 1) << 4 | (tableBits - 1)));
  out.push_back(0);  // background colour index
  out.push_back(0);  // pixel aspect ratio: not given
  // The table is padded with black to the declared size, as a reader skips that many entries to
  // find the first block: 5 colours take 8.
  for (std::size_t i = 0; i < (std::size_t{1} << tableBits); ++i) {
    const Rgb colour = i < picture.palette.size() ? picture.palette[i] : Rgb{0, 0, 0};
    out.insert(out.end(), {colour.red, colour.green, colour.blue});
  }
}

void putLoopForever(Bytes& out) {
  const char application[] = "NETSCAPE2.0";
  out.insert(out.end(), {0x21, 0xFF, 11});
  // Copies 11 characters, leaving out the string's closing zero byte.
  out.insert(out.end(), application, application + 11);
  out.insert(out.end(), {3, 1, 0, 0, 0});  // sub-block 1: loop count 0, forever
}

void putComment(Bytes& out, const std::string& comment) {
  out.insert(out.end(), {0x21, 0xFE});
  // A comment of 600 bytes goes out as 255, 255 and 90.
  for (std::size_t at = 0; at < comment.size(); at += subBlockLimit) {
    const std::size_t length = std::min(subBlockLimit, comment.size() - at);
    out.push_back(static_cast<std::uint8_t>(length));
    out.insert(out.end(), comment.begin() + static_cast<std::ptrdiff_t>(at),
               comment.begin() + static_cast<std::ptrdiff_t>(at + length));
  }
  out.push_back(0);
}

void putFrame(Bytes& out, const GifFrame& frame, int tableBits) {
  // Tests whether a delay is given, not its value: a delay of 0 still gets its extension.
  if (frame.delay) {
    out.insert(out.end(), {0x21, 0xF9, 4, 0});
    putLittleEndian(out, static_cast<std::uint32_t>(*frame.delay), 2);
    out.insert(out.end(), {0, 0});
  }
  out.push_back(0x2C);
  putLittleEndian(out, static_cast<std::uint32_t>(frame.left), 2);
  putLittleEndian(out, static_cast<std::uint32_t>(frame.top), 2);
  putLittleEndian(out, static_cast<std::uint32_t>(frame.width), 2);
  putLittleEndian(out, static_cast<std::uint32_t>(frame.height), 2);
  out.push_back(0);  // no local colour table, not interlaced
  // A table of two colours has 1 bit, but GIF image data needs a minimum code size of at least 2.
  const Bytes data = compressImageData(frame.pixels, std::max(2, tableBits));
  out.insert(out.end(), data.begin(), data.end());
}

}  // namespace

Bytes compressImageData(std::span<const std::uint8_t> pixels, int minimumCodeSize) {
  // The code size byte goes in before the writer starts, since it stands outside the sub-blocks.
  Bytes out{static_cast<std::uint8_t>(minimumCodeSize)};
  CodeWriter writer(out);
  LzwCompressor(writer, minimumCodeSize).compress(pixels);
  writer.finish();
  return out;
}

Bytes encodeGif(const GifPicture& picture) {
  const int tableBits = colorTableBits(picture.palette.size());
  Bytes out{'G', 'I', 'F', '8', '9', 'a'};
  putScreen(out, picture, tableBits);
  if (picture.loops) putLoopForever(out);
  if (!picture.comment.empty()) putComment(out, picture.comment);
  for (const GifFrame& frame : picture.frames) putFrame(out, frame, tableBits);
  out.push_back(0x3B);
  return out;
}

}  // namespace tamrivo::tool
