#pragma once
// The GIFs the rewrite bench measures: animations made at start by the same
// programs the tests use, the public corpora beside the project, and a big
// animation for the memory figure.
#include <filesystem>
#include <string>
#include <vector>

namespace tamrivo::bench {

struct InputGif {
  std::string name;
  std::filesystem::path path;
};

// Animations as ImageMagick, gifsicle and ffmpeg write them, made in `folder`;
// the ones a program failed to make are reported and left out.
std::vector<InputGif> makeRealisticSet(const std::filesystem::path& folder);

// Every *.gif one folder below `corpora`; none when it is absent.
std::vector<InputGif> corpusGifs(const std::filesystem::path& corpora);

// ffmpeg's testsrc2 at 25 frames a second through one generated palette;
// an empty path when ffmpeg fails.
std::filesystem::path makeBigAnimation(const std::filesystem::path& folder, int width, int height,
                                       int frames);

}  // namespace tamrivo::bench
