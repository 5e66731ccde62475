#pragma once
// How the bench's allocator treats freed blocks, and so whether a decode
// writes into memory the process has already touched. On this kind of VM a
// page that is written for the first time costs far more than decoding into
// it, so a frame-by-frame allocator and a one-canvas decoder are compared
// both ways. glibc only; the bench alone, never the programs, does this.
#include <malloc.h>

namespace tamrivo::bench {

// Blocks from 128 KiB up come fresh from the system and go back when freed,
// and so does the heap's free top: every large decode faults its pages in.
// Fixed values, since glibc otherwise raises the threshold after a free.
inline void useFreshMemory() {
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
}

// Blocks up to 32 MiB (glibc's most) come from the heap, which keeps what is
// freed: after one untimed decode, the next ones reuse touched pages.
inline void reuseMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

}  // namespace tamrivo::bench
