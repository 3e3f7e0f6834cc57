#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "synthetic/bytes.hpp"
#include "synthetic/writers.hpp"

// The synthetic campaign's ground: each level's map of tile cells and the
// tilesets' pictures.
namespace synthetic {

// The 1350 cells (tile, tileset) of the level of `sector`, `wave`: the
// sector's own tileset (sector - 1) for the ground, the shared fourth one
// (3) for the bases.
std::vector<std::array<std::uint16_t, 2>> terrain_cells(std::size_t sector, std::size_t wave);
// The picture of tile k of tileset t (1 to 4), drawn for the demo palette.
Bytes tile_picture(const GamePalette& palette, std::size_t tileset, std::size_t tile);
// How many tiles tileset t (1 to 4) has.
std::size_t tileset_size(std::size_t tileset);
// A mission's briefing picture: a reconnaissance view of the stretch the
// level of these cells opens on (near its last rows), in blocks of 4 x 4
// logical pixels, 320 x 200 logical pixels in all, each drawn as `scale` x
// `scale`, in sixteen colours of `palette`.
Bytes briefing_view(const GamePalette& palette, const std::vector<std::array<std::uint16_t, 2>>& cells,
                    std::uint32_t scale);
// For a structure that can be destroyed, the tile showing its ruin; none for
// ground, pads and ruins.
std::optional<std::size_t> destroyed_tile(std::size_t tileset, std::size_t tile);

}  // namespace synthetic
