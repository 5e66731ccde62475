/*
 * Builds a GIF stream in memory, from header to trailer. GifWriter appends every part to one byte
 * buffer, so the order of calls is the order in the stream, and finish must come last. Pixels pass
 * through LzwCompressor, which turns them into codes of growing width, and then CodeWriter, which
 * packs the codes into length-prefixed sub-blocks. encodeGif drives the writer for a whole
 * picture, while compress lets a caller see an image's size before it is put.
 */
#include "tools/gif/gif_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "gif/gif_format.h"
#include "tools/foundation/byte_order.h"

namespace tamrivo::tool {

namespace {

constexpr int maximumCodeBits = 12;
constexpr int tableLimit = 1 << maximumCodeBits;
constexpr std::size_t subBlockLimit = 255;

// Packs codes least significant bit first into data sub-blocks: a block is
// gathered whole, then goes out behind its length byte.
class CodeWriter {
 public:
  explicit CodeWriter(Bytes& out) : out_(out) {}

  // Fewer than 8 bits wait between calls and a code has at most 12, so pending_ never holds more
  // than 19. The 3-bit codes 4, 1, 6, 5 gather to 0xB8C: 0x8C leaves here and 0x0B in finish.
  void put(int code, int bits) {
    pending_ |= static_cast<std::uint64_t>(code) << pendingBits_;
    pendingBits_ += bits;
    while (pendingBits_ >= 8) {
      block_[blockLength_++] = static_cast<std::uint8_t>(pending_);
      pending_ >>= 8;
      pendingBits_ -= 8;
      // Sent as soon as it is full, so block_ has room for the last partial byte in finish.
      if (blockLength_ == subBlockLimit) putBlock();
    }
  }

  void finish() {
    if (pendingBits_ > 0) block_[blockLength_++] = static_cast<std::uint8_t>(pending_);
    if (blockLength_ > 0) putBlock();
    out_.push_back(0);
  }

 private:
  void putBlock() {
    out_.push_back(static_cast<std::uint8_t>(blockLength_));
    out_.insert(out_.end(), block_.begin(),
                block_.begin() + static_cast<std::ptrdiff_t>(blockLength_));
    blockLength_ = 0;
  }

  Bytes& out_;
  std::array<std::uint8_t, subBlockLimit> block_;
  std::size_t blockLength_ = 0;
  std::uint64_t pending_ = 0;
  int pendingBits_ = 0;
};

// The string table as an open-addressing hash from (prefix code, next pixel)
// to code, sized like giflib's so a clear costs little.
class LzwCompressor {
 public:
  LzwCompressor(CodeWriter& writer, int minimumCodeSize)
      : writer_(writer),
        minimumCodeSize_(minimumCodeSize),
        clearCode_(1 << minimumCodeSize),
        endCode_(clearCode_ + 1),
        codeBits_(minimumCodeSize + 1) {}

  // Extends the current string while the table knows it, and sends its code when a pixel breaks
  // it. For pixels 1, 1, 1 and minimumCodeSize 2, clear is 4 and end is 5. The first pair is new,
  // so 1 goes out and the pair becomes code 6; the third pixel completes that pair again, and 6
  // goes out after the loop: 4, 1, 6, 5.
  void compress(std::span<const std::uint8_t> pixels) {
    restart();
    if (pixels.empty()) {
      writer_.put(endCode_, codeBits_);
      return;
    }
    int prefix = pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
      const std::uint8_t pixel = pixels[i];
      const std::uint32_t key = static_cast<std::uint32_t>(prefix) << 8 | pixel;
      std::size_t slot = slotOf(key);
      while (keys_[slot] != emptyKey && keys_[slot] != key) slot = (slot + 1) & (slotCount - 1);
      if (keys_[slot] == key) {
        prefix = codes_[slot];
        continue;
      }
      writer_.put(prefix, codeBits_);
      grow(slot, key);
      prefix = pixel;
    }
    // The loop sends a string only once a pixel breaks it, so the last one is still unsent.
    writer_.put(prefix, codeBits_);
    writer_.put(endCode_, codeBits_);
  }

