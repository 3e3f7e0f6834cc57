#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "terrain_hd/terrain_hd.hpp"

// Seam blending inside the compositor: it reads the composed layer and the
// game layer and writes into a separate output copy, so no tile's blend sees
// another's.
namespace terrain_hd {

// Tile positions are signed 32-bit: sums and products beyond saturate.
inline std::int32_t saturate_i32(__int128 v) {
    return static_cast<std::int32_t>(std::clamp<__int128>(v, std::numeric_limits<std::int32_t>::min(),
                                                         std::numeric_limits<std::int32_t>::max()));
}

// A drawn tile with its band and the same-sized drawn tiles around it.
SeamTile seam_tile(const std::map<PlacementKey, std::size_t>& placements, const Replacement& replacement,
                   std::size_t scale, const hd::OriginalPalette* allowed);

// Blends the band of every tile in order into `out` (a copy of `composed`);
// where bands overlap the later tile writes last.
void blend_seams(TransitionMemo& memo, assets::ColourCells& ordinary, const assets::Sprite& composed,
                 const assets::Sprite& original, const std::vector<SeamTile>& tiles, const assets::Palette& palette,
                 assets::Sprite& out);

}  // namespace terrain_hd
