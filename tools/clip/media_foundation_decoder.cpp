// Clips decoded by Windows' Media Foundation, a system DLL, through its
// source reader. The reader gives the clip's facts from its media types and
// decodes to YUV as stored (under Wine it offers no RGB: the video
// processor is missing there), so turning, scaling to the plan's size and
// picking the frame showing at each of the plan's times are done here.
#include <windows.h>
// These need the types of windows.h first.
#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include <wrl/client.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>

#include "tools/clip/clip_decoder.h"
#include "tools/clip/clip_sound.h"
#include "tools/clip/decoded_picture.h"
#include "tools/foundation/byte_source.h"

namespace tamrivo::tool {

namespace {

using Microsoft::WRL::ComPtr;

constexpr DWORD videoStream = static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM);
constexpr DWORD soundStream = static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM);
constexpr double hundredNanoseconds = 1e7;

// COM and Media Foundation for as long as a reader lives; both count their
// starts, so each reader may start them.
class MediaFoundation {
 public:
  MediaFoundation()
      : com_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))),
        started_(SUCCEEDED(MFStartup(MF_VERSION, MFSTARTUP_LITE))) {}
  MediaFoundation(const MediaFoundation&) = delete;
  MediaFoundation& operator=(const MediaFoundation&) = delete;
  ~MediaFoundation() {
    if (started_) MFShutdown();
    if (com_) CoUninitialize();
  }
  bool started() const { return started_; }

 private:
  bool com_;
  bool started_;
};

