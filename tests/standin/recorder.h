#pragma once
// The stand-in's call log and failure switches.
#include <cstdint>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/wide_text.h"

namespace standin {

// Every recorded call, oldest first, as "Name(arg, arg, ...)": integers in
// decimal, handles and other pointers in hex ("null" for none), strings quoted
// (wide ones in UTF-8).
const std::vector<std::string>& calls();
// The recorded calls whose name is `name`, in order.
std::vector<std::string> callsNamed(const std::string& name);
// Forgets every call and failure switch and resets the state of every area.
void reset();

// Makes every later call of `name` fail, until reset().
void failCall(const std::string& name);
// Makes the next call of `name` fail, and only that one.
void failCallOnce(const std::string& name);
bool shouldFail(const std::string& name);

void recordText(std::string text);

namespace detail {
template <typename T>
void appendArgument(std::ostringstream& out, const T& value) {
  if constexpr (std::is_same_v<T, std::nullptr_t>) {
    out << "null";
  } else if constexpr (std::is_convertible_v<T, const char*>) {
    const char* text = value;
    if (text == nullptr) {
      out << "null";
    } else {
      out << '"' << text << '"';
    }
  } else if constexpr (std::is_convertible_v<T, const wchar_t*>) {
    const wchar_t* text = value;
    if (text == nullptr) {
      out << "null";
    } else {
      out << '"' << tamrivo::platform::narrowed(text).c_str() << '"';
    }
  } else if constexpr (std::is_pointer_v<T>) {
    if (value == nullptr) {
      out << "null";
    } else {
      out << "0x" << std::hex << reinterpret_cast<std::uintptr_t>(value) << std::dec;
    }
  } else if constexpr (std::is_enum_v<T>) {
    out << static_cast<long long>(value);
  } else if constexpr (std::is_unsigned_v<T>) {
    out << static_cast<unsigned long long>(value);
  } else {
    out << static_cast<long long>(value);
  }
}
}  // namespace detail

// A call as the log writes it; tests build their expectations with it too.
template <typename... Args>
std::string callText(const char* name, const Args&... args) {
  std::ostringstream out;
  out << name << '(';
  bool first = true;
  ((out << (first ? "" : ", "), detail::appendArgument(out, args), first = false), ...);
  out << ')';
  return out.str();
}

template <typename... Args>
void record(const char* name, const Args&... args) {
  recordText(callText(name, args...));
}

// Registers an area's state reset, to run on every reset(); returns true so
// an area can register from a namespace-scope initialiser.
bool onReset(void (*resetArea)());

}  // namespace standin
