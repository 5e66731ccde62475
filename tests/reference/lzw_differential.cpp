/*
 * Decodes each image twice with both decoders, once over each fill, and turns the first
 * disagreement into text. Every decode gets its own cursor, bitmap and state, while the two
 * decoder objects live through the whole list, so string tables left by one image are there for
 * the next. Outcomes are compared first and the tables only when those agree.
 */
#include "reference/lzw_differential.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>

#include "gif/lzw_decoder.h"
#include "reference/reference_lzw_decoder.h"

namespace tamrivo::reference {

namespace {

// What a decoder made of one image.
struct Outcome {
  GifStop result;
  std::int32_t pos;
  bool detached;
  std::int32_t decodeRow;
  std::vector<std::uint8_t> pixels;  // the target's storage rows
};

// A row that received a line shows it over `fill`; two fills that differ in
// every bit show exactly which bytes the lines covered.
constexpr std::uint8_t fills[] = {0x00, 0xFF};

// One body serves both decoders: the unqualified decodeImageData call picks its overload by the
// decoder's type, from the namespace that type lives in.
template <typename Decoder>
Outcome decodeOnce(Decoder& decoder, const DifferentialImage& image, std::uint8_t fill) {
  GifSubBlockCursor source{image.stream, 0};
  IndexedBitmap target{};
  createBitmap(target, image.targetWidth, image.targetHeight);
  const auto bytes =
      static_cast<std::size_t>(target.stride) * static_cast<std::size_t>(target.height);
  std::memset(target.pixels, fill, bytes);
  DecodeState state{&source, &target, 0, image.interlaced ? 0x40u : 0u};
  const GifStop result = decodeImageData(decoder, state, image.lineWidth);
  // The pixels are copied out here because the bitmap's storage is given back on the next line.
  Outcome outcome{result, static_cast<std::int32_t>(source.at), state.decodeSource == nullptr,
                  state.decodeRow, std::vector<std::uint8_t>(target.pixels, target.pixels + bytes)};
  releaseBitmap(target);
  return outcome;
}

std::string describe(const Outcome& outcome) {
  std::ostringstream text;
  text << "result " << static_cast<int>(outcome.result) << ", pos " << outcome.pos << ", "
       << (outcome.detached ? "detached" : "attached") << ", decodeRow " << outcome.decodeRow;
  return text.str();
}

std::string compareOutcomes(const Outcome& fast, const Outcome& plain) {
  if (fast.result != plain.result || fast.pos != plain.pos || fast.detached != plain.detached ||
      fast.decodeRow != plain.decodeRow) {
    return "fast: " + describe(fast) + "; reference: " + describe(plain);
  }
  // Both targets were created with the same size, so the two pixel vectors are equally long and
  // one end iterator is enough.
  const auto at = std::mismatch(fast.pixels.begin(), fast.pixels.end(), plain.pixels.begin()).first;
  if (at == fast.pixels.end()) return "";
  std::ostringstream text;
  text << "pixels differ at byte " << (at - fast.pixels.begin()) << " of the target";
  return text.str();
}

std::string compareTables(const tamrivo::LzwDecoder& fast, const LzwDecoder& plain) {
  if (fast.codeWidth != plain.codeWidth || fast.nextFreeSlot != plain.nextFreeSlot) {
    return "code width or next free slot differ";
  }
  // Whole arrays are compared, including entries at or above nextFreeSlot that an earlier image
  // left behind.
  if (!std::equal(std::begin(fast.prefix), std::end(fast.prefix), std::begin(plain.prefix)) ||
      !std::equal(std::begin(fast.suffix), std::end(fast.suffix), std::begin(plain.suffix))) {
    return "string tables differ";
  }
  return "";
}

}  // namespace

std::string firstDifference(const std::vector<DifferentialImage>& images) {
  // make_unique value-initialises both decoders, so their tables start zeroed, as the reference
  // decoder requires.
  auto fast = std::make_unique<tamrivo::LzwDecoder>();
  auto plain = std::make_unique<LzwDecoder>();
  for (std::size_t i = 0; i < images.size(); ++i) {
    // A pixel of value 0 that only one decoder wrote goes unnoticed over 0x00, but over 0xFF the
    // other one's byte still reads 0xFF.
    for (const std::uint8_t fill : fills) {
      std::string difference =
          compareOutcomes(decodeOnce(*fast, images[i], fill), decodeOnce(*plain, images[i], fill));
      if (difference.empty()) difference = compareTables(*fast, *plain);
      if (!difference.empty()) return "image " + std::to_string(i) + ": " + difference;
    }
  }
  return "";
}

}  // namespace tamrivo::reference
