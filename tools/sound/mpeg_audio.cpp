#include "tools/sound/mpeg_audio.h"

#include <algorithm>

#include "base/content_kind.h"
#include "tools/foundation/byte_order.h"
#include "tools/foundation/grouped_number.h"

namespace tamrivo::tool {

namespace {

// Kilobits per second by bit-rate index (0: free format; 15 is not allowed).
constexpr int mpeg1Rates[3][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // Layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // Layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};     // Layer III
constexpr int lowRates[2][15] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},  // Layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};      // Layers II, III
constexpr int mpeg1SampleRates[3] = {44100, 48000, 32000};

int sampleRateOf(MpegVersion version, int index) {
  const int rate = mpeg1SampleRates[index];
  return version == MpegVersion::mpeg1 ? rate : version == MpegVersion::mpeg2 ? rate / 2 : rate / 4;
}

int kilobitsOf(MpegVersion version, int layer, int index) {
  if (version == MpegVersion::mpeg1) return mpeg1Rates[layer - 1][index];
  return lowRates[layer == 1 ? 0 : 1][index];
}

std::string channelWords(int channels) { return channels == 1 ? "mono" : "stereo"; }

std::string formatWords(const MpegHeader& header) {
  return grouped(static_cast<std::uint64_t>(header.sampleRate)) + " Hz " +
         channelWords(header.channels);
}

// Reads the file a block at a time, so that walking frame by frame costs a
// read per block rather than per header. A block keeps a few kilobytes
// before where it was asked for: looking a frame ahead and coming back reads
// nothing again.
class BlockReader {
 public:
  explicit BlockReader(const ByteSource& file) : file_(file) {}

  // Up to `count` bytes at `at`, fewer at the end; valid until the next call.
  std::span<const std::uint8_t> bytes(std::uint64_t at, std::size_t count) {
    if (at < start_ || at + count > start_ + block_.size()) load(at, count);
    const auto from = static_cast<std::size_t>(at - start_);
    return std::span(block_).subspan(from, std::min(count, block_.size() - from));
  }

  // The bytes from `at` to the end of the block that holds them (a new block
  // when none does): a search through the file reads each block once.
  std::span<const std::uint8_t> from(std::uint64_t at) {
    if (at < start_ || at >= start_ + block_.size()) load(at, 1);
    return std::span(block_).subspan(static_cast<std::size_t>(at - start_));
  }

 private:
  void load(std::uint64_t at, std::size_t count) {
    start_ = at - std::min<std::uint64_t>(at, lookBehind);
    block_ = file_.read(start_, static_cast<std::size_t>(at - start_) + std::max(count, blockSize));
  }

