#include "tools/sound/mp3_wave.h"

#include <string_view>
#include <vector>

#include "tools/foundation/byte_order.h"
#include "tools/sound/wave_file.h"

namespace tamrivo::tool {

namespace {

// MPEGLAYER3WAVEFORMAT: WAVEFORMATEX and 12 bytes of its own.
constexpr std::uint16_t mp3ExtraSize = 12;
constexpr std::uint16_t formatChunkSize = 18 + mp3ExtraSize;
constexpr std::uint16_t mpegId = 1;  // MPEGLAYER3_ID_MPEG
// fdwFlags: padding as ISO's rule has it, always, or never.
constexpr std::uint32_t paddingIso = 0, paddingOn = 1, paddingOff = 2;
// The decoder's delay in samples that Microsoft's own encoder writes.
constexpr std::uint16_t codecDelay = 1393;

void putText(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

std::uint32_t paddingFlag(const Mp3Stream& stream) {
  if (stream.paddedFrames == 0) return paddingOff;
  return stream.paddedFrames == stream.frames ? paddingOn : paddingIso;
}

// The frame size without padding at the stream's mean bit rate: the
// frame size itself when the rate is constant.
std::uint16_t blockSize(const Mp3Stream& stream) {
  return static_cast<std::uint16_t>((stream.bytes - stream.paddedFrames) / stream.frames);
}

std::uint32_t bytesPerSecond(const Mp3Stream& stream) {
  return static_cast<std::uint32_t>(
      (stream.bytes * static_cast<std::uint64_t>(stream.format.sampleRate) + stream.samples / 2) /
      stream.samples);
}

}  // namespace

Bytes mp3WaveHeader(const Mp3Stream& stream) {
  const std::uint64_t dataPadding = stream.bytes & 1;
  Bytes out;
  putText(out, "RIFF");
  putLittleEndian(
      out,
      static_cast<std::uint32_t>(4 + 8 + formatChunkSize + 8 + 4 + 8 + stream.bytes + dataPadding),
      4);
  putText(out, "WAVE");
  putText(out, "fmt ");
  putLittleEndian(out, formatChunkSize, 4);
  putLittleEndian(out, wave_tag::mpegLayer3, 2);
  putLittleEndian(out, static_cast<std::uint32_t>(stream.format.channels), 2);
  putLittleEndian(out, static_cast<std::uint32_t>(stream.format.sampleRate), 4);
  putLittleEndian(out, bytesPerSecond(stream), 4);
  putLittleEndian(out, 1, 2);  // block align: frames are of any length
  putLittleEndian(out, 0, 2);  // bits per sample: none, compressed
  putLittleEndian(out, mp3ExtraSize, 2);
  putLittleEndian(out, mpegId, 2);
  putLittleEndian(out, paddingFlag(stream), 4);
  putLittleEndian(out, blockSize(stream), 2);
  putLittleEndian(out, 1, 2);  // frames per block
  putLittleEndian(out, codecDelay, 2);
  putText(out, "fact");
  putLittleEndian(out, 4, 4);
  putLittleEndian(out, static_cast<std::uint32_t>(stream.samples), 4);
  putText(out, "data");
  putLittleEndian(out, static_cast<std::uint32_t>(stream.bytes), 4);
  return out;
}

ByteSource mp3AsWave(const ByteSource& mp3, const Mp3Stream& stream) {
  std::vector<ByteSource> pieces{ByteSource::holding(mp3WaveHeader(stream))};
  for (const ByteRange& run : stream.runs) pieces.push_back(mp3.slice(run.offset, run.size));
  if (stream.bytes & 1) pieces.push_back(ByteSource::holding(Bytes{0}));
  return ByteSource(std::move(pieces));
}

}  // namespace tamrivo::tool
