#pragma once
// What the user has chosen in the maker's window is what `tamrivo pack`
// would be given: the pipeline's own settings, so that both write the same
// player. Here is what follows from them for the window.
#include <array>
#include <cstddef>
#include <filesystem>

#include "tools/pack/front_end.h"

namespace tamrivo::maker {

using Choices = tool::PackSettings;

inline constexpr std::array<tool::InputKind, 3> inputKinds = {
    tool::InputKind::animation, tool::InputKind::sound, tool::InputKind::tune};

// What the window lets the user do: options that a GIF kept as it is
// ignores are off while it is kept, and nothing but Cancel while a player is
// being made.
struct EnabledControls {
  std::array<bool, inputKinds.size()> browse{};
  std::array<bool, inputKinds.size()> clear{};
  bool background = false;
  bool dither = false;
  bool keepGif = false;
  bool makePlayer = false;
  bool cancel = false;
};
EnabledControls enabledControls(const Choices& choices, bool making);

}  // namespace tamrivo::maker