  static constexpr std::size_t blockSize = 64 * 1024;
  static constexpr std::size_t lookBehind = 4 * 1024;  // more than the longest frame
  const ByteSource& file_;
  Bytes block_;
  std::uint64_t start_ = 0;
};

std::uint32_t syncSafe(std::span<const std::uint8_t> b) {
  return static_cast<std::uint32_t>(b[0] & 0x7F) << 21 | (b[1] & 0x7F) << 14 | (b[2] & 0x7F) << 7 |
         (b[3] & 0x7F);
}

// Where the sound starts: after any ID3v2 tags (10-byte header, a size in
// 7-bit bytes, and a 10-byte footer when its flag says so). A size byte with
// its top bit set makes no tag, as decoders see it: the walk finds the
// frames after those bytes. A tag that claims more than the file holds ends
// the sound where it starts, and `cutTag` says where that was.
std::uint64_t afterLeadingTags(BlockReader& reader, std::uint64_t end,
                               std::optional<std::uint64_t>& cutTag) {
  constexpr std::size_t headerSize = 10;
  constexpr std::uint8_t footerFlag = 0x10;
  std::uint64_t at = 0;
  for (;;) {
    const auto header = reader.bytes(at, headerSize);
    if (header.size() < headerSize || contentKindOf(header) != ContentKind::mp3 ||
        std::any_of(header.begin() + 6, header.end(), [](std::uint8_t b) { return b >= 0x80; })) {
      return at;
    }
    const std::uint64_t tagEnd =
        at + headerSize + syncSafe(header.subspan(6)) + ((header[5] & footerFlag) ? headerSize : 0);
    if (tagEnd > end) {
      cutTag = at;
      return end;
    }
    at = tagEnd;
  }
}

// Where the sound ends: before an ID3v1 tag ("TAG", 128 bytes) and an APE
// tag (its 32-byte footer "APETAGEX" counts the tag without its header,
// which a flag announces), in either order.
std::uint64_t beforeTrailingTags(BlockReader& reader, std::uint64_t start, std::uint64_t end) {
  constexpr std::size_t id3v1Size = 128;
  constexpr std::size_t apeFooterSize = 32;
  constexpr std::uint32_t apeHasHeader = 0x80000000;
  for (bool found = true; found;) {
    found = false;
    if (end - start >= id3v1Size && holdsAt(reader.bytes(end - id3v1Size, 3), 0, "TAG")) {
      end -= id3v1Size;
      found = true;
    }
    if (end - start >= apeFooterSize) {
      const auto footer = reader.bytes(end - apeFooterSize, apeFooterSize);
      if (holdsAt(footer, 0, "APETAGEX")) {
        const std::uint64_t size =
            littleEndian32(footer, 12) +
            ((littleEndian32(footer, 20) & apeHasHeader) ? apeFooterSize : 0);
        end -= std::min(size, end - start);
        found = true;
      }
    }
  }
  return end;
}

// "Xing" or "Info" after the side information, or "VBRI" 32 bytes after the
// header: the first frame of a variable-rate encoder, which holds the
// stream's table rather than sound. Empty for a sound frame.
std::string headerFrameTag(std::span<const std::uint8_t> frame, const MpegHeader& header) {
  const bool mono = header.channels == 1;
  const std::size_t sideInfo =
      header.version == MpegVersion::mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  const std::size_t xingAt = 4 + (header.crc ? 2 : 0) + sideInfo;
  for (const char* tag : {"Xing", "Info"}) {
    if (holdsAt(frame, xingAt, tag)) return tag;
  }
  constexpr std::size_t vbriAt = 4 + 32;
  if (holdsAt(frame, vbriAt, "VBRI")) return "VBRI";
  return "";
}

std::string layerRefusal(const MpegHeader& header) {
  const char* kind = header.layer == 1 ? "MP1" : "MP2";
  const char* extension = header.layer == 1 ? "mp1" : "mp2";
  return "the sound is " + header.name() + " audio (" + kind +
         "), not MP3 (Layer III), the one MPEG audio that Windows' codec plays; convert it to "
         "MP3 or WAV first, e.g. with ffmpeg -i song." +
         extension + " song.mp3";
}

const char* const freeFormatRefusal =
    "the MP3 is free-format (its frame headers give no bit rate), which Windows' MP3 codec "
    "does not play; convert it to a standard bit rate first, e.g. with ffmpeg -i song.mp3 "
    "-b:a 192k fixed.mp3";

// Walks the frames from header to header, keeping the sound frames.
class FrameWalk {
 public:
  explicit FrameWalk(const ByteSource& file) : reader_(file) {
    start_ = afterLeadingTags(reader_, file.size(), cutTag_);
    end_ = beforeTrailingTags(reader_, start_, file.size());
  }

