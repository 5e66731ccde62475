#pragma once
// What the user has chosen in the maker's window is what `tamrivo pack`
// would be given: the pipeline's own settings, so that both write the same
// player. Here is what follows from them for the window.
#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/pack/front_end.h"

namespace tamrivo::maker {

using Choices = tool::PackSettings;

inline constexpr std::array<tool::InputKind, 3> inputKinds = {
    tool::InputKind::animation, tool::InputKind::sound, tool::InputKind::tune};

// Puts each file in the input its content says. What comes back names every
// file that went nowhere, with its reason, in the order given.
std::vector<std::string> placeFiles(Choices& choices,
                                    const std::vector<std::filesystem::path>& files);

// How the GIF stands with the player: the preview judges it as pack would.
enum class GifStanding { none, judging, cancelled, fine, refused };

// What the window knows beside the choices.
struct Standing {
  bool making = false;
  GifStanding gif = GifStanding::none;
  bool soundRefused = false;
  bool tuneRefused = false;
};

// What the window lets the user do: options that a GIF kept as it is
// ignores are off while it is kept, Make only once the GIF is judged and
// while nothing is refused, Cancel while the preview is prepared, and
// nothing but Cancel while a player is being made.
struct EnabledControls {
  std::array<bool, inputKinds.size()> browse{};
  std::array<bool, inputKinds.size()> clear{};
  bool background = false;
  bool dither = false;
  bool keepGif = false;
  bool clipFields = false;
  bool makePlayer = false;
  std::string whyNoMake;  // while Make is off and the user could change that
  bool cancel = false;
};
EnabledControls enabledControls(const Choices& choices, const Standing& standing);

// The option fields of a clip's size and frame rate, as the window shows
// them: pack's --fit and --fps.
struct ClipFields {
  std::string width;
  std::string height;
  std::string rate;  // empty: the clip's own, at most pack's default
};
ClipFields clipFieldsOf(const tool::ClipChoices& clip);

// The fields taken into `clip`, or why pack would not take them.
tool::Outcome<tool::ClipChoices> clipChoicesFrom(tool::ClipChoices clip, const ClipFields& fields);

// The question to ask before the window closes, or none when closing loses
// nothing: no input chosen, or the player made of the choices as they are.
std::string closingQuestion(const Choices& choices, bool making, bool madeAsChosen);

}  // namespace tamrivo::maker
