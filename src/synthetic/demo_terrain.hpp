#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "synthetic/bytes.hpp"
#include "synthetic/writers.hpp"

// The synthetic campaign's ground: each level's map of tile cells and the
// tilesets' pictures.
namespace synthetic {

// The 1350 cells (tile, tileset) of the level of `sector`, `wave`.
std::vector<std::array<std::uint16_t, 2>> terrain_cells(std::size_t sector, std::size_t wave);
// The picture of tile k of tileset t (1 to 4), coloured from `palette`.
Bytes tile_picture(const GamePalette& palette, std::size_t tileset, std::size_t tile);

}  // namespace synthetic
