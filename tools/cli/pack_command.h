#pragma once
// tamrivo pack: a player made of the stub and a GIF, with an optional WAV
// sound and MIDI tune, through the pack pipeline.
#include <functional>

#include "tools/cli/console.h"
#include "tools/pack/pack_pipeline.h"

namespace tamrivo::tool {

int runPack(const PackSettings& settings, const Console& console);

// Runs `pipeline` with hooks that show its progress and warnings on the
// console, then what it wrote, or why nothing was; the exit code.
int packOnConsole(const Console& console,
                  const std::function<Outcome<PackedPlayer>(const PackHooks&)>& pipeline);

}  // namespace tamrivo::tool