  // Each frame is taken once the header after it confirms it, as decoders
  // resynchronise; the bytes between are left out.
  Outcome<Mp3Stream> run() {
    for (std::uint64_t at = start_; at + 4 <= end_;) {
      const std::optional<MpegHeader> header = headerAt(at);
      if (header && !firstSeen_) firstSeen_ = header;
      if (header && header->kilobitsPerSecond != 0 && (!layer_ || header->layer == *layer_)) {
        const std::uint64_t next = at + header->frameBytes();
        if (next > end_ && stream_.frames != 0 && sameKind(*header, stream_.format)) {
          stream_.cutFrameAt = at;
          break;
        }
        if (const std::optional<std::uint64_t> following = confirmedAfter(next, *header)) {
          if (Check refusal = take(at, *header)) return *refusal;
          stream_.skippedBytes += *following - next;
          at = *following;
          continue;
        }
      }
      const std::uint64_t sync = nextSync(at + 1);
      stream_.skippedBytes += sync - at;
      at = sync;
    }
    if (stream_.frames == 0) return noFrameRefusal();
    if (stream_.skippedBytes > stream_.bytes) return mostlyJunkRefusal();
    return std::move(stream_);
  }

 private:
  std::optional<MpegHeader> headerAt(std::uint64_t at) {
    if (at + 4 > end_) return std::nullopt;
    return readMpegHeader(reader_.bytes(at, 4));
  }

  static bool sameKind(const MpegHeader& a, const MpegHeader& b) {
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate &&
           a.channels == b.channels;
  }

  // Where the frame after one of `header`'s kind that ends at `next` starts:
  // there, when a header of the same layer is there; else the first header
  // of the same kind within a frame's length of junk; else the end, when no
  // more than that is left. None: the frame is not confirmed.
  std::optional<std::uint64_t> confirmedAfter(std::uint64_t next, const MpegHeader& header) {
    if (next > end_) return std::nullopt;
    if (next == end_) return next;
    const std::optional<MpegHeader> there = headerAt(next);
    if (there && there->kilobitsPerSecond != 0 && there->layer == header.layer) return next;
    const std::uint64_t limit = std::min(end_, next + header.frameBytes());
    for (std::uint64_t at = nextSync(next + 1); at < limit; at = nextSync(at + 1)) {
      const std::optional<MpegHeader> found = headerAt(at);
      if (found && found->kilobitsPerSecond != 0 && sameKind(*found, header)) return at;
    }
    if (limit == end_) return end_;
    return std::nullopt;
  }

  // The next byte from `at` on that could start a header, or the end.
  std::uint64_t nextSync(std::uint64_t at) {
    while (at + 4 <= end_) {
      auto bytes = reader_.from(at);
      bytes =
          bytes.first(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), end_ - at)));
      if (bytes.empty()) break;
      const auto found = std::find(bytes.begin(), bytes.end(), 0xFF);
      at += static_cast<std::uint64_t>(found - bytes.begin());
      if (found != bytes.end()) return at;
    }
    return end_;
  }

  Check take(std::uint64_t at, const MpegHeader& header) {
    const std::uint32_t size = header.frameBytes();
    if (!layer_) {
      if (header.layer != 3) return Problem{layerRefusal(header)};
      layer_ = header.layer;
      stream_.headerFrame = headerFrameTag(reader_.bytes(at, size), header);
      if (!stream_.headerFrame.empty()) return std::nullopt;
    }
    if (stream_.frames == 0) {
      stream_.format = header;
    } else if (header.sampleRate != stream_.format.sampleRate ||
               header.channels != stream_.format.channels) {
      return Problem{"the MP3 changes from " + formatWords(stream_.format) + " to " +
                     formatWords(header) + " at offset " + grouped(at) +
                     "; a WAV sound keeps one sample rate and channel count throughout"};
    }
    if (!stream_.runs.empty() && stream_.runs.back().offset + stream_.runs.back().size == at) {
      stream_.runs.back().size += size;
    } else {
      stream_.runs.push_back({at, size});
    }
    ++stream_.frames;
    stream_.bytes += size;
    stream_.samples += static_cast<std::uint64_t>(header.samplesPerFrame());
    if (header.padded) ++stream_.paddedFrames;
    return std::nullopt;
  }

  Problem noFrameRefusal() const {
    if (cutTag_) {
      return {"the MP3's ID3v2 tag at offset " + grouped(*cutTag_) +
              " claims more bytes than the file holds, so no sound follows it"};
    }
    if (!stream_.headerFrame.empty()) {
      return {"the MP3 holds only its encoder's " + stream_.headerFrame +
              " header frame, which has no sound, and no sound frame"};
    }
    if (firstSeen_ && firstSeen_->layer != 3) return {layerRefusal(*firstSeen_)};
    if (firstSeen_ && firstSeen_->kilobitsPerSecond == 0) return {freeFormatRefusal};
    return {"no MP3 frame found in it: it is not an MP3 sound"};
  }

  // Frames that chance makes in other bytes come few and far between.
  Problem mostlyJunkRefusal() const {
    return {"only " + grouped(stream_.frames) + " MP3 frames (" + grouped(stream_.bytes) +
            " bytes) were found among " + grouped(stream_.skippedBytes) +
            " bytes that are no frames: it is not an MP3 sound"};
  }

  BlockReader reader_;
  std::uint64_t start_ = 0;
  std::uint64_t end_ = 0;
  std::optional<int> layer_;  // of the first frame, once confirmed
  std::optional<MpegHeader> firstSeen_;
  std::optional<std::uint64_t> cutTag_;  // an ID3v2 tag claiming more than the file
  Mp3Stream stream_{};
};

}  // namespace

