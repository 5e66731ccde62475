/*
 * Sorts a file by its leading bytes into GIF, WebP, PNG or none, and builds on that answer both
 * the wording for messages and the choice of canvas reader. A GIF gets no reader here:
 * openCanvases refuses it just as it refuses an unknown file. judgeCanvases opens a reader in the
 * checking mode, lets assessCanvases go through it and words the result as report lines; a problem
 * from either step is passed on unchanged.
 */
#include "tools/animation/animation_file.h"

#include "base/content_kind.h"
#include "tools/animation/apng_reader.h"
#include "tools/animation/webp_reader.h"
#include "tools/foundation/grouped_number.h"
#include "tools/rewrite/player_rewrite.h"

namespace tamrivo::tool {

namespace {

// The VP8X chunk's animation flag, where the first chunk is VP8X.
bool isAnimatedWebp(std::span<const std::uint8_t> webp) {
  // The RIFF header takes 12 bytes and the chunk's tag and size take 8 more, so the chunk's
  // payload, which opens with the flags, starts at 12 + 8 = 20.
  constexpr std::size_t flagsAt = 20;
  return webp.size() > flagsAt && holdsAt(webp, 12, "VP8X") && (webp[flagsAt] & 0x02) != 0;
}

}  // namespace

std::optional<AnimationKind> animationKindOf(std::span<const std::uint8_t> start) {
  const std::optional<ContentKind> kind = contentKindOf(start);
  if (kind == ContentKind::gif) return AnimationKind::gif;
  if (kind == ContentKind::webp) return AnimationKind::webp;
  if (kind == ContentKind::png) return AnimationKind::png;
  return std::nullopt;
}

std::string animationName(std::span<const std::uint8_t> file) {
  // An unknown file shares the gif case, which asks for the kind again to tell the two apart and
  // gives an empty name for the unknown one.
  switch (animationKindOf(file).value_or(AnimationKind::gif)) {
    case AnimationKind::gif:
      return animationKindOf(file) ? "a GIF" : "";
    case AnimationKind::webp:
      return isAnimatedWebp(file) ? "an animated WebP" : "a still WebP";
    case AnimationKind::png:
      return isApng(file) ? "an APNG" : "a still PNG";
  }
  return "";
}

std::string notAGif(std::span<const std::uint8_t> file) {
  const std::optional<AnimationKind> kind = animationKindOf(file);
  if (!kind || *kind == AnimationKind::gif) return "";
  return "not a GIF: " + animationName(file) + "; pack makes a player of it";
}

Outcome<CanvasVerdict> judgeCanvases(std::span<const std::uint8_t> file) {
  Outcome<std::unique_ptr<CanvasReader>> reader = openCanvases(file, Reading::check);
  if (!reader) return reader.problem();
  PlayerFit fit = assessCanvases(**reader, 0);
  if (fit.problem) return *fit.problem;
  return CanvasVerdict{
      {"canvas " + std::to_string(fit.width) + "x" + std::to_string(fit.height) + ", " +
           counted(static_cast<std::uint64_t>(fit.frames), "frame") + ", " +
           loopWords(fit.loopCount, fit.frames) + ", " + std::to_string(fit.milliseconds) +
           " ms in all as a browser shows it",
       "pack makes the player's GIF of it: every frame as a browser shows it, over the "
       "background colour where it is transparent, in one palette"},
      std::move(fit.warnings)};
}

Outcome<std::unique_ptr<CanvasReader>> openCanvases(std::span<const std::uint8_t> file,
                                                    Reading reading, DecodeBudget budget) {
  // Both a GIF and a file of no known kind leave the switch and get the refusal below.
  switch (animationKindOf(file).value_or(AnimationKind::gif)) {
    case AnimationKind::webp:
      return openWebp(file, reading, budget);
    case AnimationKind::png:
      return openApng(file, reading, budget);
    case AnimationKind::gif:
      break;
  }
  return Problem{"the file is neither a WebP nor a PNG"};
}

}  // namespace tamrivo::tool
