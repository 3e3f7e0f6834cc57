#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "assets/sprite.hpp"

// The synthetic campaign's tiles, described and drawn. The three sector
// tilesets share one catalogue: ground of three heights (low, land, high)
// given per tile corner, so that neighbouring tiles agree along their edges,
// a few detail variants, and roads on land. The fourth tileset holds the
// installations: concrete pads, the structures that can be destroyed and
// their ruins.
namespace synthetic::tiles {

// Heights of the four corners: top left, top right, bottom left, bottom right.
using Corners = std::array<std::uint8_t, 4>;
inline constexpr std::uint8_t low = 0;
inline constexpr std::uint8_t land = 1;
inline constexpr std::uint8_t high = 2;

// Road edges of a tile, as a mask.
inline constexpr std::uint8_t north = 1;
inline constexpr std::uint8_t east = 2;
inline constexpr std::uint8_t south = 4;
inline constexpr std::uint8_t west = 8;

// A tile of a sector tileset: ground of its corner heights, with detail
// variant 1 or more scattered over it, or a road (edge mask) over land.
// Pure ground also comes in other textures (1 or more) that join the
// first on every side, so wide stretches of it do not repeat every tile.
struct GroundTile {
    Corners corners{};
    std::uint8_t variant = 0;
    std::uint8_t road = 0;
    std::uint8_t texture = 0;
};

// The tiles of the installations tileset, by number.
enum class Installation : std::uint8_t {
    pad,
    landing_pad,
    parking,
    lit_pad,
    bunker,
    hangar,
    tanks,
    gun_pit,
    bunker_ruin,
    hangar_ruin,
    tanks_ruin,
    gun_pit_ruin,
};
inline constexpr std::size_t installation_count = 12;
inline constexpr std::size_t first_structure = 4;
inline constexpr std::size_t structure_count = 4;
inline constexpr std::size_t installations_tileset = 4;

// Every set of corner heights no more than one apart, pure ground first
// (land, low, high), then the detail variants, the other textures, and the
// roads.
inline constexpr std::size_t corner_tile_count = 31;
inline constexpr std::size_t variant_count = 9;
inline constexpr std::size_t road_count = 11;
inline constexpr std::size_t sector_tile_count = corner_tile_count + variant_count + road_count;

// Tile k (below sector_tile_count) of a sector tileset.
GroundTile sector_tile(std::size_t k);
// The number of the tile of these corners (no two more than one apart).
std::size_t corner_tile(const Corners& corners);
// The number of detail variant `n` (1 to 3 on land, 1 on low and high ground)
// of pure ground of height `level`.
std::size_t variant_tile(std::uint8_t level, std::uint8_t n);
// The number of texture `n` (1 or 2 on land, 1 on low and high ground) of
// pure ground of height `level`.
std::size_t texture_tile(std::uint8_t level, std::uint8_t n);
// The number of the road tile of this edge mask (two or more edges).
std::size_t road_tile(std::uint8_t edges);

// Tile `tile` of sector tileset `tileset` (1 to 3), opaque, 32 x 32 times
// `scale`: the same ground with finer grain for HD art.
assets::Sprite draw_ground(std::size_t tileset, const GroundTile& tile, std::int32_t scale = 1);
// An installation tile, 32 x 32, opaque.
assets::Sprite draw_installation(Installation tile);

}  // namespace synthetic::tiles
