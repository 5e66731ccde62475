/*
 * Checks the conversion between UTF-8 and wide text in both directions. Well-formed text must come
 * through widened and narrowed unchanged, while malformed bytes and values that are no characters
 * must become U+FFFD. The expected texts hold a whole code point in each wchar_t, such as 0x1F600,
 * so they rely on a wchar_t of 32 bits.
 */
#include "platform/wide_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tamrivo::platform {
namespace {

// The std::wstring is filled before the full expression ends, while a temporary returned by
// widened is still alive.
std::wstring wideOf(const std::string& utf8) { return widened(utf8.c_str()).c_str(); }
std::string utf8Of(const std::wstring& wide) { return narrowed(wide.c_str()).c_str(); }

struct RoundTrip {
  const char* name;
  std::string utf8;
  std::wstring wide;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// contents.
void PrintTo(const RoundTrip& c, std::ostream* out) { *out << c.name; }

class TextRoundTrips : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(TextRoundTrips, WidenAndNarrowBackUnchanged) {
  const RoundTrip& c = GetParam();
  EXPECT_EQ(wideOf(c.utf8), c.wide);
  EXPECT_EQ(utf8Of(c.wide), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TextRoundTrips,
    ::testing::Values(RoundTrip{"Empty", "", L""},
                      RoundTrip{"Ascii", "C:\\Temp\\tamrivo.wav", L"C:\\Temp\\tamrivo.wav"},
                      RoundTrip{"TwoBytes", "\xD0\xB0\xD0\xBD", {0x0430, 0x043D}},
                      RoundTrip{"ThreeBytes", "\xE5\x8A\xA8\xE7\x94\xBB", {0x52A8, 0x753B}},
                      RoundTrip{"FourBytes", "\xF0\x9F\x98\x80", {0x1F600}},
                      RoundTrip{"EdgesOfEachLength",
                                "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80"
                                "\xF4\x8F\xBF\xBF",
                                {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF}}),
    [](const auto& test) { return std::string(test.param.name); });

struct Broken {
  const char* name;
  std::string utf8;
  std::wstring wide;  // U+FFFD where the bytes carry no character
};
void PrintTo(const Broken& c, std::ostream* out) { *out << c.name; }

class BrokenUtf8 : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenUtf8, GivesReplacementCharacters) {
  EXPECT_EQ(wideOf(GetParam().utf8), GetParam().wide);
}

// The number of replacement characters matters: C0 AF gives two, E0 80 AF gives one, and the
// cut-short E5 8A gives two. A byte that interrupts a sequence is kept. The literal is split after
// E5 because 'a' is a hex digit and would join the escape.
INSTANTIATE_TEST_SUITE_P(Bytes, BrokenUtf8,
                         ::testing::Values(Broken{"LoneContinuation", "a\x80z", {'a', 0xFFFD, 'z'}},
                                           Broken{"NoLeadByte", "\xFF", {0xFFFD}},
                                           Broken{"OverlongTwoBytes", "\xC0\xAF", {0xFFFD, 0xFFFD}},
                                           Broken{"OverlongThreeBytes", "\xE0\x80\xAF", {0xFFFD}},
                                           Broken{"Surrogate", "\xED\xA0\x80", {0xFFFD}},
                                           Broken{"BeyondUnicode", "\xF4\x90\x80\x80", {0xFFFD}},
                                           Broken{"CutShort", "\xE5\x8A", {0xFFFD, 0xFFFD}},
                                           Broken{"InterruptedSequence",
                                                  "\xE5"
                                                  "a",
                                                  {0xFFFD, 'a'}}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(NarrowedText, SurrogatesAndValuesBeyondUnicodeBecomeReplacementCharacters) {
  EXPECT_EQ(utf8Of(std::wstring{L'a', static_cast<wchar_t>(0xD800), L'b'}),
            "a\xEF\xBF\xBD"
            "b");
  // 0x110000 is one past the last Unicode code point.
  EXPECT_EQ(utf8Of(std::wstring{static_cast<wchar_t>(0x110000)}), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tamrivo::platform
