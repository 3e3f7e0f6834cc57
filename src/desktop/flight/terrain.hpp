#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "content/art.hpp"
#include "content/mission.hpp"
#include "desktop/host/host.hpp"
#include "simulation/world.hpp"

// The terrain layer's geometry and key, apart from its drawing.
namespace desktop::flight {

// The layer: the screen's width, and the visible rows with a margin of 34
// above; cell (x, y) lies at layer (x, y + 34).
inline constexpr std::size_t terrain_layer_width = 320;
inline constexpr std::size_t terrain_layer_height = 268;
inline constexpr std::int64_t terrain_layer_margin = 34;

// The terrain's top y0 split into the 32-pixel grid step at or above it and
// the distance below that step (0 to 31).
struct TerrainGrid {
    std::int64_t base = 0;
    std::int64_t fraction = 0;
};
TerrainGrid terrain_grid(std::int64_t y0);

// The top of the mission's terrain on the screen at this scroll.
std::int64_t terrain_top(const content::MissionDef& mission, std::int32_t scroll);

// (artwork, x, y) of every cell of the rows near the screen, in layout order;
// a destroyed cell shows its destroyed artwork, a layout index outside the
// tiles leaves its cell empty. The artwork points into `mission`.
std::vector<content::PlacedArt> terrain_cells(const content::MissionDef& mission, const simulation::World& world,
                                              std::int64_t base);

// Everything the composed layer depends on: mission, grid step, scale, HD
// setting, palette, mod pins, cells, and with HD on the identities of the
// tiles' retained details and palette constraints.
std::string terrain_key(Host& host, const simulation::World& world, std::int64_t base, std::size_t scale,
                        const std::vector<content::PlacedArt>& cells);

}  // namespace desktop::flight
