// Any bytes as a WebP or an APNG (which reader is the build's choice): the
// reader refuses them with a reason, or hands over canvases of its size
// until the last frame a browser shows or a problem, over and over as the
// rewrite reads them; `info`'s reading, which decodes every frame but draws
// none, refuses and warns exactly as pack's does; and the GIF that pack
// writes shows, at the end of every frame's time, the picture a browser
// shows (when its colours are exact).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "support/picture_oracles.h"
#include "tools/animation/apng_reader.h"
#include "tools/animation/webp_reader.h"
#include "tools/rewrite/player_rewrite.h"

namespace {

using namespace tamrivo::tool;

// Canvases past this are refused before decoding in the same way as small
// ones; decoding them would only slow the fuzzer down.
constexpr long largestCanvas = 1 << 20;

void readTwice(CanvasReader& reader) {
  for (int pass = 0; pass < 2; ++pass) {
    CanvasPictures pictures(reader, rgb(255, 255, 255));
    const std::size_t bytes = static_cast<std::size_t>(reader.width()) * reader.height() * 4;
    const ScreenRect canvas{0, 0, reader.width(), reader.height()};
    int frames = 0;
    for (CanvasFrame frame; reader.next(frame);) {
      if (frame.rgba.size() != bytes || unite(canvas, frame.changed) != canvas) std::abort();
      ++frames;
    }
    const bool whole = !reader.problem() && reader.warnings().empty();
    if (whole && frames != static_cast<int>(reader.durations().size())) std::abort();
    reader.restart();
    while (pictures.next()) {
      if (pictures.delay() < 1) std::abort();
    }
    reader.restart();
  }
}

bool sameWords(const Check& a, const Check& b) {
  return a.has_value() == b.has_value() && (!a || a->text == b->text);
}

tamrivo::testing::Timeline browserPictures(CanvasReader& reader) {
  reader.restart();
  CanvasPictures pictures(reader, rgb(255, 255, 255));
  tamrivo::testing::Timeline timeline{reader.width(), reader.height(), {}};
  while (pictures.next()) {
    timeline.frames.push_back(
        {{pictures.picture().begin(), pictures.picture().end()}, pictures.delay()});
  }
  return timeline;
}

// What pack finds, against what `info` finds; what pack writes, against
// what a browser shows.
void expectAgreement(CanvasReader& pictures, CanvasReader& checking) {
  const PlayerRewrite rewrite = rewriteCanvases(pictures, {}, 0);
  const PlayerFit& packed = rewrite.fit;
  const PlayerFit judged = assessCanvases(checking, 0);
  if (!sameWords(packed.problem, judged.problem)) std::abort();
  if (packed.frames != judged.frames || packed.warnings != judged.warnings) std::abort();
  if (packed.problem || !rewrite.exactColours) return;
  const tamrivo::testing::Timeline browser = browserPictures(pictures);
  const tamrivo::testing::Timeline player = tamrivo::testing::playerTimeline(rewrite.gif);
  if (loopHundredths(player) != loopHundredths(browser)) std::abort();
  const auto shown = tamrivo::testing::picturesAtFrameEnds(player, browser);
  if (shown.size() != browser.frames.size()) std::abort();
  for (std::size_t f = 0; f < shown.size(); ++f) {
    if (shown[f] != browser.frames[f].pixels) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  Outcome<std::unique_ptr<CanvasReader>> reader = TAMRIVO_OPEN_READER(file, Reading::pictures);
  Outcome<std::unique_ptr<CanvasReader>> checking = TAMRIVO_OPEN_READER(file, Reading::check);
  if (!reader) {
    if (reader.problem().text.empty()) std::abort();
    if (checking || checking.problem().text != reader.problem().text) std::abort();
    return 0;
  }
  if (!checking) std::abort();
  if (static_cast<long>((*reader)->width()) * (*reader)->height() > largestCanvas) return 0;
  readTwice(**reader);
  expectAgreement(**reader, **checking);
  return 0;
}
