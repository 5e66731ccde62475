/*
 * Checks paths, opens inputs and writes outputs, putting the reason for a refusal in words. An
 * output passes through PendingFile: open() makes the temporary file, writeAt() or copied sources
 * fill it, close() sets its length and marks it written, and commit() renames it onto the target.
 * The name that the signal handler removes is kept in globals that hold one name at a time; open()
 * sets it and the destructor drops it.
 */
#include "tools/foundation/tool_files.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

namespace tamrivo::tool {

namespace fs = std::filesystem;

namespace {

// What the system said of the stream operation just made, when it said
// anything: streams do not always set errno, so it is cleared before each
// one (clearReason) and a stale value never shows as the reason.
void clearReason() { errno = 0; }
std::string systemReason(const char* otherwise) {
  return errno != 0 ? std::strerror(errno) : otherwise;
}

// The temporary file that Ctrl-C or SIGTERM removes before the tool ends,
// kept where a signal handler may read it.
char removedOnSignal[4096];
// Nonzero only while the buffer above holds a complete name.
volatile std::sig_atomic_t removesOnSignal = 0;

// It calls only functions that POSIX allows in a signal handler. Raising the signal again under
// its default action lets the parent process see that the tool was ended by it.
extern "C" void removePendingFileAndEnd(int signalNumber) {
  if (removesOnSignal) unlink(removedOnSignal);
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

void handleEndingSignals() {
  static bool handled = false;
  if (handled) return;
  handled = true;
  for (int signalNumber : {SIGINT, SIGTERM}) {
    // A signal ignored by whoever started the tool stays ignored.
    if (std::signal(signalNumber, removePendingFileAndEnd) == SIG_IGN)
      std::signal(signalNumber, SIG_IGN);
  }
}

void removeOnSignal(const fs::path& file) {
  handleEndingSignals();
  // Down while the name is copied, so that a signal in between does not unlink half a name.
  removesOnSignal = 0;
  const std::string name = file.string();
  // The ending zero needs a place too: 4,095 bytes fit, and for a longer name the flag stays down.
  if (name.size() >= sizeof removedOnSignal) return;
  std::memcpy(removedOnSignal, name.c_str(), name.size() + 1);
  removesOnSignal = 1;
}

// A short name of its own, so that it fits wherever the target's name fits.
// A folder that cannot be looked into shows when the file is written.
fs::path temporaryNameBeside(const fs::path& target) {
  std::random_device random;
  // A bare file name has no parent path and means the current folder. The temporary file must be
  // in the target's folder because a rename cannot cross file systems.
  const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code unknown;
  for (;;) {
    fs::path candidate = directory / (".tamrivo-" + std::to_string(random()) + ".tmp");
    // exists() gives false on an error, so the loop also ends when the folder cannot be examined.
    if (!fs::exists(candidate, unknown)) return candidate;
  }
}

// Execute permission for whoever may read the file, as chmod +x does under
// the usual umask.
fs::perms executableFor(const fs::path& file) {
  std::error_code unknown;
  const fs::perms current = fs::status(file, unknown).permissions();
  fs::perms exec = fs::perms::none;
  if (unknown) return exec;
  // Mode 0644 gains 0111, and 0640 gains only 0110.
  if ((current & fs::perms::owner_read) != fs::perms::none) exec |= fs::perms::owner_exec;
  if ((current & fs::perms::group_read) != fs::perms::none) exec |= fs::perms::group_exec;
  if ((current & fs::perms::others_read) != fs::perms::none) exec |= fs::perms::others_exec;
  return exec;
}

std::string nameOf(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory:
      return "a directory";
    case fs::file_type::fifo:
      return "a FIFO";
    case fs::file_type::character:
      return "a character device";
    case fs::file_type::block:
      return "a block device";
    case fs::file_type::socket:
      return "a socket";
    case fs::file_type::symlink:
      return "a symbolic link";
    default:
      return "something else";
  }
}

}  // namespace

Check whyNotAPlayer(const fs::path& file) {
  std::error_code error;
  // status() follows links, so a link to a regular file passes here; outputProblem() looks at the
  // link itself and refuses it.
  const fs::file_status status = fs::status(file, error);
  if (error) return Problem{error.message()};
  if (status.type() != fs::file_type::regular) {
    return Problem{"it is " + nameOf(status.type()) + ", not a regular file"};
  }
  return std::nullopt;
}

Check whyNotAnInput(const fs::path& file) {
  if (Check why = whyNotAPlayer(file)) return why;
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  if (error) return Problem{error.message()};
  // A file of exactly 2,147,483,647 bytes still passes.
  if (size > largestRecord) {
    return Problem{"it is " + std::to_string(size) + " bytes, more than a record holds (" +
                   std::to_string(largestRecord) + ")"};
  }
  return std::nullopt;
}

Check outputProblem(const fs::path& target) {
  std::error_code unknown;  // then writing says what is wrong
  const fs::file_type type = fs::symlink_status(target, unknown).type();
  // A missing target is the usual case for a new output, so it passes.
  if (unknown || type == fs::file_type::not_found || type == fs::file_type::regular) {
    return std::nullopt;
  }
  return Problem{"refusing to replace " + target.string() + ": it is " + nameOf(type) +
                 ", not a regular file"};
}

Outcome<Bytes> readWholeFile(const fs::path& file) {
  if (const Check why = whyNotAnInput(file)) {
    return Problem{"cannot read " + file.string() + ": " + why->text};
  }
  clearReason();
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return Problem{"cannot read " + file.string() + ": " + systemReason("it cannot be opened")};
  clearReason();
  Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad())
    return Problem{"cannot read " + file.string() + ": " + systemReason("reading it failed")};
  return bytes;
}

