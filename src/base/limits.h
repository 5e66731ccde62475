#pragma once
// What an animation may decode to, the same in every build: within what a 32-bit
// process can really hold beside everything else, so that a small file
// declaring huge or countless frames cannot make the player allocate
// gigabytes or decode for minutes.
#include <cstdint>

namespace tamrivo {

// Pixel bytes of all frames together, as the frames' bitmaps allocate them.
inline constexpr std::uint64_t maxFramePixelBytes = std::uint64_t{1} << 30;
inline constexpr std::int32_t maxFrameCount = 65536;

// Screens, canvases and images beyond this many pixels are not decoded: a
// 32-bit player could not hold them, and hostile files must not exhaust memory.
inline constexpr std::int64_t largestPicture = std::int64_t{1} << 26;

// A GIF's logical screen keeps each side in 16 bits: a wider canvas cannot be
// written as the player's GIF.
inline constexpr std::int64_t largestGifSide = 65535;

// Whether one more frame whose bitmap takes `pixelBytes` stays within the
// budget after `framesSoFar` frames of `pixelBytesSoFar`.
inline constexpr bool fitsDecodeBudget(std::uint64_t framesSoFar, std::uint64_t pixelBytesSoFar,
                                       std::uint64_t pixelBytes) {
  return framesSoFar < static_cast<std::uint64_t>(maxFrameCount) &&
         pixelBytes <= maxFramePixelBytes - pixelBytesSoFar;
}

}  // namespace tamrivo