std::string hresultText(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

struct NamedFormat {
  const GUID* subtype;
  const char* codec;  // ffprobe's name, which codecName puts in people's words
};

const NamedFormat namedFormats[] = {
    {&MFVideoFormat_H264, "h264"},  {&MFVideoFormat_HEVC, "hevc"},
    {&MFVideoFormat_VP80, "vp8"},   {&MFVideoFormat_VP90, "vp9"},
    {&MFVideoFormat_AV1, "av1"},    {&MFVideoFormat_MP4V, "mpeg4"},
    {&MFVideoFormat_MJPG, "mjpeg"}, {&MFAudioFormat_AAC, "aac"},
    {&MFAudioFormat_Opus, "opus"},  {&MFAudioFormat_Vorbis, "vorbis"},
    {&MFAudioFormat_MP3, "mp3"},    {&MFAudioFormat_PCM, "pcm"},
    {&MFAudioFormat_Float, "pcm"},
};

// The codec a media type's subtype names: ours where we know it, else the
// four letters most subtypes are made of.
std::string codecOf(IMFMediaType* type) {
  GUID subtype{};
  if (FAILED(type->GetGUID(MF_MT_SUBTYPE, &subtype))) return "";
  for (const NamedFormat& format : namedFormats) {
    if (IsEqualGUID(subtype, *format.subtype)) return format.codec;
  }
  std::string letters;
  for (int shift = 0; shift < 32; shift += 8) {
    const char letter = static_cast<char>(subtype.Data1 >> shift & 0xFF);
    if (std::isalnum(static_cast<unsigned char>(letter)))
      letters += static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  }
  return letters;
}

// The stream's type as stored in the clip, or none when there is no such stream.
ComPtr<IMFMediaType> nativeType(IMFSourceReader* reader, DWORD stream) {
  ComPtr<IMFMediaType> type;
  if (FAILED(reader->GetNativeMediaType(stream, 0, &type))) return nullptr;
  return type;
}

// A clip opened by the source reader, with only `stream` read.
class SourceReader {
 public:
  static Outcome<SourceReader> open(const std::filesystem::path& clip) {
    SourceReader opened;
    if (!opened.session_->started())
      return Problem{"Media Foundation does not start on this computer"};
    // Opened as a file, never as a URL: no name a user gives reaches the
    // network or another scheme's handler.
    ComPtr<IMFByteStream> file;
    HRESULT result =
        MFCreateFile(MF_ACCESSMODE_READ, MF_OPENMODE_FAIL_IF_NOT_EXIST, MF_FILEFLAGS_NONE,
                     std::filesystem::absolute(clip).wstring().c_str(), &file);
    if (SUCCEEDED(result)) {
      result = MFCreateSourceReaderFromByteStream(file.Get(), nullptr, &opened.reader_);
    }
    if (FAILED(result)) {
      return Problem{"Media Foundation cannot read the clip (" + hresultText(result) + ")"};
    }
    return opened;
  }

  IMFSourceReader* operator->() const { return reader_.Get(); }
  IMFSourceReader* get() const { return reader_.Get(); }

  // Reads only `stream` from now on.
  void readOnly(DWORD stream) {
    reader_->SetStreamSelection(static_cast<DWORD>(MF_SOURCE_READER_ALL_STREAMS), FALSE);
    reader_->SetStreamSelection(stream, TRUE);
  }

  // Starts reading at `seconds` into the clip (at the key frame before).
  void seek(double seconds) {
    if (seconds <= 0) return;
    PROPVARIANT position;
    PropVariantInit(&position);
    position.vt = VT_I8;
    position.hVal.QuadPart = static_cast<LONGLONG>(std::llround(seconds * hundredNanoseconds));
    reader_->SetCurrentPosition(GUID_NULL, position);
    PropVariantClear(&position);
  }

  double seconds() const {
    PROPVARIANT duration;
    PropVariantInit(&duration);
    double seconds = 0;
    if (SUCCEEDED(reader_->GetPresentationAttribute(
            static_cast<DWORD>(MF_SOURCE_READER_MEDIASOURCE), MF_PD_DURATION, &duration))) {
      seconds = static_cast<double>(duration.uhVal.QuadPart) / hundredNanoseconds;
    }
    PropVariantClear(&duration);
    return seconds;
  }

  // Asks for `subtype` out of `stream`, with `settings` set on the type.
  template <typename Settings>
  bool ask(DWORD stream, const GUID& major, const GUID& subtype, Settings settings) {
    ComPtr<IMFMediaType> type;
    if (FAILED(MFCreateMediaType(&type))) return false;
    type->SetGUID(MF_MT_MAJOR_TYPE, major);
    type->SetGUID(MF_MT_SUBTYPE, subtype);
    settings(type.Get());
    return SUCCEEDED(reader_->SetCurrentMediaType(stream, nullptr, type.Get()));
  }

 private:
  SourceReader() : session_(std::make_unique<MediaFoundation>()) {}

  // First to start and last to end, so that it outlives the reader.
  std::unique_ptr<MediaFoundation> session_;
  ComPtr<IMFSourceReader> reader_;
};

// A decoded sample's bytes and time.
struct DecodedSample {
  double seconds = 0;
  std::vector<std::uint8_t> bytes;
};

enum class SampleRead { sample, end, failed };

// The next sample of `stream`: its time and bytes, or the stream's end.
SampleRead readSample(SourceReader& reader, DWORD stream, DecodedSample& into, bool& typeChanged) {
  for (;;) {
    DWORD flags = 0;
    LONGLONG time = 0;
    ComPtr<IMFSample> sample;
    if (FAILED(reader->ReadSample(stream, 0, nullptr, &flags, &time, &sample))) {
      return SampleRead::failed;
    }
    if (flags & MF_SOURCE_READERF_ERROR) return SampleRead::failed;
    if (flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED) typeChanged = true;
    if (flags & MF_SOURCE_READERF_ENDOFSTREAM) return SampleRead::end;
    if (!sample) continue;  // a gap in the stream
    ComPtr<IMFMediaBuffer> buffer;
    if (FAILED(sample->ConvertToContiguousBuffer(&buffer))) return SampleRead::failed;
    BYTE* data = nullptr;
    DWORD length = 0;
    if (FAILED(buffer->Lock(&data, nullptr, &length))) return SampleRead::failed;
    into.bytes.assign(data, data + length);
    buffer->Unlock();
    into.seconds = static_cast<double>(time) / hundredNanoseconds;
    return SampleRead::sample;
  }
}

struct VideoLayout {
  YuvLayout layout;
  const GUID* subtype;
};

// The layouts a decoder gives, in the order they are asked for.
const VideoLayout videoLayouts[] = {{YuvLayout::nv12, &MFVideoFormat_NV12},
                                    {YuvLayout::i420, &MFVideoFormat_I420},
                                    {YuvLayout::yuy2, &MFVideoFormat_YUY2}};

class MediaFoundationFrames : public ClipFrames {
 public:
  MediaFoundationFrames(SourceReader reader, YuvLayout layout, ClipFacts facts, ClipPlan plan)
      : reader_(std::move(reader)),
        layout_(layout),
        facts_(std::move(facts)),
        plan_(std::move(plan)) {
    readStoredSize();
    // An MP4's first frame may be stamped whole frames late, by the
    // decoder's delay for reordered frames, where ffmpeg's edit lists start
    // it at 0; a part of a frame is the clip's own start (WebM's sound
    // priming), which ffmpeg keeps.
    upcoming_ = readFrame();
    if (upcoming_) {
      const double frame = 1 / facts_.rate().value();
      origin_ = std::floor(upcoming_->seconds / frame + 0.01) * frame;
    }
    if (upcoming_ && plan_.from > 0) {
      upcoming_.reset();
      reader_.seek(origin_ + plan_.from);
    }
  }

  bool next(std::span<std::uint8_t> rgba) override {
    // The frame nearest the plan's frame time: the last one that starts
    // before the middle of its tick, as ffmpeg's fps filter takes it. A
    // frame at the very middle goes to the next tick, as ffmpeg rounds it;
    // stamps are cut to 100 ns, so one within a microsecond is at it.
    const double tick = 1 / plan_.rate.value();
    const double start = plan_.from + static_cast<double>(shown_) * tick;
    const double middle = start + tick / 2 - 1e-6;
    while (!ended_) {
      if (!upcoming_) upcoming_ = readFrame();
      // Before the clip's first frame, the first shows.
      if (!upcoming_ || (showing_ && upcoming_->seconds - origin_ >= middle)) break;
      showing_ = std::move(upcoming_);
      upcoming_.reset();
    }
    // Past the clip's last frame, it shows for one frame of the clip.
    if (!showing_ || (ended_ && start >= showing_->seconds - origin_ + 1 / facts_.rate().value())) {
      return false;
    }
    if (!draw(*showing_, rgba)) return false;
    ++shown_;
    return true;
  }

  Check finish() override {
    if (failure_) return failure_;
    return std::nullopt;
  }

 private:
  std::optional<DecodedSample> readFrame() {
    DecodedSample frame;
    bool typeChanged = false;
    const SampleRead read = readSample(reader_, videoStream, frame, typeChanged);
    if (typeChanged) readStoredSize();
    if (read == SampleRead::sample) return frame;
    ended_ = true;
    if (read == SampleRead::failed) {
      failure_ = Problem{"Media Foundation cannot decode the clip's " +
                         codecName(facts_.videoCodec) + " video"};
    }
    return std::nullopt;
  }

  // The decoded pictures' size and rows as the decoder stores them.
  void readStoredSize() {
    ComPtr<IMFMediaType> type;
    if (FAILED(reader_->GetCurrentMediaType(videoStream, &type))) return;
    UINT32 width = 0;
    UINT32 height = 0;
    MFGetAttributeSize(type.Get(), MF_MT_FRAME_SIZE, &width, &height);
    stored_ = {static_cast<int>(width), static_cast<int>(height)};
    UINT32 stride = 0;
    const bool said = SUCCEEDED(type->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride));
    // Without a stride, rows are as short as the layout allows: an odd
    // width's last chroma sample still has its place.
    const int pairs = (stored_.width + 1) / 2;
    stride_ =
        said ? std::abs(static_cast<int>(stride)) : pairs * (layout_ == YuvLayout::yuy2 ? 4 : 2);
  }

  bool draw(const DecodedSample& frame, std::span<std::uint8_t> rgba) {
    YuvPicture picture{layout_, stored_, stride_, stored_.height, frame.bytes};
    // A decoder may pad the luma plane's rows; the chroma follows the padding.
    if (layout_ != YuvLayout::yuy2 && stride_ > 0) {
      picture.lumaRows = std::max(
          stored_.height,
          static_cast<int>(frame.bytes.size() * 2 / 3 / static_cast<std::size_t>(stride_)));
    }
    if (!yuvPictureHolds(picture) || frame.bytes.size() < yuvBytes(picture)) {
      failure_ = Problem{"Media Foundation gives a picture of the clip smaller than its size"};
      return false;
    }
    decoded_.size = stored_;
    decoded_.rgba.resize(static_cast<std::size_t>(stored_.width) * stored_.height * 4);
    yuvToRgba(picture, decoded_.rgba);
    if (facts_.rotation != 0) decoded_ = turned(decoded_, facts_.rotation);
    scaleInto(decoded_.size, decoded_.rgba, plan_.size, rgba);
    return true;
  }

  SourceReader reader_;
  YuvLayout layout_;
  ClipFacts facts_;
  ClipPlan plan_;
  PictureSize stored_;
  int stride_ = 0;
  double origin_ = 0;  // the clip's time 0 in the decoder's stamps
  std::optional<DecodedSample> showing_;
  std::optional<DecodedSample> upcoming_;
  bool ended_ = false;
  std::size_t shown_ = 0;
  RgbaPicture decoded_;  // the frame last drawn, upright
  Check failure_;
};