std::uint32_t MpegHeader::frameBytes() const {
  const std::uint32_t bits = static_cast<std::uint32_t>(kilobitsPerSecond) * 1000;
  const auto rate = static_cast<std::uint32_t>(sampleRate);
  const std::uint32_t pad = padded ? 1 : 0;
  if (layer == 1) return (12 * bits / rate + pad) * 4;
  if (layer == 3 && version != MpegVersion::mpeg1) return 72 * bits / rate + pad;
  return 144 * bits / rate + pad;
}

int MpegHeader::samplesPerFrame() const {
  if (layer == 1) return 384;
  return layer == 3 && version != MpegVersion::mpeg1 ? 576 : 1152;
}

std::string MpegHeader::name() const {
  const char* versionName = version == MpegVersion::mpeg1   ? "MPEG-1"
                            : version == MpegVersion::mpeg2 ? "MPEG-2"
                                                            : "MPEG-2.5";
  const char* layerName = layer == 1 ? "I" : layer == 2 ? "II" : "III";
  return std::string(versionName) + " Layer " + layerName;
}

std::optional<MpegHeader> readMpegHeader(std::span<const std::uint8_t> bytes) {
  // 11 sync bits, version (2), layer (2), no-CRC bit; bit-rate index (4),
  // sample-rate index (2), padding, private bit; channel mode (2), mode
  // extension (2), copyright, original, emphasis (2).
  if (bytes.size() < 4 || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) return std::nullopt;
  const int versionBits = bytes[1] >> 3 & 3;
  const int layerBits = bytes[1] >> 1 & 3;
  const int rateIndex = bytes[2] >> 4;
  const int sampleRateIndex = bytes[2] >> 2 & 3;
  constexpr int reservedVersion = 1, reservedLayer = 0, badRate = 15, reservedSampleRate = 3,
                reservedEmphasis = 2;
  if (versionBits == reservedVersion || layerBits == reservedLayer || rateIndex == badRate ||
      sampleRateIndex == reservedSampleRate || (bytes[3] & 3) == reservedEmphasis) {
    return std::nullopt;
  }
  MpegHeader header{};
  header.version = versionBits == 3   ? MpegVersion::mpeg1
                   : versionBits == 2 ? MpegVersion::mpeg2
                                      : MpegVersion::mpeg25;
  header.layer = 4 - layerBits;
  header.crc = (bytes[1] & 1) == 0;
  header.kilobitsPerSecond = kilobitsOf(header.version, header.layer, rateIndex);
  header.sampleRate = sampleRateOf(header.version, sampleRateIndex);
  header.padded = (bytes[2] & 2) != 0;
  constexpr int monoMode = 3;
  header.channels = bytes[3] >> 6 == monoMode ? 1 : 2;
  return header;
}

Outcome<Mp3Stream> readMp3(const ByteSource& file) { return FrameWalk(file).run(); }

}  // namespace tamrivo::tool
