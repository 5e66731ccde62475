// The C library functions that the player's code and the compiler's own
// copies and clears call. The player links without the C runtime, whose
// versions would import msvcrt.dll. Built without the loop idioms that the
// compiler would turn back into calls to these very functions.
#include <cstddef>

extern "C" {

void* memcpy(void* to, const void* from, std::size_t count) {
  void* const start = to;
  asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
  return start;
}

void* memmove(void* to, const void* from, std::size_t count) {
  if (to <= from || static_cast<const char*>(from) + count <= static_cast<char*>(to)) {
    return memcpy(to, from, count);
  }
  // Overlapping with the source first: copied backwards, last byte first.
  char* last = static_cast<char*>(to) + count - 1;
  const char* lastFrom = static_cast<const char*>(from) + count - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(last), "+S"(lastFrom), "+c"(count) : : "memory");
  return to;
}

void* memset(void* to, int value, std::size_t count) {
  void* const start = to;
  asm volatile("rep stosb" : "+D"(to), "+c"(count) : "a"(value) : "memory");
  return start;
}

int memcmp(const void* left, const void* right, std::size_t count) {
  const auto* a = static_cast<const unsigned char*>(left);
  const auto* b = static_cast<const unsigned char*>(right);
  for (std::size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return a[i] - b[i];
  }
  return 0;
}

void* memchr(const void* from, int value, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(from);
  for (std::size_t i = 0; i < count; ++i) {
    if (bytes[i] == static_cast<unsigned char>(value)) return const_cast<unsigned char*>(bytes + i);
  }
  return nullptr;
}

std::size_t strlen(const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

char* strcpy(char* to, const char* from) {
  memcpy(to, from, strlen(from) + 1);
  return to;
}

}  // extern "C"
