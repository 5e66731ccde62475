/*
 * Tests how a player's GIF is loaded into frames, a colour palette and a canvas the size of the
 * GIF's screen. The tests build a player file from payload records, write it to a temporary folder
 * and pass its path to loadAnimation, which fills a Locator, a PlayerCore and a palette handle.
 * Palette calls are recorded in the standin namespace, so a test can read back what CreatePalette
 * was given. A refused load leaves its file open and may leave frames, which the fixture's
 * TearDown releases. The last test checks the recorded palette functions by themselves.
 */
#include "shell/animation_loading.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "knobs/failure_knobs.h"
#include "platform/win32.h"
#include "support/gif_testing.h"
#include "support/player_file.h"
#include "support/temp_dir.h"

namespace tamrivo {
namespace {

using testing::Bytes;
using testing::payloadRecord;

using testing::threeByTwoGif;

// The same kind of image, but the packed byte lacks the global table flag.
const Bytes gifWithoutGlobalTable = {
    'G',  'I',  'F',  '8',  '9',  'a',  // signature and version
    0x02, 0x00, 0x01, 0x00,             // logical screen 2 × 1
    0x01,                          // packed: no global colour table (size bits set all the same)
    0x00, 0x00,                    // background colour index, aspect ratio
    0x2C, 0x00, 0x00, 0x00, 0x00,  // image at 0, 0
    0x02, 0x00, 0x01, 0x00, 0x00,  // 2 × 1, not interlaced
    0x02,                          // LZW minimum code size
    0x02, 0x0C, 0x0A,              // one sub-block: clear, 1 0, end
    0x00,                          // end of the image data
    0x3B,                          // trailer
};

// A header that announces a global table and ends before it.
const Bytes gifEndingBeforeItsTable = {
    'G',  'I',  'F',  '8',  '9', 'a',  // signature and version
    0x04, 0x00, 0x04, 0x00,            // logical screen 4 × 4
    0x80,                              // packed: global colour table of 2 entries
    0x00, 0x00,                        // background colour index, aspect ratio; nothing follows
};

// Colour i of the generated tables; no two entries and no two channels alike.
std::uint8_t channel(int entry, int which) {
  // The result wraps at 256: entry 100, channel 2 gives 300 + 202 + 7 = 509, stored as 253.
  // Because 3 and 256 share no factor, the 256 entries of the largest table still differ within
  // one channel, so a shifted entry shows up.
  return static_cast<std::uint8_t>(entry * 3 + which * 101 + 7);
}

// A 5 × 4 screen with a global table of 2^(sizeBits+1) entries and no image.
Bytes gifWithTableOnly(int sizeBits) {
  Bytes gif = {
      'G',  'I',  'F',  '8',  '9', 'a',  // signature and version
      0x05, 0x00, 0x04, 0x00,            // logical screen 5 × 4
      0x80,                              // packed: global colour table, size bits set below
      0x00, 0x00,                        // background colour index, aspect ratio
  };
  // The low three bits hold the table size as an exponent: sizeBits 7 makes the byte 0x87, and the
  // table then has 2 << 7 = 256 entries of three bytes each. Values above 7 would spill into the
  // other bits.
  gif[10] = static_cast<std::uint8_t>(0x80 | sizeBits);
  for (int entry = 0; entry < (2 << sizeBits); ++entry) {
    for (int which = 0; which < 3; ++which) gif.push_back(channel(entry, which));  // r, g, b
  }
  gif.push_back(0x3B);  // trailer
  return gif;
}

Bytes playerWithGif(const Bytes& gif) {
  return testing::playerFile(
      {payloadRecord("WAVE_BEGINS_HERE", Bytes{1, 2, 3}), payloadRecord("GIF_BEGINS_HERE", gif)});
}

class AnimationLoading : public ::testing::Test {
 protected:
  void SetUp() override { standin::reset(); }
  void TearDown() override {
    // Lifts the limit that RefusedLoads may set, so that it cannot reach into the next test.
    platform::testing::failAllocationsAfter(-1);
    // The teardown's share: whatever the load left behind.
    closeSourceFile(locator);
    // A refused load has no canvas, and one that succeeded has closed its file already, so these
    // releases also run on things that hold nothing.
    releaseFrames(core.animation);
    releaseBitmap(core.canvas);
  }

