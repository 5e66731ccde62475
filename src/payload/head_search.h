#pragma once
// The quick part of the record lookup: finding the places in the bytes read
// where a record head could start, at the speed of reading them.

namespace tamrivo {

// The first "*" in [from, end) that a head could start at: one followed by
// `first`, the name's first letter, or one in the last byte, whose match
// would run on into the next read. `end` when there is none.
const char* findHeadCandidate(const char* from, const char* end, char first);

// The same, one byte after another; findHeadCandidate uses wider registers
// where the processor has them.
const char* findHeadCandidateBytewise(const char* from, const char* end, char first);

// The same with 32-byte registers; null when the processor lacks them.
const char* findHeadCandidateWide(const char* from, const char* end, char first);

}  // namespace tamrivo
