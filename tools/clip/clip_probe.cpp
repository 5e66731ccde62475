/*
 * Reads ffprobe's text in two steps: sectionsOf splits it into sections of keys and values, then
 * readProbe turns the first video and the first audio section into facts. The small parsers never
 * fail; they give 0 or an empty rate for what is absent or malformed, and readProbe alone decides
 * which of these refuses the clip. containerOf needs no ffprobe, only a file's first bytes, and
 * shares isoMediaName with the probed path so that both give the same names.
 */
#include "tools/clip/clip_probe.h"

#include <charconv>
#include <cmath>
#include <map>
#include <vector>

namespace tamrivo::tool {

namespace {

// One [STREAM] or [FORMAT] section, its side data's entries among its own.
using Section = std::map<std::string, std::string, std::less<>>;

struct ProbeSections {
  std::vector<Section> streams;
  Section format;
};

ProbeSections sectionsOf(std::string_view output) {
  ProbeSections sections;
  Section* current = nullptr;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    // The last line may have no newline. Adding 1 to npos would wrap to 0 and read the same text
    // again without end, so the rest is emptied instead.
    output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == "[STREAM]") {
      // Growing the vector may move the earlier sections, which is harmless as `current` is
      // pointed at the new one in the same step.
      current = &sections.streams.emplace_back();
    } else if (line == "[FORMAT]") {
      current = &sections.format;
    } else if (line == "[/STREAM]" || line == "[/FORMAT]") {
      current = nullptr;
    } else if (const std::size_t equals = line.find('='); current && equals != line.npos) {
      // The first value of a repeated key stays, as emplace does not overwrite. Only the first
      // equals sign splits, so a value may hold more of them.
      current->emplace(line.substr(0, equals), line.substr(equals + 1));
    }
  }
  return sections;
}

// The view points into `section` and lives no longer than it. An absent key gives an empty text,
// which the parsers take as no value.
std::string_view entry(const Section& section, std::string_view key) {
  const auto found = section.find(key);
  return found == section.end() ? std::string_view() : std::string_view(found->second);
}

std::optional<std::int64_t> wholeNumber(std::string_view text) {
  std::int64_t value = 0;
  // The whole text must be a number: "25fps" gives none, and so does one too large for 64 bits. A
  // minus sign is accepted, which quarterTurn relies on.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A count or size that fits an int and is more than nothing.
int positive(std::string_view text) {
  const std::optional<std::int64_t> value = wholeNumber(text);
  return value && *value > 0 && *value <= 1 << 30 ? static_cast<int>(*value) : 0;
}

// Seconds, when they are a length at all ("N/A" is none).
double seconds(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  const bool length = error == std::errc() && end == text.data() + text.size() &&
                      std::isfinite(value) && value > 0 && value < 1e7;
  return length ? value : 0;
}

// "30000/1001"; nothing for "0/0" and anything not a rate.
Rate rateOf(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == text.npos) return {};
  const int numerator = positive(text.substr(0, slash));
  const int denominator = positive(text.substr(slash + 1));
  // An empty rate is 0/1: the numerator 0 marks it as absent, and the denominator 1 keeps value()
  // from dividing by zero.
  if (numerator == 0 || denominator == 0) return {};
  return {numerator, denominator};
}

// The turn to the nearest quarter, 0 to 270.
int quarterTurn(std::string_view text) {
  const std::optional<std::int64_t> degrees = wholeNumber(text);
  if (!degrees) return 0;
  // The remainder of a negative number is negative, so 360 is added before the second one: -90
  // becomes 270, and (270 + 45) / 90 is 3 quarters. 350 rounds up to 4 quarters, which the last
  // remainder makes 0.
  const std::int64_t quarters = ((*degrees % 360 + 360) % 360 + 45) / 90 % 4;
  return static_cast<int>(quarters * 90);
}

const Section* firstOfType(const ProbeSections& sections, std::string_view type) {
  for (const Section& stream : sections.streams) {
    if (entry(stream, "codec_type") == type) return &stream;
  }
  return nullptr;
}

constexpr const char* quickTime = "QuickTime / MOV";

// An ISO media file as the user knows it, by its major brand ("qt  " for a MOV).
std::string isoMediaName(std::string_view brand) {
  if (brand.empty() || brand.starts_with("qt")) return quickTime;
  return brand.starts_with("M4V") ? "M4V" : "MP4";
}