// Media Foundation's turn is counter-clockwise, as ours is.
int rotationOf(IMFMediaType* type) {
  UINT32 rotation = 0;
  if (FAILED(type->GetUINT32(MF_MT_VIDEO_ROTATION, &rotation))) return 0;
  return static_cast<int>((rotation + 45) / 90 % 4 * 90);
}

std::string containerOfFile(const std::filesystem::path& clip) {
  const Outcome<ByteSource> source = openPlayer(clip);
  return source ? containerOf(source->read(0, 12)) : "";
}

}  // namespace

Outcome<ClipFacts> probeClip(const std::filesystem::path& clip) {
  Outcome<SourceReader> reader = SourceReader::open(clip);
  if (!reader) return reader.problem();
  const ComPtr<IMFMediaType> video = nativeType(reader->get(), videoStream);
  if (!video) return Problem{"the clip has no video track"};
  ClipFacts facts;
  facts.container = containerOfFile(clip);
  facts.videoCodec = codecOf(video.Get());
  UINT32 width = 0;
  UINT32 height = 0;
  MFGetAttributeSize(video.Get(), MF_MT_FRAME_SIZE, &width, &height);
  facts.width = static_cast<int>(width);
  facts.height = static_cast<int>(height);
  facts.rotation = rotationOf(video.Get());
  UINT32 numerator = 0;
  UINT32 denominator = 0;
  MFGetAttributeRatio(video.Get(), MF_MT_FRAME_RATE, &numerator, &denominator);
  if (numerator > 0 && denominator > 0) facts.frameRate = {numerator, denominator};
  facts.averageRate = facts.frameRate;
  facts.seconds = reader->seconds();
  if (facts.width <= 0 || facts.height <= 0) {
    return Problem{"the clip's " + codecName(facts.videoCodec) + " video has no picture size"};
  }
  if (facts.frameRate.numerator == 0) return Problem{"the clip's video has no frame rate"};
  if (facts.seconds <= 0) return Problem{"the clip lasts no time: there is nothing to show"};
  if (const ComPtr<IMFMediaType> sound = nativeType(reader->get(), soundStream)) {
    const UINT32 rate = MFGetAttributeUINT32(sound.Get(), MF_MT_AUDIO_SAMPLES_PER_SECOND, 0);
    const UINT32 channels = MFGetAttributeUINT32(sound.Get(), MF_MT_AUDIO_NUM_CHANNELS, 0);
    if (rate > 0 && channels > 0) {
      facts.sound =
          ClipSoundTrack{codecOf(sound.Get()), static_cast<int>(rate), static_cast<int>(channels)};
    }
  }
  return facts;
}

