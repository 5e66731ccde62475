/*
 * Checks the input, makes the output folder, then looks up one kind of payload after another and
 * writes what it finds there. A kind that is absent is reported and passed over. A failed write
 * ends the run at once, and files of earlier kinds stay. The run succeeds when at least one
 * payload was written.
 */
#include "tools/extract_command.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "tools/player_lookup.h"

namespace tamrivo::tool {

namespace fs = std::filesystem;

namespace {

constexpr const PayloadKind* extractOrder[] = {&gifKind, &waveKind, &midiKind};

// The `&&` keeps commit() from running after a failed write; `pending` then takes its temporary
// file away on return.
bool writePayload(const fs::path& target, const Bytes& payload, std::string& problem) {
  PendingFile pending(target);
  return pending.write(payload, problem) && pending.commit(false, problem);
}

}  // namespace

int runExtract(const fs::path& file, const fs::path& directory, const Console& console) {
  if (const std::string why = whyNotAnInput(file); !why.empty()) {
    console.error("cannot read " + file.string() + ": " + why);
    return exitRefused;
  }
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) {
    console.error("cannot make the folder " + directory.string() + ": " + error.message());
    return exitRefused;
  }
  int written = 0;
  for (const PayloadKind* kind : extractOrder) {
    const fs::path target = directory / kind->fileName;
    // A FILE that is itself DIR/sound.wav would be replaced by its own payload. A target that does
    // not exist yet compares as different.
    if (sameFile(target, file)) {
      console.error("refusing to overwrite the input " + file.string());
      return exitRefused;
    }
    std::string problem;
    const auto payload = readFoundPayload(file, *kind, problem);
    if (!payload) {
      console.out << kind->label << ": absent (" << problem << ")\n";
      continue;
    }
    if (!writePayload(target, *payload, problem)) {
      console.error(problem);
      return exitRefused;
    }
    console.out << kind->label << ": wrote " << target.string() << " (" << payload->size()
                << " bytes)\n";
    ++written;
  }
  if (written == 0) {
    console.error(file.string() + " holds no record that the player would find");
    return exitRefused;
  }
  return exitSuccess;
}

void addExtractCommand(CLI::App& tool, const Console& console, int& exitCode) {
  // Parsing fills these after this function has returned, so the callback shares their ownership.
  // `console` and `exitCode` are held by reference and must outlive the parsing.
  auto file = std::make_shared<fs::path>();
  auto directory = std::make_shared<fs::path>();
  CLI::App* extract = tool.add_subcommand(
      "extract",
      "Write the payloads a player's lookup finds to DIR/animation.gif, DIR/sound.wav "
      "and DIR/tune.mid");
  extract->add_option("FILE", *file, "A player")->required()->check(CLI::ExistingFile);
  extract->add_option("DIR", *directory, "The folder to write to (made when missing)")->required();
  extract->callback([file, directory, &console, &exitCode] {
    exitCode = runExtract(*file, *directory, console);
  });
}

}  // namespace tamrivo::tool
