#pragma once
// How the rewrite's work grows with the screen: change rectangles over large
// changed areas, and error diffusion on a large screen with small frames.
// Each figure is set against a peer measured in the same run: the same work
// on a smaller screen, or the same GIF without dithering.
namespace tamrivo::bench {

// Prints the figures and a PASS or FAIL per target; true when all pass.
bool printRewriteScaling();

}  // namespace tamrivo::bench
