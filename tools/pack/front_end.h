#pragma once
// What a front end without a console needs beside the pipeline: which input
// a file goes to, and the settings in the forms a window keeps them.
#include <cstdint>
#include <filesystem>

#include "tools/pack/pack_pipeline.h"

namespace tamrivo::tool {

enum class InputKind { animation, sound, tune };

// Which input `file` goes to, told by its first bytes alone (GIF87a,
// GIF89a, RIFF....WEBP, the PNG signature or a clip's, RIFF....WAVE or an MP3's ID3
// tag or frame header, MThd), whatever its name says. A file of none of them
// is refused in a window user's words: what it is ("a JPEG picture", "a text
// file", a sound of another kind) and what the maker takes.
Outcome<InputKind> inputKindOf(const std::filesystem::path& file);

// The input of a kind among the settings.
std::filesystem::path& inputOf(PackSettings& settings, InputKind kind);

// Puts `file` in the input of its kind; the settings stay as they were when
// it has none, or cannot be read.
Check placeInput(PackSettings& settings, const std::filesystem::path& file);

// A Windows COLORREF (0x00bbggrr) as a colour of the rewrite, and back.
Colour colourOfColorRef(std::uint32_t colorRef);
std::uint32_t colorRefOf(Colour colour);

}  // namespace tamrivo::tool
