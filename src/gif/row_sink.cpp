#include "gif/row_sink.h"

#include <algorithm>
#include <cstring>

#include "gif/gif_scanner.h"

namespace tamrivo {

int nextDataByte(DecodeState& state) {
  PayloadBuffer* source = state.decodeSource;
  if (source == nullptr || source->pos >= source->size) return -1;
  return source->data[source->pos++];
}

std::int32_t takeDataBytes(DecodeState& state, std::uint8_t* into, std::int32_t count) {
  PayloadBuffer* source = state.decodeSource;
  if (count <= 0 || source == nullptr || source->pos >= source->size) return 0;
  const std::int32_t taken = std::min(count, source->size - source->pos);
  std::memcpy(into, source->data + source->pos, static_cast<std::size_t>(taken));
  source->pos += taken;
  return taken;
}

void emitRow(DecodeState& state, const std::uint8_t* line, std::int32_t count) {
  IndexedBitmap* target = state.decodeTarget;
  if (target == nullptr || state.decodeRow >= target->height) return;
  const std::int32_t stored = std::min(count, target->width);
  // A frame whose pixel block could not be had still counts its rows.
  if (stored != 0 && target->pixels != nullptr) {
    std::memcpy(rowAddress(*target, 0, target->height - 1 - state.decodeRow), line,
                static_cast<std::size_t>(stored));
  }
  state.decodeRow = nextRowIndex(state, state.decodeRow, target->height);
  if (state.decodeRow >= target->height) state.decodeSource = nullptr;
}

std::int32_t nextRowIndex(const DecodeState& state, std::int32_t row, std::int32_t height) {
  if (state.decodeInterlaced == 0) return row + 1;
  return nextInterlacedRow(row, height);
}

}  // namespace tamrivo