  int load(const Bytes& player) {
    const std::string path = dir.write("player.exe", player);
    return loadAnimation(locator, core, animationPalette, path.c_str(), gifMarker);
  }

  // What CreatePalette was given for animationPalette; null when it is no palette.
  const standin::CreatedPalette* createdPalette() const {
    const auto found = standin::createdPalettes().find(animationPalette);
    return found == standin::createdPalettes().end() ? nullptr : &found->second;
  }

  testing::TempDir dir;
  Locator locator;
  PlayerCore core;
  HPALETTE animationPalette = nullptr;
};

std::vector<std::uint8_t> storageRow(const IndexedBitmap& bitmap, int row) {
  // Copies exactly width bytes, so whatever padding a row may have stays out of the comparison.
  // Rows count in storage order, where row 0 is the bottom line of the picture.
  const std::uint8_t* start = rowAddress(bitmap, 0, row);
  return {start, start + bitmap.width};
}

TEST_F(AnimationLoading, LoadsTheFramesAPaletteInTableOrderAndAScreenSizedCanvas) {
  ASSERT_EQ(load(playerWithGif(threeByTwoGif)), 1);

  EXPECT_EQ(locator.sourceFile, platform::noFile) << "the player's file is closed";
  EXPECT_EQ(standin::callsNamed("CreatePalette"),
            std::vector<std::string>{"CreatePalette({768, 4})"});
  const standin::CreatedPalette* palette = createdPalette();
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->palVersion, 0x300);
  const std::vector<std::array<int, 4>> expected = {
      {0x10, 0x20, 0x30, 0}, {0x40, 0x50, 0x60, 0}, {0xFF, 0x00, 0x00, 0}, {0x00, 0xFF, 0x00, 0}};
  ASSERT_EQ(palette->entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const PALETTEENTRY& entry = palette->entries[i];
    EXPECT_EQ((std::array<int, 4>{entry.peRed, entry.peGreen, entry.peBlue, entry.peFlags}),
              expected[i])
        << "entry " << i;
  }

  EXPECT_EQ(core.canvas.width, 3);
  EXPECT_EQ(core.canvas.height, 2);
  EXPECT_NE(core.canvas.pixels, nullptr);

  // The frames keep their pixels once the GIF bytes are gone.
  ASSERT_EQ(core.animation.frameCount, 1);
  const AnimationFrame& frame = *core.animation.frames[0];
  EXPECT_EQ(frame.delay, 10);
  ASSERT_NE(frame.bitmap.pixels, nullptr);
  EXPECT_EQ(storageRow(frame.bitmap, 1), (std::vector<std::uint8_t>{0, 1, 2}));  // top line
  EXPECT_EQ(storageRow(frame.bitmap, 0), (std::vector<std::uint8_t>{3, 2, 1}));
}

TEST_F(AnimationLoading, PaletteHasAnEntryPerGlobalColourInTableOrder) {
  for (int sizeBits : {0, 5, 7}) {
    standin::reset();
    // These releases must come before core is overwritten, since the new core knows nothing of the
    // old pixels and TearDown sees only what the last pass left.
    releaseBitmap(core.canvas);
    releaseFrames(core.animation);
    core = {};
    animationPalette = nullptr;
    const int count = 2 << sizeBits;

    ASSERT_EQ(load(playerWithGif(gifWithTableOnly(sizeBits))), 1) << count << " colours";

    EXPECT_EQ(core.animation.frameCount, 0);
    EXPECT_EQ(core.canvas.width, 5);
    EXPECT_EQ(core.canvas.height, 4);
    EXPECT_NE(core.canvas.pixels, nullptr);
    const standin::CreatedPalette* palette = createdPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->palVersion, 0x300);
    ASSERT_EQ(palette->entries.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const PALETTEENTRY& entry = palette->entries[static_cast<std::size_t>(i)];
      EXPECT_EQ(entry.peRed, channel(i, 0)) << count << " colours, entry " << i;
      EXPECT_EQ(entry.peGreen, channel(i, 1)) << count << " colours, entry " << i;
      EXPECT_EQ(entry.peBlue, channel(i, 2)) << count << " colours, entry " << i;
      EXPECT_EQ(entry.peFlags, 0) << count << " colours, entry " << i;
    }
  }
}