Outcome<std::unique_ptr<ClipFrames>> openClipFrames(const std::filesystem::path& clip,
                                                    const ClipFacts& facts, const ClipPlan& plan) {
  Outcome<SourceReader> reader = SourceReader::open(clip);
  if (!reader) return reader.problem();
  reader->readOnly(videoStream);
  for (const VideoLayout& layout : videoLayouts) {
    if (reader->ask(videoStream, MFMediaType_Video, *layout.subtype, [](IMFMediaType*) {})) {
      return std::unique_ptr<ClipFrames>(
          std::make_unique<MediaFoundationFrames>(std::move(*reader), layout.layout, facts, plan));
    }
  }
  return undecodable("video", facts.videoCodec);
}

Outcome<Bytes> clipSamples(const std::filesystem::path& clip, const ClipSoundTrack& sound,
                           const ClipPlan& plan, PcmFormat format) {
  Outcome<SourceReader> reader = SourceReader::open(clip);
  if (!reader) return reader.problem();
  reader->readOnly(soundStream);
  const bool pcm =
      reader->ask(soundStream, MFMediaType_Audio, MFAudioFormat_PCM,
                  [](IMFMediaType* type) { type->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16); });
  ComPtr<IMFMediaType> given;
  if (!pcm || FAILED((*reader)->GetCurrentMediaType(soundStream, &given))) {
    return undecodable("sound", sound.codec);
  }
  const PcmFormat decoded{
      static_cast<int>(MFGetAttributeUINT32(given.Get(), MF_MT_AUDIO_SAMPLES_PER_SECOND, 0)),
      static_cast<int>(MFGetAttributeUINT32(given.Get(), MF_MT_AUDIO_NUM_CHANNELS, 0))};
  if (decoded.sampleRate <= 0 || decoded.channels <= 0) return undecodable("sound", sound.codec);
  reader->seek(plan.from);
  const std::size_t frameBytes = static_cast<std::size_t>(decoded.channels) * 2;
  const auto wanted =
      static_cast<std::size_t>(std::llround(plan.seconds * decoded.sampleRate)) * frameBytes;
  Bytes samples;
  DecodedSample piece;
  bool typeChanged = false;
  SampleRead read = SampleRead::sample;
  while (samples.size() < wanted &&
         (read = readSample(*reader, soundStream, piece, typeChanged)) == SampleRead::sample) {
    // Where the first piece starts before the cut, its start is left out;
    // where it starts after, silence keeps the sound in step with frame 0.
    if (samples.empty()) {
      const auto offset = static_cast<std::ptrdiff_t>(
                              std::llround((plan.from - piece.seconds) * decoded.sampleRate)) *
                          static_cast<std::ptrdiff_t>(frameBytes);
      if (offset > 0) {
        piece.bytes.erase(
            piece.bytes.begin(),
            piece.bytes.begin() +
                std::min<std::ptrdiff_t>(offset, static_cast<std::ptrdiff_t>(piece.bytes.size())));
      } else {
        samples.resize(static_cast<std::size_t>(-offset));
      }
    }
    samples.insert(samples.end(), piece.bytes.begin(), piece.bytes.end());
  }
  if (read == SampleRead::failed) {
    return Problem{"Media Foundation cannot decode the clip's " + codecName(sound.codec) +
                   " sound"};
  }
  if (typeChanged) {
    return Problem{"the clip's " + codecName(sound.codec) + " sound changes its format"};
  }
  samples.resize(std::min(samples.size(), wanted));
  return resampledPcm(samples, decoded, format);
}

}  // namespace tamrivo::tool
