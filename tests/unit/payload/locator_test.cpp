/*
 * Checks how a record is found in a player file and how its data is read: a star, a name and a
 * colon, then a four-byte little-endian length, then the data. The usual path writes a file to a
 * temporary directory, lets findPayload open and scan it, lets readPayload go on from the place
 * found, and ends with closeSourceFile. The Locator carries the open file and the bytes read ahead
 * between these calls, so their order matters, and a locator is closed before its next lookup.
 */
#include "payload/locator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/byte_strings.h"
#include "support/temp_dir.h"

namespace tamrivo {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::le32;
using testing::operator+;

// expectedLength is what findPayload returns: the record's length, 0 when no head is found or the
// length is zero, and -1 when the file ends before all four length bytes.
struct LookupCase {
  const char* name;
  Bytes file;
  std::int32_t expectedLength;
  std::uint32_t expectedDataOffset;  // checked when the length is positive
};

class LookupTable : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupTable, FindsExactlyWhatTheByteRulesFind) {
  const LookupCase& c = GetParam();
  testing::TempDir dir;
  const std::string path = dir.write("player.exe", c.file);
  Locator locator;
  const std::int32_t length = findPayload(locator, path.c_str(), gifMarker);
  EXPECT_EQ(length, c.expectedLength);
  EXPECT_NE(locator.sourceFile, platform::noFile) << "the file stays open whatever the result";
  // A right length is not enough: a locator left one byte off would still report it, so the data
  // itself is compared too.
  if (length > 0) {
    PayloadBuffer buffer(length);
    ASSERT_EQ(readPayload(locator, buffer), 1);
    const Bytes data(buffer.data, buffer.data + buffer.size);
    EXPECT_EQ(data, Bytes(c.file.begin() + c.expectedDataOffset,
                          c.file.begin() + c.expectedDataOffset + length));
  }
  closeSourceFile(locator);
  EXPECT_EQ(locator.sourceFile, platform::noFile);
}

// The star, 15 letters and the colon make 17 bytes. With the four length bytes the data begins 21
// bytes after the star, or at 26 when five other bytes come first.
const Bytes head = bytesOf("*GIF_BEGINS_HERE:");

