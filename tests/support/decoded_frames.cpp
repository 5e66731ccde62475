/*
 * Reduces one GIF, read by the player's parser or by giflib, to the same list of frames with
 * pixels top line first, so a test can compare and print either result alike.
 */
#include "support/decoded_frames.h"

#include "support/giflib_gifs.h"

namespace tamrivo::testing {

std::ostream& operator<<(std::ostream& out, const DecodedFrame& frame) {
  return out << frame.width << "x" << frame.height << "+" << frame.left << "+" << frame.top
             << " delay " << frame.delay << ", " << frame.pixels.size() << " pixels";
}

std::vector<DecodedFrame> parsedFrames(const Bytes& gif) {
  const ParsedGif parsed(gif);
  std::vector<DecodedFrame> frames;
  for (int i = 0; i < parsed.animation.frameCount; ++i) {
    const AnimationFrame& f = *parsed.animation.frames[i];
    // pixelsTopDown copies the pixels, so the frames stay valid after `parsed` is gone.
    frames.push_back({f.left, f.top, f.width, f.height, f.delay, pixelsTopDown(f.bitmap)});
  }
  return frames;
}

std::vector<DecodedFrame> giflibFrames(const Bytes& gif) {
  std::vector<DecodedFrame> frames;
  for (const GiflibFrame& f : decodeWithGiflib(gif).frames) {
    frames.push_back({f.left, f.top, f.width, f.height, f.delay, f.pixels});
  }
  return frames;
}

}  // namespace tamrivo::testing
