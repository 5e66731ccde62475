#include "support/process_player.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <memory>

#include "window/player.h"

namespace tamrivo::testing {

const Bytes twoFrameGif = {
    'G',  'I',  'F',  '8',  '9',  'a',  // signature and version
    0x03, 0x00, 0x02, 0x00,             // logical screen 3 × 2
    0x81,                               // packed: global colour table of 2^(1+1) = 4 entries
    0x00, 0x00,                         // background colour index, aspect ratio
    0x10, 0x20, 0x30,                   // colour 0
    0x40, 0x50, 0x60,                   // colour 1
    0xFF, 0x00, 0x00,                   // colour 2
    0x00, 0xFF, 0x00,                   // colour 3
    0x21, 0xF9, 0x04, 0x00,             // graphic control extension, block size 4, packed
    0x0A, 0x00, 0x00, 0x00,             // delay 10, transparent index, terminator
    0x2C, 0x00, 0x00, 0x00, 0x00,       // image at 0, 0
    0x03, 0x00, 0x02, 0x00, 0x00,       // 3 × 2, not interlaced
    0x02,                               // LZW minimum code size
    0x04, 0x44, 0x34, 0x12, 0x05,       // one sub-block: clear, 0 1 2 3 2 1, end
    0x00,                               // end of the image data
    0x21, 0xF9, 0x04, 0x00,             // graphic control extension, block size 4, packed
    0x14, 0x00, 0x00, 0x00,             // delay 20, transparent index, terminator
    0x2C, 0x00, 0x00, 0x00, 0x00,       // image at 0, 0
    0x03, 0x00, 0x02, 0x00, 0x00,       // 3 × 2, not interlaced
    0x02,                               // LZW minimum code size
    0x04, 0x44, 0x34, 0x12, 0x05,       // one sub-block: clear, 0 1 2 3 2 1, end
    0x00,                               // end of the image data
    0x3B,                               // trailer
};

FreshProcessPlayer::FreshProcessPlayer() {
  // Constructed in place: the locator's read cursor points into itself.
  std::destroy_at(&processPlayer);
  std::construct_at(&processPlayer);
}

FreshProcessPlayer::~FreshProcessPlayer() {
  releaseFrames(processPlayer.picture.animation);
  releaseBitmap(processPlayer.picture.canvas);
  closeSourceFile(processPlayer.locator);
}

::testing::AssertionResult callsMatch(const std::vector<std::string>& calls,
                                      const std::vector<std::string>& patterns) {
  for (std::size_t i = 0; i < calls.size() && i < patterns.size(); ++i) {
    if (fnmatch(patterns[i].c_str(), calls[i].c_str(), FNM_NOESCAPE) != 0) {
      return ::testing::AssertionFailure()
             << "call " << i << " is " << calls[i] << ", expected " << patterns[i];
    }
  }
  if (calls.size() != patterns.size()) {
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << calls.size() << " calls, expected " << patterns.size() << "; calls:";
    for (const auto& call : calls) failure << "\n  " << call;
    return failure;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace tamrivo::testing
