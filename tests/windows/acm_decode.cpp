// Decodes a WAV sound's data to PCM with the audio compression manager, as
// Windows does when it plays the file: the format read with mmio, a PCM
// format suggested by the codec, the whole data converted. Writes the PCM
// to OUT and prints "channels sample-rate bits-per-sample samples".
//   acm-decode IN.wav OUT.pcm
// Exit 1 with a word on standard error when any step fails.
#include <windows.h>
// The multimedia headers need the types of windows.h first.
#include <mmreg.h>
#include <msacm.h>

#include <cstdio>
#include <vector>

namespace {

int fail(const char* step, unsigned long code) {
  std::fprintf(stderr, "%s failed: %lu\n", step, code);
  return 1;
}

// The "fmt " and "data" chunks of a RIFF/WAVE file.
bool readWave(const char* path, std::vector<char>& format, std::vector<char>& data) {
  HMMIO file = mmioOpenA(const_cast<char*>(path), nullptr, MMIO_READ);
  if (file == nullptr) return false;
  MMCKINFO riff{}, chunk{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  bool read = mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR;
  chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
  read = read && mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR;
  if (read) {
    format.resize(chunk.cksize < sizeof(WAVEFORMATEX) ? sizeof(WAVEFORMATEX) : chunk.cksize);
    read = mmioRead(file, format.data(), static_cast<LONG>(chunk.cksize)) ==
           static_cast<LONG>(chunk.cksize);
    mmioAscend(file, &chunk, 0);
  }
  chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
  read = read && mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR;
  if (read) {
    data.resize(chunk.cksize);
    read = mmioRead(file, data.data(), static_cast<LONG>(chunk.cksize)) ==
           static_cast<LONG>(chunk.cksize);
  }
  mmioClose(file, 0);
  return read;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: acm-decode IN.wav OUT.pcm\n");
    return 2;
  }
  std::vector<char> formatBytes, data;
  if (!readWave(argv[1], formatBytes, data)) return fail("reading the WAV", 0);
  auto* format = reinterpret_cast<WAVEFORMATEX*>(formatBytes.data());

  WAVEFORMATEX pcm{};
  pcm.wFormatTag = WAVE_FORMAT_PCM;
  MMRESULT result =
      acmFormatSuggest(nullptr, format, &pcm, sizeof pcm, ACM_FORMATSUGGESTF_WFORMATTAG);
  if (result != MMSYSERR_NOERROR) return fail("acmFormatSuggest", result);
  HACMSTREAM stream = nullptr;
  result =
      acmStreamOpen(&stream, nullptr, format, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME);
  if (result != MMSYSERR_NOERROR) return fail("acmStreamOpen", result);

  // A piece at a time, as a player streams it; what the codec leaves of a
  // piece goes first into the next.
  const DWORD pieceSize = 16384;
  DWORD outputSize = 0;
  result = acmStreamSize(stream, pieceSize, &outputSize, ACM_STREAMSIZEF_SOURCE);
  if (result != MMSYSERR_NOERROR) return fail("acmStreamSize", result);
  std::vector<BYTE> input(pieceSize), output(outputSize);
  FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return fail("opening the output", 0);

  unsigned long long pcmBytes = 0;
  std::size_t next = 0, held = 0;
  DWORD flags = ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_BLOCKALIGN;
  for (;;) {
    const std::size_t taken =
        data.size() - next < pieceSize - held ? data.size() - next : pieceSize - held;
    std::copy(data.begin() + static_cast<std::ptrdiff_t>(next),
              data.begin() + static_cast<std::ptrdiff_t>(next + taken), input.begin() + held);
    next += taken;
    held += taken;
    const bool last = next == data.size();
    if (last) flags = (flags & ~ACM_STREAMCONVERTF_BLOCKALIGN) | ACM_STREAMCONVERTF_END;

    ACMSTREAMHEADER header{};
    header.cbStruct = sizeof header;
    header.pbSrc = input.data();
    header.cbSrcLength = static_cast<DWORD>(held);
    header.pbDst = output.data();
    header.cbDstLength = static_cast<DWORD>(output.size());
    if ((result = acmStreamPrepareHeader(stream, &header, 0)) != MMSYSERR_NOERROR) {
      return fail("acmStreamPrepareHeader", result);
    }
    if ((result = acmStreamConvert(stream, &header, flags)) != MMSYSERR_NOERROR) {
      return fail("acmStreamConvert", result);
    }
    std::fwrite(output.data(), 1, header.cbDstLengthUsed, out);
    pcmBytes += header.cbDstLengthUsed;
    const DWORD used = header.cbSrcLengthUsed;
    header.cbSrcLength = static_cast<DWORD>(held);
    header.cbDstLength = static_cast<DWORD>(output.size());
    acmStreamUnprepareHeader(stream, &header, 0);
    std::copy(input.begin() + used, input.begin() + static_cast<std::ptrdiff_t>(held),
              input.begin());
    held -= used;
    flags &= ~ACM_STREAMCONVERTF_START;
    if (last && (used == 0 || held == 0)) break;
  }
  std::fclose(out);
  acmStreamClose(stream, 0);
  std::printf("%u %lu %u %llu\n", pcm.nChannels, pcm.nSamplesPerSec, pcm.wBitsPerSample,
              pcmBytes / pcm.nBlockAlign);
  return 0;
}
