#include "tools/cli/extract_command.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "tools/player_file/player_lookup.h"

namespace tamrivo::tool {

namespace fs = std::filesystem;

namespace {

constexpr const PayloadKind* extractOrder[] = {&gifKind, &waveKind, &midiKind};

// One payload as the player's lookup finds it, and the file it goes to.
struct Extraction {
  const PayloadKind* kind;
  fs::path target;
  std::optional<ByteSource> payload;  // left in the player, copied through a buffer
  std::string absence;                // why there is no payload
};

bool isThere(const fs::path& file) {
  std::error_code unknown;
  return fs::exists(fs::symlink_status(file, unknown));
}

// Why `extraction` would overwrite a file, or leave one that contradicts
// what extract says; empty when it would not.
std::string whyInTheWay(const Extraction& extraction) {
  if (!isThere(extraction.target)) return "";
  const std::string target = extraction.target.string();
  if (extraction.payload) return "refusing to overwrite " + target + " (--force overwrites it)";
  return target + " is there, but the player finds no " + extraction.kind->label +
         " (--force removes it)";
}

bool writePayload(const fs::path& target, const ByteSource& payload, std::string& problem) {
  PendingFile pending(target);
  return pending.write(std::span(&payload, 1), problem) && pending.commit(false, problem);
}

// Writes the payload or removes the file of an absent one; false with
// `problem` when that fails.
bool carryOut(const Extraction& extraction, const Console& console, std::string& problem) {
  const char* label = extraction.kind->label;
  const std::string target = extraction.target.string();
  if (extraction.payload) {
    if (!writePayload(extraction.target, *extraction.payload, problem)) return false;
    console.out << label << ": wrote " << target << " (" << extraction.payload->size()
                << " bytes)\n";
    return true;
  }
  std::string line = std::string(label) + ": absent (" + extraction.absence + ")";
  if (isThere(extraction.target)) {
    std::error_code error;
    fs::remove(extraction.target, error);
    if (error) {
      problem = "cannot remove " + target + ": " + error.message();
      return false;
    }
    line += "; removed " + target;
  }
  console.out << line << '\n';
  return true;
}

}  // namespace

int runExtract(const fs::path& file, const fs::path& directory, const Console& console,
               bool force) {
  if (const std::string why = whyNotAnInput(file); !why.empty()) {
    console.error("cannot read " + file.string() + ": " + why);
    return exitRefused;
  }
  std::vector<Extraction> extractions;
  for (const PayloadKind* kind : extractOrder) {
    Extraction extraction{kind, directory / kind->fileName, std::nullopt, ""};
    if (sameFile(extraction.target, file)) {
      console.error("refusing to overwrite the input " + file.string());
      return exitRefused;
    }
    extraction.payload = foundPayload(file, *kind, extraction.absence);
    extractions.push_back(std::move(extraction));
  }
  if (std::none_of(extractions.begin(), extractions.end(),
                   [](const Extraction& extraction) { return extraction.payload.has_value(); })) {
    console.error(file.string() + " holds no record that the player would find");
    return exitRefused;
  }
  for (const Extraction& extraction : extractions) {
    if (std::string why = whyInTheWay(extraction); !force && !why.empty()) {
      console.error(why);
      return exitRefused;
    }
  }
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) {
    console.error("cannot make the folder " + directory.string() + ": " + error.message());
    return exitRefused;
  }
  for (const Extraction& extraction : extractions) {
    std::string problem;
    if (!carryOut(extraction, console, problem)) {
      console.error(problem);
      return exitRefused;
    }
  }
  return exitSuccess;
}

}  // namespace tamrivo::tool