 private:
  // Twice the number of 12-bit codes, so a free slot always ends the probe in compress. The mask
  // needs a power of two, and the shift in slotOf is made for 2^13.
  static constexpr std::size_t slotCount = 8192;
  // A key takes at most 20 bits, a 12-bit code and a pixel, so none can equal this.
  static constexpr std::uint32_t emptyKey = 0xFFFFFFFFu;

  static std::size_t slotOf(std::uint32_t key) {
    return (key * 2654435761u) >> (32 - 13) & (slotCount - 1);
  }

  // The clear code goes out at the width in use, then everything starts over.
  void restart() {
    writer_.put(clearCode_, codeBits_);
    // codes_ can keep its old values, as it is read only where keys_ matches.
    keys_.fill(emptyKey);
    codeBits_ = minimumCodeSize_ + 1;
    nextCode_ = endCode_ + 1;
  }

  // A decoder adds each entry one code later than we do, so the code width
  // grows once the next free code passes the current width's range. The
  // table starts over one entry short of full, as giflib's does: on data
  // that fills it fast, the shorter run of 12-bit codes is smaller.
  void grow(std::size_t slot, std::uint32_t key) {
    // The slot was found in the old table, so nothing is stored after the restart. The pixel that
    // broke the string starts the next one as its own code, which a clear leaves valid.
    if (nextCode_ == tableLimit - 1) {
      restart();
      return;
    }
    keys_[slot] = key;
    codes_[slot] = static_cast<std::uint16_t>(nextCode_++);
    // With minimumCodeSize 2 the first free code is 6, at 3 bits. Adding code 7 makes the next one
    // 8, which is not yet past the range; adding 8 makes it 9, and the width becomes 4.
    if (nextCode_ > (1 << codeBits_) && codeBits_ < maximumCodeBits) ++codeBits_;
  }

  CodeWriter& writer_;
  const int minimumCodeSize_;
  const int clearCode_;
  const int endCode_;
  int codeBits_;
  int nextCode_ = 0;
  std::array<std::uint32_t, slotCount> keys_;
  std::array<std::uint16_t, slotCount> codes_;
};

// log2 of the colour table size, at least 1 (a table holds 2 entries or more).
int colorTableBits(std::size_t entries) {
  int bits = 1;
  while ((std::size_t{1} << bits) < entries) ++bits;
  return bits;
}

}  // namespace

void appendImageData(Bytes& out, std::span<const std::uint8_t> pixels, int minimumCodeSize) {
  out.push_back(static_cast<std::uint8_t>(minimumCodeSize));
  CodeWriter writer(out);
  LzwCompressor(writer, minimumCodeSize).compress(pixels);
  writer.finish();
}

Bytes compressImageData(std::span<const std::uint8_t> pixels, int minimumCodeSize) {
  Bytes out;
  appendImageData(out, pixels, minimumCodeSize);
  return out;
}

GifWriter::GifWriter(int width, int height, std::span<const Rgb> palette,
                     std::optional<int> loopCount)
    : out_{'G', 'I', 'F', '8', '9', 'a'}, tableBits_(colorTableBits(palette.size())) {
  putLittleEndian(out_, static_cast<std::uint32_t>(width), 2);
  putLittleEndian(out_, static_cast<std::uint32_t>(height), 2);
  // The colour resolution and the table size are 3-bit fields that hold the bits less one: 5
  // colours give tableBits_ 3, and so 2 in each.
  out_.push_back(
      static_cast<std::uint8_t>(colorTableFlag | (tableBits_ - 1) << 4 | (tableBits_ - 1)));
  out_.push_back(0);  // background colour index
  out_.push_back(0);  // pixel aspect ratio: not given
  // A decoder reads as many entries as the size field announces, so black fills the gap: 3 entries
  // after a palette of 5.
  for (std::size_t i = 0; i < (std::size_t{1} << tableBits_); ++i) {
    const Rgb colour = i < palette.size() ? palette[i] : Rgb{0, 0, 0};
    out_.insert(out_.end(), {colour.red, colour.green, colour.blue});
  }
  if (!loopCount) return;
  const std::uint8_t loop[] = {1, static_cast<std::uint8_t>(*loopCount),
                               static_cast<std::uint8_t>(*loopCount >> 8)};
  putApplication("NETSCAPE2.0", loop);
}

