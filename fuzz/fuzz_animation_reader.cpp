// Any bytes as a WebP or an APNG (which reader is the build's choice): the
// reader refuses them with a reason, or hands over canvases of its size
// until the last frame or a problem, over and over as the rewrite reads them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "tools/animation/apng_reader.h"
#include "tools/animation/webp_reader.h"
#include "tools/convert/canvas_pictures.h"

namespace {

using namespace tamrivo::tool;

// Canvases past this are refused before decoding in the same way as small
// ones; decoding them would only slow the fuzzer down.
constexpr long largestCanvas = 1 << 20;

void readTwice(CanvasReader& reader) {
  for (int pass = 0; pass < 2; ++pass) {
    CanvasPictures pictures(reader, rgb(255, 255, 255));
    const std::size_t bytes = static_cast<std::size_t>(reader.width()) * reader.height() * 4;
    int frames = 0;
    for (CanvasFrame frame; reader.next(frame);) {
      if (frame.rgba.size() != bytes) std::abort();
      ++frames;
    }
    if (!reader.problem() && frames != static_cast<int>(reader.durations().size())) std::abort();
    reader.restart();
    while (pictures.next()) {
      if (pictures.delay() < 1) std::abort();
    }
    reader.restart();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  Outcome<std::unique_ptr<CanvasReader>> reader = TAMRIVO_OPEN_READER(file);
  if (!reader) {
    if (reader.problem().text.empty()) std::abort();
    return 0;
  }
  if (static_cast<long>((*reader)->width()) * (*reader)->height() > largestCanvas) return 0;
  readTwice(**reader);
  return 0;
}