TEST_F(AnimationLoading, FailingCreatePaletteGoesUnnoticed) {
  // The failing call leaves a null handle, yet the load returns 1 and makes the canvas, so a
  // result of 1 does not prove that a palette exists.
  standin::failCall("CreatePalette");
  EXPECT_EQ(load(playerWithGif(threeByTwoGif)), 1);
  EXPECT_EQ(animationPalette, nullptr);
  EXPECT_NE(core.canvas.pixels, nullptr);
  EXPECT_EQ(locator.sourceFile, platform::noFile);
}

// Loads that are refused: no palette, no canvas, the file left for the teardown.
struct RefusedCase {
  const char* name;
  Bytes player;
  bool allocationsFail;
  std::int32_t framesKept;
};
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedLoads : public AnimationLoading, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedLoads, LeaveNoPaletteAndNoCanvas) {
  const RefusedCase& c = GetParam();
  // load() is not used here because the allocation limit has to be set between writing the file
  // and loading it.
  const std::string path = dir.write("player.exe", c.player);
  if (c.allocationsFail) platform::testing::failAllocationsAfter(0);

  EXPECT_EQ(loadAnimation(locator, core, animationPalette, path.c_str(), gifMarker), 0);

  EXPECT_EQ(standin::callsNamed("CreatePalette"), std::vector<std::string>{});
  EXPECT_EQ(animationPalette, nullptr);
  EXPECT_EQ(core.canvas.pixels, nullptr);
  EXPECT_NE(locator.sourceFile, platform::noFile) << "the teardown closes the file";
  EXPECT_EQ(core.animation.frameCount, c.framesKept);
}

