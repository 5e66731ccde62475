/*
 * Converts between UTF-8 and wide text with the Windows conversion calls. Each direction measures,
 * allocates a block and converts into it, and the returned HeldText then owns that block; a
 * failure at either of the first two steps returns an empty holder.
 */
#include <windows.h>

#include "platform/wide_text.h"

namespace tamrivo::platform {

// Both conversions ask for the size first; -1 counts the NUL in.
WideText widened(const char* utf8) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  // Even an empty text counts 1 for its NUL, so 0 means the call failed.
  if (units <= 0) return {};
  auto* wide =
      static_cast<wchar_t*>(allocateBlock(static_cast<std::size_t>(units) * sizeof(wchar_t)));
  if (wide == nullptr) return {};
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, units);
  // The holder's length leaves the NUL out: "abc" measures 4 units and is held with length 3.
  return {wide, static_cast<std::size_t>(units - 1)};
}

Utf8Text narrowed(const wchar_t* wide) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  auto* utf8 = static_cast<char*>(allocateBlock(static_cast<std::size_t>(bytes)));
  if (utf8 == nullptr) return {};
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, bytes, nullptr, nullptr);
  return {utf8, static_cast<std::size_t>(bytes - 1)};
}

}  // namespace tamrivo::platform
