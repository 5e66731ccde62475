#pragma once
// Paths cross the portable core as UTF-8; the wide Windows calls take UTF-16
// (the stand-in's take one wchar_t per code point). What cannot be converted
// becomes U+FFFD, as MultiByteToWideChar does.
#include <string>
#include <string_view>

namespace tamrivo::platform {

std::wstring widened(std::string_view utf8);
std::string narrowed(std::wstring_view wide);

}  // namespace tamrivo::platform
