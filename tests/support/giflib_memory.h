#pragma once
// giflib reading a GIF held in memory, for the tests and the benches.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tamrivo::testing {

struct MemoryReader {
  const std::vector<std::uint8_t>* bytes;
  std::size_t pos;
};

// giflib's input function over a MemoryReader in the file's UserData.
inline int readFromMemory(GifFileType* file, GifByteType* into, int length) {
  auto* reader = static_cast<MemoryReader*>(file->UserData);
  const std::size_t count =
      std::min(static_cast<std::size_t>(length), reader->bytes->size() - reader->pos);
  std::memcpy(into, reader->bytes->data() + reader->pos, count);
  reader->pos += count;
  return static_cast<int>(count);
}

}  // namespace tamrivo::testing
