#pragma once
#include <cstdint>
#include <string>

namespace tamrivo::tool {

// 1073741824 as 1,073,741,824: how the tool writes numbers to people.
inline std::string grouped(std::uint64_t number) {
  const std::string digits = std::to_string(number);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

// "1 frame", "1,024 frames".
inline std::string counted(std::uint64_t count, const std::string& noun) {
  return grouped(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace tamrivo::tool