// ffprobe names every ISO media file by its demuxer, "QuickTime / MOV": the
// file's major brand says what the user has.
std::string containerName(const Section& format) {
  const std::string_view name = entry(format, "format_long_name");
  if (name != quickTime) return std::string(name);
  return isoMediaName(entry(format, "TAG:major_brand"));
}

// The fastest a clip's frames are said to come before the average is the
// better guess: containers with fine time bases give 90000/1.
constexpr double fastestFrameRate = 240;

}  // namespace

Rate ClipFacts::rate() const {
  // With 90000/1 and an average of 30/1 the average is taken. An implausible rate still stands
  // when there is no average, and the result has numerator 0 only when both are absent.
  const bool plausible = frameRate.numerator > 0 && frameRate.value() <= fastestFrameRate;
  return plausible || averageRate.numerator == 0 ? frameRate : averageRate;
}

Outcome<ClipFacts> readProbe(std::string_view output) {
  const ProbeSections sections = sectionsOf(output);
  const Section* video = firstOfType(sections, "video");
  if (!video) return Problem{"the clip has no video track"};
  ClipFacts facts;
  facts.container = containerName(sections.format);
  facts.videoCodec = entry(*video, "codec_name");
  facts.width = positive(entry(*video, "width"));
  facts.height = positive(entry(*video, "height"));
  facts.rotation = quarterTurn(entry(*video, "rotation"));
  facts.frameRate = rateOf(entry(*video, "r_frame_rate"));
  facts.averageRate = rateOf(entry(*video, "avg_frame_rate"));
  facts.seconds = seconds(entry(*video, "duration"));
  // The track's own length comes first; the container's stands in when the track has none or says
  // "N/A".
  if (facts.seconds == 0) facts.seconds = seconds(entry(sections.format, "duration"));
  if (facts.width == 0 || facts.height == 0) {
    return Problem{"the clip's " + codecName(facts.videoCodec) + " video has no picture size"};
  }
  if (facts.rate().numerator == 0) return Problem{"the clip's video has no frame rate"};
  if (facts.seconds == 0) return Problem{"the clip lasts no time: there is nothing to show"};
  if (const Section* sound = firstOfType(sections, "audio")) {
    const int rate = positive(entry(*sound, "sample_rate"));
    const int channels = positive(entry(*sound, "channels"));
    // A sound track without a usable rate or channel count is left out, and the clip goes on as a
    // silent one.
    if (rate > 0 && channels > 0) {
      facts.sound = ClipSoundTrack{std::string(entry(*sound, "codec_name")), rate, channels};
    }
  }
  return facts;
}

std::string codecName(const std::string& codec) {
  static const std::map<std::string, std::string, std::less<>> names = {
      {"h264", "H.264"}, {"hevc", "H.265 (HEVC)"}, {"vp8", "VP8"},
      {"vp9", "VP9"},    {"av1", "AV1"},           {"mpeg4", "MPEG-4"},
      {"aac", "AAC"},    {"opus", "Opus"},         {"vorbis", "Vorbis"},
      {"mp3", "MP3"},    {"prores", "ProRes"},     {"mjpeg", "Motion JPEG"}};
  const auto found = names.find(codec);
  if (found != names.end()) return found->second;
  return codec.empty() ? "unknown" : codec;
}

std::string containerOf(std::span<const std::uint8_t> head) {
  const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  if (text.starts_with("\x1A\x45\xDF\xA3")) return "Matroska / WebM";
  // The first signature needs four bytes only, so it is tested before this. The tests below read
  // bytes 8 to 11, and substr throws when it starts past the end.
  if (text.size() < 12) return "";
  if (text.substr(4, 4) == "ftyp") return isoMediaName(text.substr(8, 4));
  if (text.starts_with("RIFF") && text.substr(8, 4) == "AVI ")
    return "AVI (Audio Video Interleaved)";
  return "";
}

Problem undecodable(std::string_view track, const std::string& codec) {
  return Problem{"this clip's " + std::string(track) + " is " + codecName(codec) +
                 ", which this computer cannot decode"};
}

}  // namespace tamrivo::tool
