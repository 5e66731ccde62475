/*
 * Walks a GIF's blocks in file order and hands out one decoded image per call. The constructor
 * checks the header, reads the global colour table and leaves at_ on the first block. From there
 * next() moves at_ along: extensions leave their values in the pending fields, and the next image
 * descriptor takes them. The code stream of an image is measured before it is decoded, and only
 * lines it fills completely are copied out. Problems in the header go to problem_, while damaged
 * image data shows in the image's own state.
 */
#include "tools/convert/gif_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "gif/gif_scanner.h"
#include "gif/lzw_decoder.h"
#include "gif/row_sink.h"
#include "payload/payload_buffer.h"
#include "picture/indexed_bitmap.h"
#include "tools/convert/code_stream_check.h"
#include "tools/gif/gif_blocks.h"

namespace tamrivo::tool {

namespace {

bool isLoopExtension(std::span<const std::uint8_t> identifier) {
  const std::string_view name(reinterpret_cast<const char*>(identifier.data()), identifier.size());
  return name == "NETSCAPE2.0" || name == "ANIMEXTS1.0";
}

// The image's lines in the order its data delivers them.
std::vector<int> lineOrder(int height, bool interlaced) {
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(height));
  for (int row = 0; row < height; row = interlaced ? nextInterlacedRow(row, height) : row + 1) {
    order.push_back(row);
  }
  return order;
}

}  // namespace

GifReader::GifReader(std::span<const std::uint8_t> gif) : gif_(gif) {
  if (gif.empty()) {
    problem_ = Problem{"the GIF is empty"};
    return;
  }
  if (!startsAsGif(gif)) {
    problem_ = Problem{"not a GIF: it does not start with GIF87a or GIF89a"};
    return;
  }
  if (!has(screenDescriptorEnd)) {
    problem_ = Problem{"the GIF ends inside its logical screen descriptor"};
    return;
  }
  screen_.width = word(6);
  screen_.height = word(8);
  const std::uint8_t packed = gif[10];
  at_ = screenDescriptorEnd;
  if (packed & colorTableFlag) {
    if (!has(colourTableBytes(packed))) {
      problem_ = Problem{"the GIF ends inside its global colour table"};
      return;
    }
    screen_.globalTable = colourTable(packed & colorTableSizeBits);
  }
  decoder_ = std::make_unique<LzwDecoder>();
}

GifReader::~GifReader() = default;

ColourList GifReader::colourTable(int sizeBits) {
  // A size field of 7 gives 2 << 7 = 256 entries and moves at_ on by 768 bytes. Callers must have
  // checked that the table is there.
  ColourList table(std::size_t{2} << sizeBits);
  for (Colour& colour : table) {
    colour = rgb(gif_[at_], gif_[at_ + 1], gif_[at_ + 2]);
    at_ += 3;
  }
  return table;
}

bool GifReader::skipSubBlocks() {
  const GifSubBlocks run = subBlocksFrom(gif_, at_);
  // at_ moves even when the run is incomplete, so decode() can still use the part that is present.
  at_ = run.end;
  return run.complete;
}

bool GifReader::readExtension() {
  if (!has(1)) return false;
  const std::uint8_t label = gif_[at_++];
  // The fields below are read at offsets from the block's length byte without moving at_. Going
  // back here at the end lets skipSubBlocks() pass over known and unknown extensions alike.
  const std::size_t blockStart = at_;
  if (label == graphicControlLabel && has(6) && gif_[at_] >= 4) {
    // A length other than 4 or a missing terminator is only noted; the four values are still
    // taken.
    if (gif_[at_] != 4 || gif_[at_ + 5] != 0) irregular_ = true;
    const std::uint8_t packed = gif_[at_ + 1];
    // The disposal method is three bits wide: a packed byte of 0x09 gives 9 >> 2 & 7 = 2, with the
    // lowest bit left for transparency.
    pendingDisposal_ = packed >> 2 & 7;
    pendingDelay_ = word(at_ + 2);
    pendingTransparent_ = (packed & controlTransparencyFlag) ? gif_[at_ + 4] : -1;
  } else if (label == graphicControlLabel) {
    irregular_ = true;
  } else if (label == applicationLabel && has(16) && gif_[at_] == 11 &&
             isLoopExtension(gif_.subspan(at_ + 1, 11)) && gif_[at_ + 12] >= 3 &&
             gif_[at_ + 13] == 1) {
    // Offsets from the length byte: 11 identifier bytes, the sub-block's length at 12, its id 1 at
    // 13 and the count at 14 and 15, hence the 16 bytes asked for above.
    loopCount_ = word(at_ + 14);
  } else if (label == applicationLabel && has(12) && gif_[at_] == playerFormMark.size() &&
             std::equal(playerFormMark.begin(), playerFormMark.end(), gif_.begin() + at_ + 1)) {
    playerForm_ = true;
  }
  at_ = blockStart;
  return skipSubBlocks();
}

