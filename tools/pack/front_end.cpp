#include "tools/pack/front_end.h"

#include <algorithm>
#include <string_view>

#include "tools/animation/animation_file.h"
#include "tools/player_file/tool_files.h"
#include "tools/sound/sound_input.h"

namespace tamrivo::tool {

namespace fs = std::filesystem;

namespace {

// The bytes that tell a kind, where they stand; '.' stands for any byte.
struct Signature {
  std::string_view pattern;
  InputKind kind;
};

constexpr Signature signatures[] = {
    {"RIFF....WAVE", InputKind::sound},
    {"MThd", InputKind::tune},
};

bool matches(const Bytes& start, std::string_view pattern) {
  if (start.size() < pattern.size()) return false;
  return std::equal(pattern.begin(), pattern.end(), start.begin(),
                    [](char expected, std::uint8_t byte) {
                      return expected == '.' || static_cast<std::uint8_t>(expected) == byte;
                    });
}

}  // namespace

Outcome<InputKind> inputKindOf(const fs::path& file) {
  const Outcome<ByteSource> source = openInput(file);
  if (!source) return source.problem();
  const Bytes start = source->read(0, std::max(soundKindBytes, animationKindBytes));
  if (animationKindOf(start)) return InputKind::animation;
  for (const Signature& signature : signatures) {
    if (matches(start, signature.pattern)) return signature.kind;
  }
  if (startsAsMp3(start)) return InputKind::sound;
  if (Check other = otherSoundKind(start)) return *other;
  return Problem{file.string() +
                 " is no GIF, WebP or PNG animation, WAV or MP3 sound or MIDI tune: it starts "
                 "with none of GIF87a, GIF89a, RIFF....WEBP, the PNG signature, RIFF....WAVE, "
                 "ID3, an MPEG audio header or MThd"};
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
  return settings.gif;
}

Check placeInput(PackSettings& settings, const fs::path& file) {
  const Outcome<InputKind> kind = inputKindOf(file);
  if (!kind) return kind.problem();
  inputOf(settings, *kind) = file;
  return std::nullopt;
}

Colour colourOfColorRef(std::uint32_t colorRef) {
  return rgb(colorRef & 0xFF, colorRef >> 8 & 0xFF, colorRef >> 16 & 0xFF);
}

std::uint32_t colorRefOf(Colour colour) {
  return static_cast<std::uint32_t>(blueOf(colour)) << 16 |
         static_cast<std::uint32_t>(greenOf(colour)) << 8 |
         static_cast<std::uint32_t>(redOf(colour));
}

}  // namespace tamrivo::tool
