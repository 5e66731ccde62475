#pragma once
// Animations told apart by their content, never their names: a GIF, a WebP
// (animated or still) or a PNG (APNG or still), and a reader of the
// browser's canvases for those that are not GIFs.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/content_kind.h"
#include "tools/animation/placed_frames.h"
#include "tools/foundation/problem.h"

namespace tamrivo::tool {

enum class AnimationKind { gif, webp, png };

// How many first bytes animationKindOf needs.
inline constexpr std::size_t animationKindBytes = contentKindBytes;

// The kind that the first bytes name; none for another file.
std::optional<AnimationKind> animationKindOf(std::span<const std::uint8_t> start);

// Enough of a file's start for animationName.
inline constexpr std::size_t animationNameBytes = 65536;

// What the file is, for messages: "a GIF", "an animated WebP", "a
// still WebP", "an APNG", "a still PNG"; empty for another file.
std::string animationName(std::span<const std::uint8_t> file);

// Where a GIF is needed and `file` is a WebP or PNG: "not a GIF: an animated
// WebP; pack makes a player of it"; empty otherwise.
std::string notAGif(std::span<const std::uint8_t> file);

// What `info` says of a WebP or PNG, read as pack reads it (every frame
// decoded, though no canvas is held): its canvas, frames, loops and time as
// a browser shows it and what pack does with it, and pack's warnings; or
// pack's refusal, word for word.
struct CanvasVerdict {
  std::vector<std::string> lines;
  std::vector<std::string> warnings;
};
Outcome<CanvasVerdict> judgeCanvases(std::span<const std::uint8_t> file);

// The canvases of a WebP or PNG file, which must outlive the reader.
Outcome<std::unique_ptr<CanvasReader>> openCanvases(std::span<const std::uint8_t> file,
                                                    Reading reading = Reading::pictures,
                                                    DecodeBudget budget = DecodeBudget::held);

}  // namespace tamrivo::tool