bool GifReader::next(GifImage& image) {
  while (!finished_ && !problem_) {
    if (!has(1)) break;
    const std::uint8_t introducer = gif_[at_++];
    if (introducer == imageSeparator) return readImage(image);
    if (introducer == gifTrailer) {
      end_ = StreamEnd::trailer;
      finished_ = true;
    } else if (introducer != extensionIntroducer) {
      end_ = StreamEnd::unknownBlock;
      finished_ = true;
    } else if (!readExtension()) {
      break;
    }
  }
  // Reached without a trailer or unknown block when the data runs out; end_ then keeps its earlier
  // value. Later calls return false at once.
  finished_ = true;
  return false;
}

bool GifReader::readImage(GifImage& image) {
  if (!has(imageDescriptorSize)) {
    finished_ = true;
    return false;
  }
  image.left = word(at_);
  image.top = word(at_ + 2);
  image.width = word(at_ + 4);
  image.height = word(at_ + 6);
  const std::uint8_t packed = gif_[at_ + 8];
  // The size counts the separator, which next() has already consumed.
  at_ += imageDescriptorSize - 1;
  image.localTable.reset();
  if (packed & colorTableFlag) {
    if (!has(colourTableBytes(packed))) {
      finished_ = true;
      return false;
    }
    image.localTable = colourTable(packed & colorTableSizeBits);
  }
  image.transparentIndex = pendingTransparent_;
  image.disposal = pendingDisposal_;
  image.delay = pendingDelay_;
  // A control extension holds for one image only, so the next one starts without transparency,
  // disposal or delay unless it brings its own.
  pendingTransparent_ = -1;
  pendingDisposal_ = 0;
  pendingDelay_ = 0;
  if (image.width == 0 || image.height == 0) irregular_ = true;
  decode(image, packed & interlaceFlag);
  return true;
}

void GifReader::decode(GifImage& image, bool interlaced) {
  const std::size_t dataStart = at_;
  // The first byte is the LZW minimum code size, which stands outside the sub-blocks and must be
  // stepped over first.
  const bool dataComplete = has(1) && (++at_, skipSubBlocks());
  const auto data = gif_.subspan(dataStart, at_ - dataStart);
  // 64 bits, because 65535 x 65535 does not fit in 32.
  const auto area = static_cast<std::int64_t>(image.width) * image.height;
  // By now at_ is past the data, so the images after an oversized one can still be read.
  if (area > largestPicture) {
    image.pixels.clear();
    image.rowDecoded.assign(static_cast<std::size_t>(image.height), 0);
    image.state = ImageDataState::tooLarge;
    return;
  }
  const CodeStreamExtent extent = checkCodeStream(data, area);

  image.pixels.assign(static_cast<std::size_t>(area), 0);
  image.rowDecoded.assign(static_cast<std::size_t>(image.height), 0);
  // Data that the file cuts off is cut, even with every pixel in it: Chromium
  // shows an image only once its block terminator has come.
  if (!dataComplete) {
    image.state = ImageDataState::cut;
  } else if (extent.pixels >= area) {
    image.state = ImageDataState::complete;
  } else if (extent.end == CodeStreamEnd::invalidCode) {
    image.state = ImageDataState::corrupt;
  } else {
    image.state = ImageDataState::endedEarly;
  }
  // An image without area has no lines to copy, and the division below needs a width above 0.
  if (area == 0) return;
  // A line begun but not finished is dropped: 25 pixels at width 10 give 2 lines.
  const std::int64_t lines = std::min<std::int64_t>(extent.pixels / image.width, image.height);
  if (lines == 0) return;

  PayloadBuffer buffer(static_cast<std::int32_t>(data.size()));
  IndexedBitmap bitmap{};
  createBitmap(bitmap, image.width, image.height);
  if (buffer.data == nullptr || bitmap.pixels == nullptr) {
    releaseBitmap(bitmap);
    image.state = ImageDataState::corrupt;
    return;
  }
  std::memcpy(buffer.data, data.data(), data.size());
  DecodeState state{&buffer, &bitmap, 0, interlaced ? 1u : 0u};
  decodeImageData(*decoder_, state, image.width);
  const std::vector<int> order = lineOrder(image.height, interlaced);
  for (std::int64_t i = 0; i < lines; ++i) {
    // Lines are counted in delivery order, so in a cut interlaced image the decoded rows lie
    // spread over the picture.
    const int row = order[static_cast<std::size_t>(i)];
    image.rowDecoded[static_cast<std::size_t>(row)] = 1;
    // The bitmap stores its bottom line first while image.pixels starts at the top, hence the
    // mirrored row.
    std::memcpy(image.pixels.data() + static_cast<std::size_t>(row) * image.width,
                rowAddress(bitmap, 0, image.height - 1 - row),
                static_cast<std::size_t>(image.width));
  }
  releaseBitmap(bitmap);
}

}  // namespace tamrivo::tool
