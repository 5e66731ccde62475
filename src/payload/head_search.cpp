/*
 * Finds the next "*" that may begin a record head, 32 bytes at a time where AVX2 is usable and
 * with memchr otherwise. The wide search leaves its last bytes to the bytewise one, so both give
 * the same answer, including for a "*" in the last byte.
 */
#include "payload/head_search.h"

#include <cstddef>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define TAMRIVO_WIDE_SEARCH 1
#endif

namespace tamrivo {

const char* findHeadCandidateBytewise(const char* from, const char* end, char first) {
  for (const char* star = from; star < end; ++star) {
    star = static_cast<const char*>(std::memchr(star, '*', static_cast<std::size_t>(end - star)));
    if (star == nullptr) return end;
    // The edge test comes first, so star[1] is not read past the end.
    if (star + 1 == end || star[1] == first) return star;
  }
  return end;
}

#ifdef TAMRIVO_WIDE_SEARCH

namespace {

// 32 bytes at a time: a "*" whose next byte is `first`, both compared at once.
[[gnu::target("avx2")]] const char* findWide(const char* from, const char* end, char first) {
  const __m256i stars = _mm256_set1_epi8('*');
  const __m256i firsts = _mm256_set1_epi8(first);
  constexpr std::ptrdiff_t width = sizeof(__m256i);
  const char* at = from;
  // The second load starts one byte later, so a step needs 33 readable bytes; with exactly 32 left
  // it would read one past the end.
  for (; end - at > width; at += width) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    const __m256i pairs =
        _mm256_and_si256(_mm256_cmpeq_epi8(here, stars), _mm256_cmpeq_epi8(after, firsts));
    const auto found = static_cast<unsigned>(_mm256_movemask_epi8(pairs));
    // Bit i stands for byte at + i, so the lowest set bit is the earliest match: a mask of 0b1000
    // gives at + 3.
    if (found != 0) return at + __builtin_ctz(found);
  }
  return findHeadCandidateBytewise(at, end, first);
}

// AVX2 in the processor, and the system saving its registers (XCR0's SSE
// and AVX bits). Asked directly: the compiler's own check needs the C
// runtime's start-up, which the player does without.
bool hasWideRegisters() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  // OSXSAVE has to be known before xgetbv below, which is an invalid instruction without it.
  if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) {
    return false;
  }
  unsigned low = 0, high = 0;
  asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  constexpr unsigned sseAndAvxState = 0x6;
  if ((low & sseAndAvxState) != sseAndAvxState) return false;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & bit_AVX2) != 0;
}

}  // namespace

const char* findHeadCandidateWide(const char* from, const char* end, char first) {
  return hasWideRegisters() ? findWide(from, end, first) : nullptr;
}

const char* findHeadCandidate(const char* from, const char* end, char first) {
  // Asked once, on the first call, and kept for the later ones.
  static const bool wide = hasWideRegisters();
  return wide ? findWide(from, end, first) : findHeadCandidateBytewise(from, end, first);
}

#else

const char* findHeadCandidateWide(const char*, const char*, char) { return nullptr; }

const char* findHeadCandidate(const char* from, const char* end, char first) {
  return findHeadCandidateBytewise(from, end, first);
}

#endif

}  // namespace tamrivo
