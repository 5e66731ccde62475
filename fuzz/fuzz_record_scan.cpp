// Any bytes as a player file: look up each of the three records and read the
// payload that a lookup finds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "payload/locator.h"

namespace {

// One scratch file per process, removed when the fuzzer exits.
struct ScratchFile {
  std::string path = (std::filesystem::temp_directory_path() /
                      ("tamrivo-record-scan-" + std::to_string(::getpid())))
                         .string();
  ~ScratchFile() { std::filesystem::remove(path); }
};

ScratchFile scratch;

void lookUp(const char* marker, std::size_t fileSize) {
  tamrivo::Locator locator;
  const std::int32_t length = tamrivo::findPayload(locator, scratch.path.c_str(), marker);
  // A length beyond the file cannot be read anyway; no need to allocate it.
  if (length > 0 && static_cast<std::size_t>(length) <= fileSize) {
    tamrivo::PayloadBuffer buffer(length);
    tamrivo::readPayload(locator, buffer);
  }
  tamrivo::closeSourceFile(locator);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ofstream(scratch.path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  for (const char* marker : {tamrivo::gifMarker, tamrivo::waveMarker, tamrivo::midiMarker}) {
    lookUp(marker, size);
  }
  return 0;
}
