/*
 * Copies the payloads found in a player file out to separate files in a folder. Everything is
 * looked up and checked first: each kind in turn gives an Extraction holding its target and either
 * the payload's source or the reason it is absent, and each target is then tested for a file in
 * the way. The disk changes only after that, when the folder is made and the extractions are
 * carried out in the same order. A refusal up to that point therefore leaves existing files
 * untouched.
 */
#include "tools/cli/extract_command.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "tools/animation/animation_file.h"
#include "tools/player_file/player_lookup.h"

namespace tamrivo::tool {

namespace fs = std::filesystem;

namespace {

constexpr const PayloadKind* extractOrder[] = {&gifKind, &waveKind, &midiKind};

// One payload as the player's lookup finds it, and the file it goes to.
struct Extraction {
  const PayloadKind* kind;
  fs::path target;
  Outcome<ByteSource> payload;  // left in the player, copied through a buffer; or why it is absent
};

// The link itself is examined, not what it points to, so a dangling symbolic link counts as there.
// A status that cannot be read counts as not there.
bool isThere(const fs::path& file) {
  std::error_code unknown;
  return fs::exists(fs::symlink_status(file, unknown));
}

// Why `extraction` would overwrite a file, or leave one that contradicts
// what extract says; none when it would not.
Check whyInTheWay(const Extraction& extraction) {
  if (!isThere(extraction.target)) return std::nullopt;
  const std::string target = extraction.target.string();
  if (extraction.payload) {
    return Problem{"refusing to overwrite " + target + " (--force overwrites it)"};
  }
  return Problem{target + " is there, but the player finds no " + extraction.kind->label +
                 " (--force removes it)"};
}

Check writePayload(const fs::path& target, const ByteSource& payload) {
  PendingFile pending(target);
  if (Check problem = pending.write(std::span(&payload, 1))) return problem;
  return pending.commit(false);
}

// Writes the payload or removes the file of an absent one.
Check carryOut(const Extraction& extraction, const Console& console) {
  const char* label = extraction.kind->label;
  const std::string target = extraction.target.string();
  if (extraction.payload) {
    if (Check problem = writePayload(extraction.target, *extraction.payload)) return problem;
    console.out << label << ": wrote " << target << " (" << extraction.payload->size()
                << " bytes)\n";
    return std::nullopt;
  }
  // The reason comes from the failed lookup. A file can still lie at the target here only with
  // `force`, since whyInTheWay has otherwise refused it already.
  std::string line = std::string(label) + ": absent (" + extraction.payload.problem().text + ")";
  if (isThere(extraction.target)) {
    std::error_code error;
    fs::remove(extraction.target, error);
    if (error) return Problem{"cannot remove " + target + ": " + error.message()};
    line += "; removed " + target;
  }
  console.out << line << '\n';
  return std::nullopt;
}

}  // namespace

int runExtract(const fs::path& file, const fs::path& directory, const Console& console,
               bool force) {
  if (const Check why = whyNotAPlayer(file)) {
    return refuse(console, {"cannot read " + file.string() + ": " + why->text});
  }
  std::vector<Extraction> extractions;
  for (const PayloadKind* kind : extractOrder) {
    const fs::path target = directory / kind->fileName;
    // Tested even with `force`, because the payloads are still read from the input while the
    // targets are written.
    if (sameFile(target, file)) {
      return refuse(console, {"refusing to overwrite the input " + file.string()});
    }
    extractions.push_back({kind, target, foundPayload(file, *kind)});
  }
  // With every payload absent, carrying on under `force` would only delete files, so this ends
  // before anything is removed.
  if (std::none_of(extractions.begin(), extractions.end(),
                   [](const Extraction& extraction) { return bool(extraction.payload); })) {
    const Outcome<ByteSource> source = openInput(file);
    const std::string name = source ? animationName(source->read(0, animationNameBytes)) : "";
    return refuse(console,
                  {file.string() + " holds no record that the player would find" +
                   (name.empty() ? "" : ": it is " + name + ", which pack makes a player of")});
  }
  // All targets are tested before the first is written: if only the last one is in the way, the
  // earlier ones are not written either.
  for (const Extraction& extraction : extractions) {
    if (const Check why = whyInTheWay(extraction); !force && why) return refuse(console, *why);
  }
  // A folder that already exists is no error here.
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) {
    return refuse(console,
                  {"cannot make the folder " + directory.string() + ": " + error.message()});
  }
  // The first problem ends the loop, and files written or removed before it stay that way.
  for (const Extraction& extraction : extractions) {
    if (const Check problem = carryOut(extraction, console)) return refuse(console, *problem);
  }
  return exitSuccess;
}

}  // namespace tamrivo::tool