void GifWriter::putApplication(std::string_view identifier, std::span<const std::uint8_t> data) {
  out_.insert(out_.end(), {extensionIntroducer, applicationLabel,
                           static_cast<std::uint8_t>(identifier.size())});
  out_.insert(out_.end(), identifier.begin(), identifier.end());
  // Empty data adds no length byte, since a zero there would already be the terminator.
  if (!data.empty()) {
    out_.push_back(static_cast<std::uint8_t>(data.size()));
    out_.insert(out_.end(), data.begin(), data.end());
  }
  out_.push_back(0);
}

void GifWriter::putComment(const std::string& comment) {
  out_.insert(out_.end(), {extensionIntroducer, commentLabel});
  for (std::size_t at = 0; at < comment.size(); at += subBlockLimit) {
    const std::size_t length = std::min(subBlockLimit, comment.size() - at);
    out_.push_back(static_cast<std::uint8_t>(length));
    out_.insert(out_.end(), comment.begin() + static_cast<std::ptrdiff_t>(at),
                comment.begin() + static_cast<std::ptrdiff_t>(at + length));
  }
  out_.push_back(0);
}

void GifWriter::putImage(const ImageBox& box, std::span<const std::uint8_t> pixels,
                         std::optional<std::uint16_t> delay) {
  putImageHead(box, delay);
  // GIF has no code size below 2, though a two-colour table needs only 1 bit. compress has to use
  // the same size for its bytes to match these.
  appendImageData(out_, pixels, std::max(2, tableBits_));
}

Bytes GifWriter::compress(std::span<const std::uint8_t> pixels) const {
  return compressImageData(pixels, std::max(2, tableBits_));
}

void GifWriter::putCompressedImage(const ImageBox& box, std::span<const std::uint8_t> imageData,
                                   std::optional<std::uint16_t> delay) {
  putImageHead(box, delay);
  out_.insert(out_.end(), imageData.begin(), imageData.end());
}

void GifWriter::putImageHead(const ImageBox& box, std::optional<std::uint16_t> delay) {
  // An image without a delay leaves lastDelayAt_ at the earlier image that had one, so
  // setLastDelay then changes that one. It is an offset because out_ may move as it grows.
  if (delay) lastDelayAt_ = appendGraphicControl(out_, *delay);
  out_.push_back(imageSeparator);
  for (const int field : {box.left, box.top, box.width, box.height}) {
    putLittleEndian(out_, static_cast<std::uint32_t>(field), 2);
  }
  out_.push_back(0);  // no local colour table, not interlaced
}

// Needs an image already put with a delay: until then lastDelayAt_ is 0, which lies in the header.
std::uint16_t GifWriter::lastDelay() const { return littleEndian16(out_, lastDelayAt_); }

void GifWriter::setLastDelay(std::uint16_t delay) { setControlDelay(out_, lastDelayAt_, delay); }

Bytes GifWriter::finish() {
  out_.push_back(gifTrailer);
  // Moved because out_ is a member, which a plain return would copy whole; the writer is spent
  // afterwards.
  return std::move(out_);
}

std::size_t appendGraphicControl(Bytes& out, std::uint16_t delay) {
  out.insert(out.end(), {extensionIntroducer, graphicControlLabel, graphicControlBlockSize, 0});
  // The delay starts 4 bytes into the extension, behind the introducer, label, block size and
  // flags.
  const std::size_t delayAt = out.size();
  putLittleEndian(out, delay, 2);
  out.insert(out.end(), {0, 0});
  return delayAt;
}

// The low byte goes first: 300 is 0x012C and is written as 2C 01.
void setControlDelay(Bytes& gif, std::size_t delayAt, std::uint16_t delay) {
  gif[delayAt] = static_cast<std::uint8_t>(delay);
  gif[delayAt + 1] = static_cast<std::uint8_t>(delay >> 8);
}

Bytes encodeGif(const GifPicture& picture) {
  GifWriter writer(picture.width, picture.height, picture.palette,
                   picture.loops ? std::optional<int>(0) : std::nullopt);
  if (!picture.comment.empty()) writer.putComment(picture.comment);
  for (const GifFrame& frame : picture.frames) {
    writer.putImage({frame.left, frame.top, frame.width, frame.height}, frame.pixels, frame.delay);
  }
  return writer.finish();
}

}  // namespace tamrivo::tool