// GifLongerThanTheFile claims 500 bytes in its length field but carries only the small GIF. In
// NoGlobalColourTableButAFrame the packed byte is 0x01: its size bits would mean four colours, but
// the flag bit 0x80 is clear, so there is no table. Its image is decoded all the same, hence the
// one frame kept. StreamEndsBeforeItsGlobalTable has the flag set but no colours behind it.
INSTANTIATE_TEST_SUITE_P(
    Players, RefusedLoads,
    ::testing::Values(
        RefusedCase{"NoGifRecord",
                    testing::playerFile({payloadRecord("WAVE_BEGINS_HERE", Bytes{1, 2})}), false,
                    0},
        RefusedCase{"GifRecordOfLengthZero",
                    testing::playerFile({payloadRecord("GIF_BEGINS_HERE", Bytes{})}), false, 0},
        RefusedCase{"GifLongerThanTheFile",
                    testing::playerFile({payloadRecord("GIF_BEGINS_HERE", 500, threeByTwoGif)}),
                    false, 0},
        RefusedCase{"NoBlockForTheGif", playerWithGif(threeByTwoGif), true, 0},
        RefusedCase{"NoGlobalColourTableButAFrame", playerWithGif(gifWithoutGlobalTable), false, 1},
        RefusedCase{"StreamEndsBeforeItsGlobalTable", playerWithGif(gifEndingBeforeItsTable), false,
                    0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(AnimationLoading, GifRecordClaimingMoreThanTheFileGetsNoBlock) {
  for (const std::uint32_t claimed : {500u, 0x7FFFFFFFu}) {
    SCOPED_TRACE(claimed);
    const Bytes player =
        testing::playerFile({payloadRecord("GIF_BEGINS_HERE", claimed, threeByTwoGif)});
    platform::testing::forgetAllocationRequests();
    EXPECT_EQ(load(player), 0);
    // The claimed length must not be used as a size before it is checked against the file: even
    // 500, which memory could easily provide, may not lead to a block as large as the file.
    EXPECT_LT(platform::testing::largestAllocationRequest(), player.size());
    closeSourceFile(locator);
  }
}

TEST_F(AnimationLoading, FramesOfARefusedGifStayForTheTeardown) {
  ASSERT_EQ(load(playerWithGif(gifWithoutGlobalTable)), 0);
  ASSERT_EQ(core.animation.frameCount, 1);
  const IndexedBitmap& bitmap = core.animation.frames[0]->bitmap;
  ASSERT_NE(bitmap.pixels, nullptr);
  // The data bytes 0x0C 0x0A hold the 3-bit codes 4, 1, 0 and 5, lowest bits first: clear, pixel
  // 1, pixel 0, end. The one line of the image is therefore 1, 0.
  EXPECT_EQ(storageRow(bitmap, 0), (std::vector<std::uint8_t>{1, 0}));
}

// A LOGPALETTE with room for three entries.
struct ThreeColourPalette {
  // The fields must keep LOGPALETTE's order and types, because createPalette passes this record's
  // address as a LOGPALETTE, whose own array is declared with a single entry.
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[3];
};

HPALETTE createPalette(const ThreeColourPalette& record) {
  return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&record));
}

std::string handleText(const void* handle) {
  return "0x" +
         (std::ostringstream() << std::hex << reinterpret_cast<std::uintptr_t>(handle)).str();
}

TEST(PaletteStandin, SelectRealizeAndDeleteFollowThePalettesThatExist) {
  standin::reset();
  const HDC dc = reinterpret_cast<HDC>(std::uintptr_t{0xDC});
  const HPALETTE three = createPalette({0x300, 3, {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}}});
  const HPALETTE one = createPalette({0x300, 1, {{10, 20, 30, 0}}});
  ASSERT_NE(three, nullptr);
  ASSERT_NE(one, nullptr);
  EXPECT_NE(three, one);
  EXPECT_EQ(standin::createdPalettes().at(three).entries[2].peBlue, 9);
  EXPECT_EQ(standin::createdPalettes().at(one).entries.size(), 1u);

  // SelectPalette returns the palette selected before, and RealizePalette the number of entries of
  // the current one: 3 at first, then 1 after the switch.
  EXPECT_EQ(SelectPalette(dc, three, FALSE), standin::defaultPalette());
  EXPECT_EQ(RealizePalette(dc), 3u);
  EXPECT_EQ(SelectPalette(dc, one, TRUE), three);
  EXPECT_EQ(RealizePalette(dc), 1u);

  EXPECT_EQ(DeleteObject(three), TRUE);
  // The record outlives the deletion and is only marked, which lets tests check afterwards that a
  // palette was released.
  EXPECT_TRUE(standin::createdPalettes().at(three).deleted);
  EXPECT_EQ(DeleteObject(three), FALSE) << "deleted twice";
  EXPECT_EQ(SelectPalette(dc, three, FALSE), nullptr) << "a deleted palette";
  EXPECT_EQ(standin::selectedPalette(dc), one);

  EXPECT_EQ(standin::callsNamed("SelectPalette")[1],
            "SelectPalette(" + handleText(dc) + ", " + handleText(one) + ", 1)");
  EXPECT_EQ(standin::callsNamed("RealizePalette")[0], "RealizePalette(" + handleText(dc) + ")");
  EXPECT_EQ(standin::callsNamed("DeleteObject")[0], "DeleteObject(" + handleText(three) + ")");

  // The failing call adds no record: the count stays 2, with the deleted palette still among them.
  standin::failCall("CreatePalette");
  EXPECT_EQ(createPalette({0x300, 1, {}}), nullptr);
  EXPECT_EQ(standin::createdPalettes().size(), 2u);
}

}  // namespace
}  // namespace tamrivo
