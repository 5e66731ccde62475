/*
 * Sorts a file by its first bytes into animation, sound or tune, and stores its path in the
 * matching field of the settings. placeInput asks inputKindOf for the kind and inputOf for the
 * field. A file that fits none comes back as a problem whose text says what it seems to be. The
 * COLORREF conversions at the end stand apart from this.
 */
#include "tools/pack/front_end.h"

#include <algorithm>
#include <string_view>

#include "base/content_kind.h"
#include "tools/animation/animation_file.h"
#include "tools/foundation/tool_files.h"
#include "tools/sound/sound_input.h"

namespace tamrivo::tool {

namespace fs = std::filesystem;

namespace {

// Files that people take for animations or sounds, named so that a refusal
// says what the file is.
struct Likeness {
  std::string_view pattern;
  // Follows the file's name and "is" in the refusal, so it brings its own article.
  const char* words;
};

// Tried in order, and before the text test, because a PDF can start with nothing but printable
// characters. A pattern cannot hold a zero byte: string_view measures these literals up to the
// first one.
constexpr Likeness likenesses[] = {
    {"\x89PNG", "a PNG picture"}, {"\xFF\xD8\xFF", "a JPEG picture"}, {"BM", "a BMP picture"},
    {"%PDF", "a PDF document"},   {"PK\x03\x04", "a ZIP archive"},    {"MZ", "a Windows program"},
};

// Bytes from 0x80 up count as text, so UTF-8 passes, while a zero byte does not. No bytes at all
// would pass too, which is why whatItIs tests for an empty file first.
bool looksLikeText(const Bytes& start) {
  return std::all_of(start.begin(), start.end(), [](std::uint8_t byte) {
    return byte >= 0x20 ? byte != 0x7F : byte == '\t' || byte == '\n' || byte == '\r';
  });
}

std::string whatItIs(const Bytes& start) {
  if (start.empty()) return "an empty file";
  for (const Likeness& likeness : likenesses) {
    if (holdsAt(start, 0, likeness.pattern)) return likeness.words;
  }
  if (looksLikeText(start)) return "a text file";
  return "of no kind the maker knows";
}

constexpr char whatTheMakerTakes[] =
    "The maker takes an animation (GIF, WebP or PNG) or a clip (MP4, MOV, WebM or AVI), a sound "
    "(WAV or MP3) and a tune (MIDI).";

}  // namespace

Outcome<InputKind> inputKindOf(const fs::path& file) {
  const Outcome<ByteSource> source = openInput(file);
  if (!source) return source.problem();
  // One read, long enough for whichever of the two tests needs more bytes.
  const Bytes start = source->read(0, std::max(soundKindBytes, animationKindBytes));
  if (animationKindOf(start)) return InputKind::animation;
  const std::optional<ContentKind> kind = contentKindOf(start);
  // An M4A sound is an ISO media file as an MP4 clip is; its brand tells.
  if (kind == ContentKind::clip && !holdsAt(start, 8, "M4A ")) return InputKind::animation;
  if (kind == ContentKind::wave || startsAsMp3(start)) return InputKind::sound;
  if (kind == ContentKind::midi) return InputKind::tune;
  const std::string name = file.filename().string();
  // Comes before the general refusal so that a recognised sound gets advice on converting it.
  if (const std::optional<std::string> sound = unplayableSoundName(start)) {
    return Problem{name + ": the sound is " + *sound +
                   ", which the player cannot play. Convert it to WAV or MP3 in a sound editor "
                   "first, then add that file."};
  }
  return Problem{name + " is " + whatItIs(start) + ". " + whatTheMakerTakes};
}

fs::path& inputOf(PackSettings& settings, InputKind kind) {
  switch (kind) {
    case InputKind::sound:
      return settings.wave;
    case InputKind::tune:
      return settings.midi;
    case InputKind::animation:
      break;
  }
  return settings.animation;
}

Check placeInput(PackSettings& settings, const fs::path& file) {
  const Outcome<InputKind> kind = inputKindOf(file);
  if (!kind) return kind.problem();
  // Reached only once the kind is known, so a refused file changes nothing; an earlier input of
  // the same kind is replaced.
  inputOf(settings, *kind) = file;
  return std::nullopt;
}

// Red is the lowest byte: 0x00336699 gives red 0x99, green 0x66 and blue 0x33. The top byte is
// ignored, and colorRefOf leaves it zero.
Colour colourOfColorRef(std::uint32_t colorRef) {
  return rgb(colorRef & 0xFF, colorRef >> 8 & 0xFF, colorRef >> 16 & 0xFF);
}

std::uint32_t colorRefOf(Colour colour) {
  return static_cast<std::uint32_t>(blueOf(colour)) << 16 |
         static_cast<std::uint32_t>(greenOf(colour)) << 8 |
         static_cast<std::uint32_t>(redOf(colour));
}

}  // namespace tamrivo::tool
