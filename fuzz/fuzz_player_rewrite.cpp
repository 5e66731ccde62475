// Any bytes as a GIF for pack: the rewrite either refuses it with a reason or
// writes a GIF that the player shows as a browser shows the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tools/convert/player_rewrite.h"

namespace {
// Screen-size canvases are the rewrite's memory; past this the fuzzer would
// spend its time clearing them.
constexpr long largestScreen = 1 << 20;

long screenArea(std::span<const std::uint8_t> gif) {
  if (gif.size() < 10) return 0;
  return static_cast<long>(gif[6] | gif[7] << 8) * (gif[8] | gif[9] << 8);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tamrivo::tool;
  const std::span<const std::uint8_t> gif(data, size);
  if (screenArea(gif) > largestScreen) return 0;
  const PlayerRewrite rewrite = rewriteForPlayer(gif, {});
  if (!rewrite.fit.problem.empty() || rewrite.gif.empty()) return 0;
  const PlayerFit again = assessForPlayer(rewrite.gif, {});
  if (!again.showsAsBrowser || again.frames == 0) std::abort();
  return 0;
}