// The cases with hidden heads rest on one rule: a byte that fails to match is consumed and not
// looked at again as a possible star. In "**GIF_BEGINS_HERE:" the first star opens a match, the
// second is compared with 'G', fails and is gone, so the name that follows has no star left and
// the result is 0. The same happens to a star right behind "*GIF_BE" or behind a whole name
// without its colon. A name followed by a zero byte is no head either.
INSTANTIATE_TEST_SUITE_P(
    Records, LookupTable,
    ::testing::Values(
        LookupCase{"HeadAtOffsetZero", head + le32(3) + bytesOf("abc"), 3, 21},
        LookupCase{"HeadAfterOtherBytes", bytesOf("MZ\x90xx") + head + le32(2) + bytesOf("hi"), 2,
                   26},
        LookupCase{"DoubleStarHidesHead", bytesOf("*") + head + le32(1) + bytesOf("x"), 0, 0},
        LookupCase{"StarAndPartialNameHideHead", bytesOf("*GIF_BE") + head + le32(1) + bytesOf("x"),
                   0, 0},
        LookupCase{"HeadAfterNameWithoutColon",
                   bytesOf("*GIF_BEGINS_HERE") + head + le32(1) + bytesOf("x"), 0, 0},
        LookupCase{"FirstOfTwoRecordsWins",
                   head + le32(1) + bytesOf("A") + head + le32(1) + bytesOf("B"), 1, 21},
        LookupCase{"LengthByteThatIsAColon", head + le32(0x3A) + Bytes(0x3A, 7), 0x3A, 21},
        LookupCase{"LengthZeroIsAbsent", head + le32(0) + bytesOf("zz"), 0, 0},
        LookupCase{"LowerCaseNameIsNotFound", bytesOf("*gif_begins_here:") + le32(1) + bytesOf("x"),
                   0, 0},
        LookupCase{"FileEndsInsideLength", head + Bytes{1, 0}, -1, 0},
        LookupCase{"FileEndsRightAfterHead", head, -1, 0},
        LookupCase{"NoHeadAtAll", bytesOf("just bytes * and stars **"), 0, 0},
        LookupCase{
            "PlayersOwnConstantIsPassedOver",
            bytesOf("---GIF_BEGINS_HERE") + Bytes{0} + bytesOf("-*GIF_BEGINS_HERE") + Bytes{0}, 0,
            0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Lookup, HeadAcrossTheReadAheadBoundaryIsFound) {
  // The 17-byte head starts at 4086 and so straddles offset 4096, then with only its star before
  // that offset, then exactly on it, and last just behind the second boundary at 8192.
  for (std::size_t before : {4096u - 10u, 4096u - 1u, 4096u, 8192u + 3u}) {
    testing::TempDir dir;
    const Bytes file = Bytes(before, 'x') + head + le32(2) + bytesOf("ok");
    const std::string path = dir.write("p.exe", file);
    Locator locator;
    EXPECT_EQ(findPayload(locator, path.c_str(), gifMarker), 2) << before;
    PayloadBuffer buffer(2);
    EXPECT_EQ(readPayload(locator, buffer), 1);
    EXPECT_EQ(std::string(buffer.data, buffer.data + 2), "ok");
    closeSourceFile(locator);
  }
}

// The byte rules taken literally over the whole file: where the length of
// the first head that they find begins.
std::optional<std::size_t> headEndByTheByteRules(const Bytes& file, const std::string& name) {
  std::size_t at = 0;
  while (at < file.size()) {
    if (file[at++] != '*') continue;
    std::size_t matched = 0;
    while (matched < name.size() && at < file.size() && file[at++] == name[matched]) ++matched;
    if (matched < name.size()) continue;  // the byte that differed is consumed
    // A byte here that is not the colon is consumed too, even if it is the star of a real head.
    if (at < file.size() && file[at++] == ':') return at;
  }
  return std::nullopt;
}

// Files made of the letters of the head, so that stars, partial names and
// hidden heads crowd each other, also across the 4096-byte reads.
TEST(Lookup, FindsWhatTheByteRulesFindInCrowdedFiles) {
  const std::string name = "GIF_BEGINS_HERE";
  const std::string letters = "***GGIF_BEGINS_HERE::x";
  std::mt19937 random(7);
  testing::TempDir dir;
  for (int i = 0; i < 300; ++i) {
    Bytes file(std::uniform_int_distribution<std::size_t>(0, 13000)(random));
    for (auto& byte : file) {
      byte = static_cast<unsigned char>(letters[random() % letters.size()]);
    }
    // A planted head, sometimes right behind stars or a partial name.
    const std::size_t plant = file.empty() ? 0 : random() % file.size();
    // Up to two stars and three letters go in front. One star hides the head, as does "*G", but
    // two stars do not: the second is consumed as a mismatch and the head's own star opens a new
    // match.
    const Bytes planted = bytesOf(std::string(random() % 3, '*') + name.substr(0, random() % 4)) +
                          head + le32(1 + random() % 4);
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(plant), planted.begin(), planted.end());
    const std::string path = dir.write("p" + std::to_string(i) + ".exe", file);
    const std::optional<std::size_t> headEnd = headEndByTheByteRules(file, name);
    std::int32_t expected = 0;
    if (headEnd && *headEnd + 4 > file.size()) {
      expected = -1;
    } else if (headEnd) {
      // These files hold only bytes below 0x80, so the shift by 24 cannot reach the sign bit.
      expected = file[*headEnd] | file[*headEnd + 1] << 8 | file[*headEnd + 2] << 16 |
                 file[*headEnd + 3] << 24;
    }
    Locator locator;
    EXPECT_EQ(findPayload(locator, path.c_str(), gifMarker), expected) << "file " << i;
    if (expected > 0) {
      // The offset stays where the length begins, although findPayload has already read the length
      // by then.
      EXPECT_EQ(locator.scanOffset, *headEnd) << "file " << i;
    }
    closeSourceFile(locator);
  }
}

// The result is the same 0 as for a file without a head; only sourceFile tells the two apart, and
// there is nothing to close.
TEST(Lookup, FileThatCannotBeOpenedGivesZeroAndHoldsNoFile) {
  testing::TempDir dir;
  Locator locator;
  EXPECT_EQ(findPayload(locator, (dir.path() / "absent.exe").c_str(), gifMarker), 0);
  EXPECT_EQ(locator.sourceFile, platform::noFile);
}

TEST(Lookup, CopyReadsAheadFromItsOwnBuffer) {
  auto original = std::make_unique<Locator>();
  std::memcpy(original->scanBuffer, "xyz", 3);
  original->scanAvailable = 3;
  EXPECT_EQ(nextFileByte(*original), 'x');
  const auto copy = std::make_unique<Locator>(*original);
  // A read position kept as a pointer into the original's buffer would make the copy return this
  // 'q' instead of 'y'.
  original->scanBuffer[1] = 'q';
  EXPECT_EQ(nextFileByte(*copy), 'y');
  EXPECT_EQ(nextFileByte(*copy), 'z');
}

TEST(Lookup, LengthOfTwoToThe31IsNegative) {
  testing::TempDir dir;
  const std::string path = dir.write("p.exe", head + le32(0x80000000u) + bytesOf("x"));
  Locator locator;
  EXPECT_LT(findPayload(locator, path.c_str(), gifMarker), 0);
  closeSourceFile(locator);
}

// findPayload reports the length as written, here 10 with five bytes behind it; the short read
// shows only in readPayload's 0.
TEST(Lookup, LengthBeyondTheFileIsFoundButCannotBeRead) {
  testing::TempDir dir;
  const std::string path = dir.write("p.exe", head + le32(10) + bytesOf("short"));
  Locator locator;
  ASSERT_EQ(findPayload(locator, path.c_str(), gifMarker), 10);
  PayloadBuffer buffer(10);
  EXPECT_EQ(readPayload(locator, buffer), 0);
  closeSourceFile(locator);
}

// The data starts at 4 + 21 = 25 in a file of 30 bytes, so a claim of 5 ends exactly at the end
// and 6 goes one past it. Adding 25 to 0x7FFFFFFF does not fit in a signed 32-bit number, so the
// last case also catches a sum that wraps.
TEST(Lookup, FileHoldsPayloadOnlyWhenTheDataIsAllThere) {
  const struct {
    const char* what;
    std::uint32_t claimed;
    bool held;
  } cases[] = {
      {"exactly the bytes that follow", 5, true},
      {"fewer bytes", 4, true},
      {"one byte more", 6, false},
      {"2 GiB - 1", 0x7FFFFFFF, false},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path =
        dir.write("p.exe", bytesOf("stub") + head + le32(c.claimed) + bytesOf("12345"));
    Locator locator;
    ASSERT_EQ(findPayload(locator, path.c_str(), gifMarker), static_cast<std::int32_t>(c.claimed));
    EXPECT_EQ(fileHoldsPayload(locator, static_cast<std::int32_t>(c.claimed)), c.held);
    closeSourceFile(locator);
  }
}

// The MIDI lookup runs to the end of the file and the WAV lookup stops behind the GIF record, so a
// scan that merely went on would miss the record sought next.
TEST(Lookup, EachLookupScansFromTheStartAgain) {
  testing::TempDir dir;
  const Bytes file = bytesOf("*GIF_BEGINS_HERE:") + le32(1) + bytesOf("G") +
                     bytesOf("*WAVE_BEGINS_HERE:") + le32(1) + bytesOf("W");
  const std::string path = dir.write("p.exe", file);
  Locator locator;
  EXPECT_EQ(findPayload(locator, path.c_str(), midiMarker), 0);
  closeSourceFile(locator);
  EXPECT_EQ(findPayload(locator, path.c_str(), waveMarker), 1);
  closeSourceFile(locator);
  EXPECT_EQ(findPayload(locator, path.c_str(), gifMarker), 1);
  closeSourceFile(locator);
}

TEST(Lookup, NextFileByteReportsTheEndAgainAndAgain) {
  testing::TempDir dir;
  const std::string path = dir.write("p.exe", bytesOf("ab"));
  Locator locator;
  locator.sourceFile = platform::openForReading(path.c_str());
  EXPECT_EQ(nextFileByte(locator), 'a');
  EXPECT_EQ(nextFileByte(locator), 'b');
  EXPECT_EQ(locator.scanOffset, 2u);
  EXPECT_EQ(nextFileByte(locator), -1);
  EXPECT_EQ(nextFileByte(locator), -1);
  closeSourceFile(locator);
}

TEST(Lookup, ReadPayloadWithoutABlockReadsNothing) {
  testing::TempDir dir;
  const std::string path = dir.write("p.exe", head + le32(1) + bytesOf("x"));
  Locator locator;
  ASSERT_EQ(findPayload(locator, path.c_str(), gifMarker), 1);
  PayloadBuffer buffer(1);
  platform::releaseBlock(buffer.data);
  buffer.data = nullptr;
  EXPECT_EQ(readPayload(locator, buffer), 0);
  closeSourceFile(locator);
}

}  // namespace
}  // namespace tamrivo
