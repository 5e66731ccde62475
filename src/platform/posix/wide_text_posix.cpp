#include <cstring>

#include "platform/wide_text.h"

namespace tamrivo::platform {

namespace {

constexpr char32_t replacement = 0xFFFD;
constexpr char32_t lastCodePoint = 0x10FFFF;

bool isSurrogate(char32_t point) { return point >= 0xD800 && point <= 0xDFFF; }
bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the sequence that `lead` starts; 0 when it starts none
// (C0 and C1 would only start overlong forms).
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The smallest code point that a sequence of that length may carry.
char32_t shortestFor(std::size_t length) {
  constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  return shortest[length];
}

// Decodes the sequence at `at`, moving it past what was taken: the whole
// sequence, or one byte of a broken one.
char32_t decodeOne(const char* utf8, std::size_t size, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(utf8[at]);
  const std::size_t length = sequenceLength(lead);
  if (length == 0 || size - at < length) {
    ++at;
    return replacement;
  }
  char32_t point = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(utf8[at + i]);
    if (!isContinuation(byte)) {
      ++at;
      return replacement;
    }
    point = point << 6 | (byte & 0x3F);
  }
  at += length;
  const bool fits = point >= shortestFor(length) && point <= lastCodePoint && !isSurrogate(point);
  return fits ? point : replacement;
}

char32_t encodable(char32_t point) {
  return isSurrogate(point) || point > lastCodePoint ? replacement : point;
}

std::size_t encodedLength(char32_t point) {
  return point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
}

// Writes the sequence for `point` at `into`; returns what follows it.
char* encodeOne(char32_t point, char* into) {
  const std::size_t length = encodedLength(point);
  if (length == 1) {
    *into++ = static_cast<char>(point);
    return into;
  }
  constexpr unsigned char leadMarks[] = {0, 0, 0xC0, 0xE0, 0xF0};
  *into++ = static_cast<char>(leadMarks[length] | point >> (6 * (length - 1)));
  for (std::size_t i = length - 1; i-- > 0;) {
    *into++ = static_cast<char>(0x80 | ((point >> (6 * i)) & 0x3F));
  }
  return into;
}

template <typename Unit>
Unit* allocateText(std::size_t length) {
  return static_cast<Unit*>(allocateBlock((length + 1) * sizeof(Unit)));
}

}  // namespace

// Both conversions count first, then fill a block of the size counted.
WideText widened(const char* utf8) {
  const std::size_t size = std::strlen(utf8);
  std::size_t length = 0;
  for (std::size_t at = 0; at < size; ++length) decodeOne(utf8, size, at);
  wchar_t* const wide = allocateText<wchar_t>(length);
  if (wide == nullptr) return {};
  std::size_t written = 0;
  for (std::size_t at = 0; at < size;)
    wide[written++] = static_cast<wchar_t>(decodeOne(utf8, size, at));
  wide[written] = L'\0';
  return {wide, length};
}

Utf8Text narrowed(const wchar_t* wide) {
  std::size_t length = 0;
  for (const wchar_t* unit = wide; *unit != L'\0'; ++unit) {
    length += encodedLength(encodable(static_cast<char32_t>(*unit)));
  }
  char* const utf8 = allocateText<char>(length);
  if (utf8 == nullptr) return {};
  char* end = utf8;
  for (const wchar_t* unit = wide; *unit != L'\0'; ++unit) {
    end = encodeOne(encodable(static_cast<char32_t>(*unit)), end);
  }
  *end = '\0';
  return {utf8, length};
}

}  // namespace tamrivo::platform
