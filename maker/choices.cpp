#include "maker/choices.h"

namespace tamrivo::maker {

EnabledControls enabledControls(const Choices& choices, bool making) {
  EnabledControls enabled;
  if (making) {
    enabled.cancel = true;
    return enabled;
  }
  const std::array<const std::filesystem::path*, inputKinds.size()> inputs = {
      &choices.gif, &choices.wave, &choices.midi};
  for (std::size_t i = 0; i < inputKinds.size(); ++i) {
    enabled.browse[i] = true;
    enabled.clear[i] = !inputs[i]->empty();
  }
  enabled.background = !choices.keepGif;
  enabled.dither = !choices.keepGif;
  enabled.keepGif = true;
  enabled.makePlayer = !choices.gif.empty();
  return enabled;
}

}  // namespace tamrivo::maker
