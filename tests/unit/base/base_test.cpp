/*
 * Pins down three small helpers with fixed inputs: telling a content kind from leading bytes,
 * reading integers in either byte order, and the delay a browser really shows. The kinds run as
 * one parameterized test per row, so a failure names its row; the other tests loop or list their
 * cases in one body.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/browser_timing.h"
#include "base/byte_order.h"
#include "base/content_kind.h"
#include "support/byte_strings.h"

namespace tamrivo {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::operator+;

struct KindCase {
  // It becomes the end of the test's name, so it must be unique within the table and hold only
  // letters, digits and underscores.
  const char* name;
  Bytes start;
  std::optional<ContentKind> kind;
};

class ContentKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(ContentKinds, TellsTheKindByTheFirstBytes) {
  EXPECT_EQ(contentKindOf(GetParam().start), GetParam().kind);
}

// The length field of a RIFF head, 0x0824 or 2,084 here. It doesn't match the few bytes that
// follow, so the rows also show that the kind doesn't depend on it.
const Bytes riffSize = {0x24, 0x08, 0x00, 0x00};

INSTANTIATE_TEST_SUITE_P(
    Signatures, ContentKinds,
    ::testing::Values(
        KindCase{"Gif87", bytesOf("GIF87a") + Bytes{1, 0}, ContentKind::gif},
        KindCase{"Gif89", bytesOf("GIF89a"), ContentKind::gif},
        KindCase{"GifOfAnotherVersion", bytesOf("GIF90a"), std::nullopt},
        KindCase{"Webp", bytesOf("RIFF") + riffSize + bytesOf("WEBPVP8X"), ContentKind::webp},
        KindCase{"Wave", bytesOf("RIFF") + riffSize + bytesOf("WAVEfmt "), ContentKind::wave},
        KindCase{"Avi", bytesOf("RIFF") + riffSize + bytesOf("AVI LIST"), ContentKind::clip},
        KindCase{"RiffOfAnotherKind", bytesOf("RIFF") + riffSize + bytesOf("AVIX"), std::nullopt},
        KindCase{"Mp4", Bytes{0, 0, 0, 0x20} + bytesOf("ftypisom"), ContentKind::clip},
        KindCase{"QuickTime", Bytes{0, 0, 0, 0x14} + bytesOf("ftypqt  "), ContentKind::clip},
        KindCase{"FtypAtTheStart", bytesOf("ftypisom"), std::nullopt},
        KindCase{"WebmOrMatroska", Bytes{0x1A, 0x45, 0xDF, 0xA3, 0x9F, 0x42, 0x86},
                 ContentKind::clip},
        KindCase{"EbmlCutShort", Bytes{0x1A, 0x45, 0xDF}, std::nullopt},
        KindCase{"WebpCutInItsName", bytesOf("RIFF") + riffSize + bytesOf("WEB"), std::nullopt},
        KindCase{"Png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, ContentKind::png},
        KindCase{"PngWithUnixLineEnds", Bytes{0x89, 'P', 'N', 'G', '\n', '\n', 0x1A, '\n'},
                 std::nullopt},
        KindCase{"Midi", bytesOf("MThd") + Bytes{0, 0, 0, 6}, ContentKind::midi},
        KindCase{"Mp3WithItsTag", bytesOf("ID3") + Bytes{4, 0}, ContentKind::mp3},
        KindCase{"Empty", Bytes{}, std::nullopt}),
    [](const ::testing::TestParamInfo<KindCase>& row) { return std::string(row.param.name); });

TEST(HoldsAt, MatchesAnyByteAtADotAndNothingPastTheEnd) {
  const Bytes bytes = bytesOf("RIFFabcdWAVE");
  EXPECT_TRUE(holdsAt(bytes, 0, "RIFF....WAVE"));
  EXPECT_TRUE(holdsAt(bytes, 8, "WAVE"));
  // Four characters from offset 9 would end at 13, one past the 12 bytes.
  EXPECT_FALSE(holdsAt(bytes, 9, "WAVE"));
  // An empty pattern still needs an offset within the bytes or right at their end: 12 passes, 13
  // does not.
  EXPECT_FALSE(holdsAt(bytes, 13, ""));
  EXPECT_TRUE(holdsAt(bytes, 12, ""));
}

TEST(ByteOrder, ReadsWhatTheTestFilesWrite) {
  // The bytes lie as EF CD AB 89 here and as 89 AB CD EF in the other, so a reader of the wrong
  // order gives a different number.
  const Bytes little = testing::le32(0x89ABCDEF);
  const Bytes big = testing::be32(0x89ABCDEF);
  EXPECT_EQ(littleEndian16(little.data()), 0xCDEFu);
  EXPECT_EQ(littleEndian24(little.data()), 0xABCDEFu);
  EXPECT_EQ(littleEndian32(little.data()), 0x89ABCDEFu);
  EXPECT_EQ(bigEndian16(big.data()), 0x89ABu);
  EXPECT_EQ(bigEndian32(big.data()), 0x89ABCDEFu);
}

struct TimingCase {
  std::int64_t asked;  // milliseconds
  std::int64_t shown;
};

TEST(BrowserTiming, TenMillisecondsOrLessShowFor100InEveryUnit) {
  const TimingCase cases[] = {{0, 100}, {10, 100}, {11, 11}, {20, 20}, {1000, 1000}};
  for (const TimingCase& c : cases) {
    EXPECT_EQ(browserMilliseconds(c.asked), c.shown) << c.asked << " ms";
    // browserDelay counts in hundredths of a second, so 11 ms has no counterpart and is left out.
    // For 10 ms it is asked for 1 and must give 10.
    if (c.asked % 10 == 0) {
      EXPECT_EQ(browserDelay(static_cast<int>(c.asked / 10)), c.shown / 10)
          << c.asked / 10 << " cs";
    }
  }
}

}  // namespace
}  // namespace tamrivo
