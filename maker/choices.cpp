/*
 * Turns the user's choices and the state of background work into what the window shows: refusals,
 * enabled controls, clip option fields and the closing question. The functions keep no state of
 * their own; each answer follows from its arguments. Refusals and reasons come back as text, where
 * an empty string means there is nothing to say.
 */
#include "maker/choices.h"

#include "tools/clip/clip_plan.h"

namespace tamrivo::maker {

// A refused file does not end the loop, so the files after it are still placed.
std::vector<std::string> placeFiles(Choices& choices,
                                    const std::vector<std::filesystem::path>& files) {
  std::vector<std::string> refusals;
  for (const std::filesystem::path& file : files) {
    if (const tool::Check problem = tool::placeInput(choices, file)) {
      refusals.push_back(problem->text);
    }
  }
  return refusals;
}

namespace {

// The first reason that holds wins, so a missing animation is named before a refused sound. Empty
// means Make is allowed.
std::string whyNoMake(const Choices& choices, const Standing& standing) {
  if (choices.animation.empty()) return "Add an animation to make a player.";
  if (standing.gif == GifStanding::judging) return "Make waits for the preview.";
  if (standing.gif == GifStanding::cancelled) {
    return "The preview was cancelled: choose the animation or an option again.";
  }
  if (standing.gif == GifStanding::refused) return "The animation is refused: see Summary.";
  if (standing.soundRefused) return "The sound is refused: see Messages.";
  if (standing.tuneRefused) return "The tune is refused: see Messages.";
  return "";
}

}  // namespace

EnabledControls enabledControls(const Choices& choices, const Standing& standing) {
  EnabledControls enabled;
  // Returning here leaves every other control at its default of off, and whyNoMake empty.
  if (standing.making) {
    enabled.cancel = true;
    return enabled;
  }
  // Same order as inputKinds, since index i picks both the input and its buttons.
  const std::array<const std::filesystem::path*, inputKinds.size()> inputs = {
      &choices.animation, &choices.wave, &choices.midi};
  for (std::size_t i = 0; i < inputKinds.size(); ++i) {
    enabled.browse[i] = true;
    enabled.clear[i] = !inputs[i]->empty();
  }
  enabled.background = !choices.keepGif;
  enabled.dither = !choices.keepGif;
  enabled.keepGif = true;
  enabled.clipFields = true;
  enabled.whyNoMake = whyNoMake(choices, standing);
  // Derived from the reason, so Make is off exactly when there is one to show.
  enabled.makePlayer = enabled.whyNoMake.empty();
  enabled.cancel = standing.gif == GifStanding::judging;
  return enabled;
}

ClipFields clipFieldsOf(const tool::ClipChoices& clip) {
  return {std::to_string(clip.fit.width), std::to_string(clip.fit.height),
          clip.framesPerSecond ? std::to_string(*clip.framesPerSecond) : ""};
}

// `clip` is a copy: a refusal leaves the caller's choices untouched, and settings without a field
// here carry over.
tool::Outcome<tool::ClipChoices> clipChoicesFrom(tool::ClipChoices clip, const ClipFields& fields) {
  const std::optional<int> width = tool::wholeNumberOf(fields.width);
  const std::optional<int> height = tool::wholeNumberOf(fields.height);
  if (!width || !height) {
    return tool::Problem{"A clip's size is two whole numbers of pixels, such as 640 and 480."};
  }
  clip.fit = {*width, *height};
  // Cleared before the empty check, so emptying a field that held 25 drops the 25.
  clip.framesPerSecond.reset();
  if (fields.rate.empty()) return clip;
  const std::optional<int> rate = tool::wholeNumberOf(fields.rate);
  if (!rate || *rate > tool::highestFramesPerSecond) {
    return tool::Problem{"A clip's frames a second are a whole number from 1 to " +
                         std::to_string(tool::highestFramesPerSecond) +
                         ", or none for the clip's own (at most " +
                         std::to_string(tool::defaultFramesPerSecond) + ")."};
  }
  clip.framesPerSecond = rate;
  return clip;
}

std::string closingQuestion(const Choices& choices, bool making, bool madeAsChosen) {
  if (making) return "A player is being made. Stop making it and close Tamrivo Maker?";
  // Only input files count; changed options alone raise no question.
  const bool chosen = !choices.animation.empty() || !choices.wave.empty() || !choices.midi.empty();
  if (!chosen || madeAsChosen) return "";
  return "No player is made of the chosen files yet. Close Tamrivo Maker anyway?";
}

}  // namespace tamrivo::maker
