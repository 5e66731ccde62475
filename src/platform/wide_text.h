#pragma once
// Paths cross the portable core as UTF-8; the wide Windows calls take UTF-16
// (the stand-in's take one wchar_t per code point). What cannot be converted
// becomes U+FFFD, as MultiByteToWideChar does.
#include <cstddef>

#include "platform/files.h"

namespace tamrivo::platform {

// A NUL-terminated text in a block of its own (allocateBlock), given back
// when the holder goes. No containers that throw: the player uses it.
template <typename Unit>
class HeldText {
 public:
  HeldText() = default;
  // Takes over `block`, `length` units followed by a NUL.
  HeldText(Unit* block, std::size_t length) : text_(block), length_(block ? length : 0) {}
  HeldText(HeldText&& other) noexcept : text_(other.text_), length_(other.length_) {
    other.text_ = nullptr;
    other.length_ = 0;
  }
  HeldText& operator=(HeldText&& other) noexcept {
    Unit* const text = text_;
    const std::size_t length = length_;
    text_ = other.text_;
    length_ = other.length_;
    other.text_ = text;
    other.length_ = length;
    return *this;
  }
  HeldText(const HeldText&) = delete;
  HeldText& operator=(const HeldText&) = delete;
  ~HeldText() {
    if (text_ != nullptr) releaseBlock(text_);
  }

  // Never null: empty when nothing is held, the memory having been short.
  const Unit* c_str() const { return text_ != nullptr ? text_ : emptyText(); }
  std::size_t size() const { return length_; }

 private:
  static const Unit* emptyText() {
    static constexpr Unit empty[1] = {};
    return empty;
  }
  Unit* text_ = nullptr;
  std::size_t length_ = 0;
};

using WideText = HeldText<wchar_t>;
using Utf8Text = HeldText<char>;

WideText widened(const char* utf8);
Utf8Text narrowed(const wchar_t* wide);

}  // namespace tamrivo::platform
