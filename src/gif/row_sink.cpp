#include "gif/row_sink.h"

#include <algorithm>
#include <cstring>

namespace tamrivo {

int nextDataByte(DecodeState& state) {
  return state.decodeSource != nullptr ? state.decodeSource->nextByte() : -1;
}

void emitRow(DecodeState& state, const std::uint8_t* line, std::int32_t count) {
  IndexedBitmap* target = state.decodeTarget;
  if (target == nullptr || state.decodeRow >= target->height) return;
  ++state.decodedLines;
  const std::int32_t stored = std::min(count, target->width);
  // Rows count from the top here but from the other end in the bitmap: at height 10, row 0 goes to
  // rowAddress as 9.
  if (state.lineReceiver != nullptr) {
    state.lineReceiver->takeLine(*state.lineReceiver, state.decodeRow, line, stored);
  } else if (stored != 0 && target->pixels != nullptr) {
    // A frame whose pixel block could not be had still counts its rows.
    std::memcpy(rowAddress(*target, 0, target->height - 1 - state.decodeRow), line,
                static_cast<std::size_t>(stored));
  }
  state.decodeRow = nextRowIndex(state, state.decodeRow, target->height);
  if (state.decodeRow >= target->height) state.decodeSource = nullptr;
}

void emitRows(DecodeState& state, const std::uint8_t* lines, std::int32_t count,
              std::int32_t width) {
  for (std::int32_t i = 0; i < count; ++i, lines += width) emitRow(state, lines, width);
}

std::int32_t nextRowIndex(const DecodeState& state, std::int32_t row, std::int32_t height) {
  if (state.decodeInterlaced == 0) return row + 1;
  return nextInterlacedRow(row, height);
}

}  // namespace tamrivo
