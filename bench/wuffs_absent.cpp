/*
 * Answers none for every GIF, so callers build without wuffs.
 */
#include "wuffs_gif.h"

namespace tamrivo::bench {

std::optional<WuffsDecode> decodeWithWuffs(const Bytes&) { return std::nullopt; }

}  // namespace tamrivo::bench
