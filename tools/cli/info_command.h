#pragma once
// tamrivo info: what a player (or a bare GIF) holds, as the player sees it.
#include <filesystem>

#include "tools/cli/console.h"
#include "tools/clip/clip_plan.h"
#include "tools/clip/fitted_animation.h"

namespace tamrivo::tool {

// Exit code 0 when the player would show a window, 1 when it would quit at once.
// A clip is described as `clip` would make it, a bare GIF, WebP or APNG as
// `fit` would, when given.
int runInfo(const std::filesystem::path& file, const Console& console, const ClipChoices& clip = {},
            const AnimationFit& fit = {});

}  // namespace tamrivo::tool
