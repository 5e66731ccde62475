/*
 * Runs a pack pipeline with its progress and warnings shown on the console, then prints its result
 * or refuses with its problem. The pipeline is passed in as a function, so runPack only has to
 * bind its settings to packPlayer.
 */
#include "tools/cli/pack_command.h"

#include "tools/cli/progress_line.h"

namespace tamrivo::tool {

namespace {

Outcome<PackedPlayer> runShowingProgress(
    const Console& console,
    const std::function<Outcome<PackedPlayer>(const PackHooks&)>& pipeline) {
  // Lives only as long as the pipeline runs: its destructor clears the line before packOnConsole
  // prints the result.
  ProgressLine progress(console.err, errorIsTerminal());
  PackHooks hooks;
  hooks.progress = [&progress](const char* stage, int done, int total) {
    progress.report(stage, done, total);
  };
  hooks.warning = [&console, &progress](const std::string& warning) {
    // Without this the warning would start at the end of the progress text.
    progress.clear();
    console.warning(warning);
  };
  return pipeline(hooks);
}

}  // namespace

int packOnConsole(const Console& console,
                  const std::function<Outcome<PackedPlayer>(const PackHooks&)>& pipeline) {
  const Outcome<PackedPlayer> player = runShowingProgress(console, pipeline);
  if (!player) return refuse(console, player.problem());
  console.out << writtenLine(*player) << '\n';
  if (!player->soundReport.empty()) console.out << player->soundReport << '\n';
  if (!player->gifReport.empty()) console.out << player->gifReport << '\n';
  return exitSuccess;
}

int runPack(const PackSettings& settings, const Console& console) {
  return packOnConsole(console,
                       [&settings](const PackHooks& hooks) { return packPlayer(settings, hooks); });
}

}  // namespace tamrivo::tool
