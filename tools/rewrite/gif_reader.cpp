/*
 * Walks a GIF's blocks and hands out its images one at a time, decoded and with the settings that
 * apply to them. The constructor checks the header and reads the global table; after a problem
 * there, next() gives no image. On the way to an image, next() passes the extensions to
 * readExtension(), which keeps the graphic control fields until readImage() takes them. The loop
 * count and the flags cover just the blocks passed so far, so they are final once next() has
 * returned false.
 */
#include "tools/rewrite/gif_reader.h"

#include <algorithm>
#include <string_view>

#include "gif/gif_scanner.h"
#include "gif/lzw_decoder.h"
#include "tools/gif/gif_blocks.h"

namespace tamrivo::tool {

namespace {

bool isLoopExtension(std::span<const std::uint8_t> identifier) {
  const std::string_view name(reinterpret_cast<const char*>(identifier.data()), identifier.size());
  // Both names are 11 bytes long, the identifier and its authentication code together.
  return name == "NETSCAPE2.0" || name == "ANIMEXTS1.0";
}

// A browser's reading: graphic control extensions it refuses are stepped
// over, and an image's data ends at a code that no table holds.
constexpr GifReadOptions browserReading{.stepOverRefusedControl = true, .badCodeEndsImage = true};

}  // namespace

GifReader::GifReader(std::span<const std::uint8_t> gif)
    : gif_(gif), blocks_{gif, 0, browserReading} {
  if (gif.empty()) {
    problem_ = Problem{"the GIF is empty"};
    return;
  }
  if (!startsAsGif(gif)) {
    problem_ = Problem{"not a GIF: it does not start with GIF87a or GIF89a"};
    return;
  }
  // The size and the packed byte read below lie inside these bytes, so this test has to come
  // first.
  if (gif.size() < screenDescriptorEnd) {
    problem_ = Problem{"the GIF ends inside its logical screen descriptor"};
    return;
  }
  screen_.width = word(signatureLength);
  screen_.height = word(signatureLength + 2);
  const std::uint8_t packed = gif[screenPackedAt];
  blocks_.at = firstBlockOffset(gif);
  // A table that ends exactly with the file is still whole, hence no error at equality. The test
  // also keeps the reads in colourTable() inside the file.
  if (blocks_.at > gif.size()) {
    problem_ = Problem{"the GIF ends inside its global colour table"};
    return;
  }
  if (packed & colorTableFlag) {
    screen_.globalTable = colourTable(screenDescriptorEnd, packed & colorTableSizeBits);
  }
  decoder_ = std::make_unique<LzwDecoder>();
}

// Defined here, where LzwDecoder is a complete type, as deleting it needs.
GifReader::~GifReader() = default;

ColourList GifReader::colourTable(std::size_t at, int sizeBits) const {
  // Size bits of 0 give 2 colours and 7 give 256. Callers make sure first that the whole table
  // lies in the file.
  ColourList table(std::size_t{2} << sizeBits);
  for (Colour& colour : table) {
    colour = rgb(gif_[at], gif_[at + 1], gif_[at + 2]);
    at += 3;
  }
  return table;
}

void GifReader::readExtension(const GifBlockScan& block) {
  // Two bytes on, past the extension introducer and the label.
  const std::size_t at = block.offset + 2;  // the first sub-block
  const auto has = [&](std::size_t bytes) { return at + bytes <= gif_.size(); };
  if (block.label == graphicControlLabel) {
    const GraphicControl control = graphicControlAt(gif_, block.offset);
    // A control that a browser refuses leaves the fields of an earlier one waiting for the image.
    if (control.browserReads) {
      pendingDisposal_ = control.disposal;
      pendingDelay_ = control.delay;
      pendingTransparent_ = control.transparentIndex;
    }
    if (!control.browserReads || !control.playerReads) irregular_ = true;
  } else if (block.label == applicationLabel && has(16) && gif_[at] == 11 &&
             isLoopExtension(gif_.subspan(at + 1, 11)) && gif_[at + 12] >= 3 &&
             gif_[at + 13] == 1) {
    // The 16 bytes are the length 11, the name, the next sub-block's length, the 1 and this word.
    // A later loop extension replaces an earlier one.
    loopCount_ = word(at + 14);
  } else if (block.label == applicationLabel && has(12) && gif_[at] == playerFormMark.size() &&
             std::equal(playerFormMark.begin(), playerFormMark.end(), gif_.begin() + at + 1)) {
    playerForm_ = true;
  }
}

bool GifReader::next(GifImage& image) {
  GifBlockScan block;
  while (!problem_ && blocks_.next(block)) {
    if (block.image) return readImage(block, image);
    readExtension(block);
  }
  return false;
}

bool GifReader::readImage(const GifBlockScan& block, GifImage& image) {
  // The descriptor and one byte more, and the local colour table, must be
  // there; the minimum code size may be missing (the image is then cut).
  // Otherwise Chromium has no image, and the reader has stopped in it.
  if (block.offset + imageDescriptorSize >= gif_.size() || block.codeSizeOffset > gif_.size()) {
    return false;
  }
  image.left = word(block.offset + 1);
  image.top = word(block.offset + 3);
  image.width = word(block.offset + 5);
  image.height = word(block.offset + 7);
  // The caller may pass the same GifImage again, so the last image's table must go.
  image.localTable.reset();
  if (block.packed & colorTableFlag) {
    image.localTable = colourTable(block.tableOffset, block.packed & colorTableSizeBits);
  }
  image.transparentIndex = pendingTransparent_;
  image.disposal = pendingDisposal_;
  image.delay = pendingDelay_;
  // A graphic control extension holds for one image, so the next one starts from the defaults.
  pendingTransparent_ = -1;
  pendingDisposal_ = 0;
  pendingDelay_ = 0;
  if (image.width == 0 || image.height == 0) irregular_ = true;
  decode(image, block);
  return true;
}

void GifReader::decode(GifImage& image, const GifBlockScan& block) {
  // In 64 bits, because 65535 × 65535 does not fit an int.
  const auto area = static_cast<std::int64_t>(image.width) * image.height;
  image.rowDecoded.assign(static_cast<std::size_t>(image.height), 0);
  // Freed before the size is tested, so an image past the budget does not keep the pixels of the
  // one before.
  image.pixels.release();
  if (area > largestPicture) {
    image.stop = GifStop::pastBudget;
    return;
  }
  image.stop = area == 0 ? GifStop::complete : decodeLines(image, block);
  // Data that the file cuts off is cut, even with every pixel in it: Chromium
  // shows an image only once its block terminator has come.
  if (!block.complete) image.stop = GifStop::cutBlock;
}

GifStop GifReader::decodeLines(GifImage& image, const GifBlockScan& block) {
  if (!image.pixels.create(image.width, image.height)) return GifStop::outOfMemory;
  const GifImageStop stop = blocks_.decodeImage(block, *decoder_, image.pixels.bitmap());
  const bool interlaced = block.packed & interlaceFlag;
  // `i` counts lines in the order of the data and `row` says where each belongs. Three lines of an
  // interlaced image 10 high mark the rows 0, 8 and 4.
  for (std::int32_t i = 0, row = 0; i < stop.lines; ++i) {
    image.rowDecoded[static_cast<std::size_t>(row)] = 1;
    row = interlaced ? nextInterlacedRow(row, image.height) : row + 1;
  }
  return stop.why;
}

}  // namespace tamrivo::tool
