#pragma once
// The framing of a GIF stream, shared by the parser and the tool's reader
// and writer.
#include <cstddef>
#include <cstdint>

namespace tamrivo {

inline constexpr std::size_t signatureLength = 6;
inline constexpr std::size_t screenDescriptorEnd = 13;  // signature and logical screen descriptor
inline constexpr std::size_t imageDescriptorSize = 10;  // with its separator
inline constexpr std::size_t screenPackedAt = 10;
inline constexpr std::size_t imagePackedAt = 9;  // in the descriptor, counted from its separator

inline constexpr std::uint8_t extensionIntroducer = 0x21;
inline constexpr std::uint8_t imageSeparator = 0x2C;
inline constexpr std::uint8_t gifTrailer = 0x3B;
inline constexpr std::uint8_t graphicControlLabel = 0xF9;
inline constexpr std::uint8_t commentLabel = 0xFE;
inline constexpr std::uint8_t applicationLabel = 0xFF;
inline constexpr std::uint8_t graphicControlBlockSize = 4;
// A graphic control extension, counted from its introducer.
inline constexpr std::size_t controlPackedAt = 3;
inline constexpr std::size_t controlDelayAt = 4;
inline constexpr std::size_t controlTransparentAt = 6;
inline constexpr std::size_t graphicControlSize = 8;  // with its terminator
inline constexpr std::uint8_t controlTransparencyFlag = 0x01;
inline constexpr int controlDisposalShift = 2;

// The packed fields of the screen and image descriptors.
inline constexpr std::uint8_t colorTableFlag = 0x80;
inline constexpr std::uint8_t colorTableSizeBits = 0x07;
inline constexpr std::uint8_t interlaceFlag = 0x40;

inline constexpr int lzwMaxCodeWidth = 12;
inline constexpr int lzwTableSize = 1 << lzwMaxCodeWidth;

// A colour table of `sizeBits` holds 2 << sizeBits colours.
inline constexpr std::int32_t colorTableCount(std::uint8_t sizeBits) { return 2 << sizeBits; }

}  // namespace tamrivo
