#include "payload/sound_extraction.h"

#include <cstring>

#include "payload/sound_headers.h"
#include "platform/files.h"

namespace tamrivo {

namespace {

// What tells the two sounds apart.
struct SoundRow {
  char (SoundTempPaths::*pathBuffer)[tempPathSize];
  platform::FileHandle SoundTempPaths::*hold;
  const char* fileName;  // follows the separator
  bool (*playable)(const std::uint8_t* sound, std::uint32_t size);
};
constexpr SoundRow midiRow = {&SoundTempPaths::midiTempPath, &SoundTempPaths::midiHold,
                              "tamrivo.mid", midiChunksSound};
constexpr SoundRow waveRow = {&SoundTempPaths::waveTempPath, &SoundTempPaths::waveHold,
                              "tamrivo.wav", waveHeaderSound};

// The separator, the 11-character name and the NUL must fit after the directory.
constexpr std::uint32_t longestDirectory = tempPathSize - 13;
// Other names for a file that other players use: "tamriv1.wav" to "tamriv9.wav",
// as long as the usual one.
constexpr char firstOtherName = '1';
constexpr char lastOtherName = '9';
constexpr std::size_t extensionLength = 4;  // ".wav"

// Puts the TEMP directory, else the Windows directory, into `into`; false
// when it is too long to take the file name as well.
bool putDirectory(char* into) {
  std::uint32_t length = platform::environmentVariable("TEMP", into, tempPathSize);
  if (length == 0) {
    into[0] = '\0';
    length = platform::windowsDirectory(into, tempPathSize);
  }
  return length <= longestDirectory;
}

// Fills `into` with the directory and the file name, or leaves it empty.
bool makeTempPath(char* into, const char* fileName) {
  if (!putDirectory(into)) {
    into[0] = '\0';
    return false;
  }
  char* end = into + std::strlen(into);
  *end++ = platform::pathSeparator;
  std::strcpy(end, fileName);
  return true;
}

// A new file of that name, or one that no running player holds; noFile when
// the name belongs to another player.
platform::FileHandle claimFile(const char* path) {
  const platform::FileHandle file = platform::createNewForWriting(path);
  return file != platform::noFile ? file : platform::reclaimForWriting(path);
}

enum class TempFile { nameTaken, failed, written };

// Writes the payload under `path` unless another player uses that name, and
// holds the file. A file that could not be written in full is removed: a
// truncated sound is not played.
TempFile writeTempFile(const char* path, const PayloadBuffer& payload, platform::FileHandle& hold) {
  const platform::FileHandle file = claimFile(path);
  if (file == platform::noFile) return TempFile::nameTaken;
  const auto size = static_cast<std::uint32_t>(payload.size);
  std::uint32_t written = 0;
  const bool complete = platform::writeFile(file, payload.data, size, written) && written == size;
  platform::closeFile(file);
  if (!complete) {
    platform::deleteFile(path);
    return TempFile::failed;
  }
  // Only a player that took the name in the moment between close and hold
  // makes this fail; the file is that player's then.
  hold = platform::holdFile(path);
  return hold == platform::noFile ? TempFile::failed : TempFile::written;
}

// Tries the usual name, then the others; leaves the path empty unless a file
// of this process holds the payload.
void writeUnderAFreeName(char* path, const PayloadBuffer& payload, platform::FileHandle& hold) {
  char* const lastLetter = path + std::strlen(path) - extensionLength - 1;
  TempFile outcome = writeTempFile(path, payload, hold);
  for (char other = firstOtherName; outcome == TempFile::nameTaken && other <= lastOtherName;
       ++other) {
    *lastLetter = other;
    outcome = writeTempFile(path, payload, hold);
  }
  if (outcome != TempFile::written) path[0] = '\0';
}

void copyPayloadToTempFile(Locator& locator, const SoundRow& row, SoundTempPaths& paths,
                           const char* path, const char* marker) {
  const std::int32_t length = findPayload(locator, path, marker);
  if (length <= 0 || !fileHoldsPayload(locator, length)) return;
  PayloadBuffer payload(length);
  if (readPayload(locator, payload) == 0 ||
      !row.playable(payload.data, static_cast<std::uint32_t>(payload.size))) {
    return;
  }
  char* const tempPath = paths.*row.pathBuffer;
  if (makeTempPath(tempPath, row.fileName)) writeUnderAFreeName(tempPath, payload, paths.*row.hold);
}

void extractSoundPayload(const SoundRow& row, Locator& locator, SoundTempPaths& paths,
                         const char* path, const char* marker) {
  copyPayloadToTempFile(locator, row, paths, path, marker);
  closeSourceFile(locator);
}

void removeTempFile(const SoundRow& row, SoundTempPaths& paths) {
  platform::FileHandle& hold = paths.*row.hold;
  if (hold == platform::noFile) return;
  platform::deleteFile(paths.*row.pathBuffer);
  platform::closeFile(hold);
  hold = platform::noFile;
}

}  // namespace

void extractMidiPayload(Locator& locator, SoundTempPaths& paths, const char* path,
                        const char* marker) {
  extractSoundPayload(midiRow, locator, paths, path, marker);
}

void extractWavePayload(Locator& locator, SoundTempPaths& paths, const char* path,
                        const char* marker) {
  extractSoundPayload(waveRow, locator, paths, path, marker);
}

void removeTempFiles(SoundTempPaths& paths) {
  removeTempFile(midiRow, paths);
  removeTempFile(waveRow, paths);
}

}  // namespace tamrivo
