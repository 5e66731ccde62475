#include "maker/jobs.h"

#include <new>
#include <system_error>
#include <vector>

namespace tamrivo::maker {

namespace {

std::string warningLines(const std::vector<std::string>& warnings) {
  std::string lines;
  for (const std::string& warning : warnings) lines += "warning: " + warning + "\n";
  return lines;
}

Choices withOut(Choices choices, const std::filesystem::path& out) {
  choices.out = out;
  return choices;
}

}  // namespace

PreviewOutcome preparePreview(const Choices& choices, const std::atomic<bool>& cancel) {
  PreviewOutcome outcome;
  tool::PackHooks hooks;
  hooks.cancel = &cancel;
  try {
    tool::Outcome<tool::PackedGif> packed = tool::packedGif(choices, hooks);
    if (!packed) {
      outcome.problem = packed.problem().text;
      return outcome;
    }
    outcome.summary =
        (packed->report.empty() ? "" : packed->report + "\n") + warningLines(packed->warnings);
    outcome.gif = std::move(packed->gif);
  } catch (const std::bad_alloc&) {
    outcome.problem = "not enough memory for the preview";
  }
  return outcome;
}

MakeOutcome makePlayer(const Choices& choices, const std::filesystem::path& out,
                       const std::atomic<bool>& cancel, const Permille& progress) {
  MakeOutcome outcome;
  std::vector<std::string> warnings;
  tool::PackHooks hooks;
  hooks.cancel = &cancel;
  hooks.warning = [&warnings](const std::string& warning) { warnings.push_back(warning); };
  if (progress) {
    hooks.progress = [&progress](const char*, int done, int total) {
      if (total > 0) progress(static_cast<int>(1000LL * done / total));
    };
  }
  try {
    tool::Outcome<tool::PackedPlayer> player = tool::packPlayer(withOut(choices, out), hooks);
    if (!player) {
      outcome.cancelled = cancel.load();
      if (!outcome.cancelled) outcome.problem = player.problem().text;
      return outcome;
    }
    outcome.out = player->out;
    std::error_code error;
    outcome.size = std::filesystem::file_size(player->out, error);
    outcome.summary = tool::writtenLine(*player) + "\n" + warningLines(warnings) +
                      (player->gifReport.empty() ? "" : player->gifReport + "\n");
  } catch (const std::bad_alloc&) {
    outcome.problem = "not enough memory to make the player";
  }
  return outcome;
}

}  // namespace tamrivo::maker
