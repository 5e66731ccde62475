#pragma once
// The pieces of work that the maker hands the pack pipeline: the checks of
// a sound or tune as it is added, and on a background thread the GIF that
// pack would write, for the preview and the summary, and the player itself.
// The background ones run on any thread and stop soon after `cancel` is set.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "maker/choices.h"
#include "tools/foundation/byte_source.h"
#include "tools/pack/pack_pipeline.h"

namespace tamrivo::maker {

// A sound or tune as the pipeline checks it: what the player will hold of
// it for the summary, or the refusal naming the file. Both empty when the
// input is not chosen, or is the animation, which the preview judges.
struct InputCheck {
  std::string report;
  std::string refusal;
};
InputCheck checkInput(const Choices& choices, tool::InputKind kind);

// The GIF as pack would write it for the choices it was prepared with.
struct PreparedGif {
  Choices choices;
  tool::PackedGif packed;
};

struct PreviewOutcome {
  // What the player would play, shared with the make that follows; null on
  // a problem.
  std::shared_ptr<const PreparedGif> prepared;
  std::string summary;  // pack's report and warnings, a line each
  std::string problem;  // as the tool's error: line says it
};

PreviewOutcome preparePreview(const Choices& choices, const std::atomic<bool>& cancel);

struct MakeOutcome {
  bool cancelled = false;
  std::string problem;
  std::filesystem::path out;
  std::string summary;  // where the player is, its size and contents, then what pack says of it
};

// Progress as thousandths of the whole make.
using Permille = std::function<void(int)>;

// The player of `choices` at `out`. With a GIF prepared for the same GIF
// choices (file, background, dither, keep), only the write is left to do;
// with none, or one prepared for other choices, the GIF is prepared anew.
MakeOutcome makePlayer(const Choices& choices, const std::filesystem::path& out,
                       const std::atomic<bool>& cancel, const Permille& progress = {},
                       const PreparedGif* prepared = nullptr);

// The pipeline's stages as one bar: reading the GIF takes its first half,
// writing it for the player the second.
int overallPermille(std::string_view stage, int done, int total);

// A Windows path as the file functions take it at any length: from 248
// characters on (where the folder functions stop) an absolute path gets the
// \\?\ prefix, \\?\UNC\ for a share. Others, and paths that have it, stay.
std::filesystem::path withLongNamePrefix(const std::filesystem::path& path);

}  // namespace tamrivo::maker
