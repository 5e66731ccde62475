#include "maker/choices.h"

namespace tamrivo::maker {

std::filesystem::path& inputOf(Choices& choices, tool::InputKind kind) {
  switch (kind) {
    case tool::InputKind::sound:
      return choices.wave;
    case tool::InputKind::tune:
      return choices.midi;
    case tool::InputKind::animation:
      break;
  }
  return choices.gif;
}

const std::filesystem::path& inputOf(const Choices& choices, tool::InputKind kind) {
  return inputOf(const_cast<Choices&>(choices), kind);
}

EnabledControls enabledControls(const Choices& choices, bool making) {
  EnabledControls enabled;
  if (making) {
    enabled.cancel = true;
    return enabled;
  }
  for (std::size_t i = 0; i < inputKinds.size(); ++i) {
    enabled.browse[i] = true;
    enabled.clear[i] = !inputOf(choices, inputKinds[i]).empty();
  }
  enabled.background = !choices.keepGif;
  enabled.dither = !choices.keepGif;
  enabled.keepGif = true;
  enabled.makePlayer = !choices.gif.empty();
  return enabled;
}

}  // namespace tamrivo::maker