std::string platformPath(const std::filesystem::path& file) {
  // u8string() may give char8_t characters, which do not convert to std::string by themselves; the
  // bytes are copied unchanged.
  const std::u8string name = file.u8string();
  return std::string(name.begin(), name.end());
}

bool sameFile(const fs::path& a, const fs::path& b) {
  // With an error code given, equivalent() returns false instead of throwing, for example when one
  // of the files is missing.
  std::error_code error;
  return fs::equivalent(a, b, error);
}

namespace {

// openInput() and openPlayer() differ only in `whyNot`, which decides whether the record limit
// applies.
Outcome<ByteSource> openChecked(const fs::path& file, Check (*whyNot)(const fs::path&)) {
  if (const Check why = whyNot(file)) {
    return Problem{"cannot read " + file.string() + ": " + why->text};
  }
  std::error_code error;
  // On an error the size is the largest number there is; the source made with it is dropped below.
  const std::uintmax_t size = fs::file_size(file, error);
  clearReason();
  ByteSource source(file, 0, size);
  if (error || !source.readable()) {
    return Problem{"cannot read " + file.string() + ": " +
                   (error ? error.message() : systemReason("it cannot be opened"))};
  }
  return source;
}

}  // namespace

Outcome<ByteSource> openInput(const fs::path& file) { return openChecked(file, whyNotAnInput); }

Outcome<ByteSource> openPlayer(const fs::path& file) { return openChecked(file, whyNotAPlayer); }

// target_ is declared before temporary_ and so is set first; the temporary name is made from the
// member because the parameter has been moved from.
PendingFile::PendingFile(fs::path target)
    : target_(std::move(target)), temporary_(temporaryNameBeside(target_)) {}

PendingFile::~PendingFile() {
  out_.close();  // an open file cannot be removed on Windows
  std::error_code ignored;
  // After a commit() the temporary name is gone and this removes nothing. The signal flag drops
  // only afterwards, so an interruption before the removal still cleans up.
  fs::remove(temporary_, ignored);
  removesOnSignal = 0;
}

Check PendingFile::write(std::span<const std::uint8_t> bytes) {
  const ByteSource pieces[] = {bytes};
  return write(pieces);
}

Check PendingFile::write(std::span<const ByteSource> pieces) {
  if (Check problem = open()) return problem;
  std::uint64_t size = 0;
  for (const ByteSource& piece : pieces) {
    // A failure of out_ itself does not come back from here; close() finds it in the stream's
    // state.
    if (Check problem = piece.copyTo(out_)) return problem;
    size += piece.size();
  }
  return close(size);  // past zeros skipped at the end
}

Check PendingFile::open() {
  // Until close() succeeds again, commit() refuses, even if earlier contents were complete.
  written_ = false;
  if (Check problem = outputProblem(target_)) return problem;
  // Registered before the file exists, so that there is no moment when a signal would leave it
  // behind.
  removeOnSignal(temporary_);
  clearReason();
  // Opening a stream that is already open fails, and closing one that is not open marks it failed;
  // close and clear together make open() repeatable.
  out_.close();
  out_.clear();
  out_.open(temporary_, std::ios::binary | std::ios::trunc);
  position_ = 0;
  if (!out_) {
    return Problem{"cannot write " + target_.string() + ": " +
                   systemReason("no file can be made in its folder")};
  }
  clearReason();
  return std::nullopt;
}

Check PendingFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  // Seeking flushes: lines that follow one another go out without it.
  if (offset != position_) out_.seekp(static_cast<std::streamoff>(offset));
  out_.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // After 100 bytes at 0, a write at 100 needs no seek, while one at 500 does.
  position_ = offset + bytes.size();
  if (!out_) {
    return Problem{"cannot write " + target_.string() + ": " + systemReason("writing it failed")};
  }
  return std::nullopt;
}

Check PendingFile::close(std::uint64_t size) {
  // Closing flushes the buffer, so a late write error shows in out_, and the resize works on the
  // finished file.
  out_.close();
  std::error_code error;
  if (out_) fs::resize_file(temporary_, size, error);
  if (!out_ || error) {
    return Problem{"cannot write " + target_.string() + ": " +
                   (error ? error.message() : systemReason("writing it failed"))};
  }
  written_ = true;
  return std::nullopt;
}

Check PendingFile::commit(bool executable) {
  if (!written_) return Problem{"nothing was written for " + target_.string()};
  std::error_code error;
  // Permissions come before the rename, so the target never stands there without them, and a
  // failure here leaves it untouched.
  if (executable)
    fs::permissions(temporary_, executableFor(temporary_), fs::perm_options::add, error);
  if (!error) fs::rename(temporary_, target_, error);
  if (error) return Problem{"cannot write " + target_.string() + ": " + error.message()};
  return std::nullopt;
}

}  // namespace tamrivo::tool
