#include "payload/sound_extraction.h"

#include <cstring>

#include "platform/files.h"

namespace tamrivo {

namespace {

// What tells the two sounds apart.
struct SoundRow {
  char (SoundTempPaths::*pathBuffer)[tempPathSize];
  const char* fileName;  // follows the separator
};
constexpr SoundRow midiRow = {&SoundTempPaths::midiTempPath, "tamrivo.mid"};
constexpr SoundRow waveRow = {&SoundTempPaths::waveTempPath, "tamrivo.wav"};

// The separator, the 11-character name and the NUL must fit after the directory.
constexpr std::uint32_t longestDirectory = tempPathSize - 13;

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

// A file that could not be written in full is removed and its path emptied:
// a truncated sound is not played.
void writeWholeFile(char* path, const PayloadBuffer& payload) {
  const platform::FileHandle file = platform::createForWriting(path);
  if (file == platform::noFile) return;
  const auto size = static_cast<std::uint32_t>(payload.size);
  std::uint32_t written = 0;
  const bool complete = platform::writeFile(file, payload.data, size, written) && written == size;
  platform::closeFile(file);
  if (complete) return;
  platform::deleteFile(path);
  path[0] = '\0';
}

void copyPayloadToTempFile(Locator& locator, char* pathBuffer, const char* fileName,
                           const char* path, const char* marker) {
  const std::int32_t length = findPayload(locator, path, marker);
  if (length <= 0 || !fileHoldsPayload(locator, length)) return;
  PayloadBuffer payload(length);
  if (readPayload(locator, payload) == 0) return;
  if (makeTempPath(pathBuffer, fileName)) writeWholeFile(pathBuffer, payload);
}

void extractSoundPayload(const SoundRow& row, Locator& locator, SoundTempPaths& paths,
                         const char* path, const char* marker) {
  copyPayloadToTempFile(locator, paths.*row.pathBuffer, row.fileName, path, marker);
  closeSourceFile(locator);
}

void removeTempFile(const char* path) {
  if (path[0] != '\0') platform::deleteFile(path);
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

void removeTempFiles(const SoundTempPaths& paths) {
  removeTempFile(paths.midiTempPath);
  removeTempFile(paths.waveTempPath);
}

}  // namespace tamrivo
