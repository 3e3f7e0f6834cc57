#include "synthetic/demo_terrain.hpp"

#include "assets/level.hpp"
#include "synthetic/game_data_set.hpp"

namespace synthetic {

std::vector<std::array<std::uint16_t, 2>> terrain_cells(std::size_t sector, std::size_t) {
    std::vector<std::array<std::uint16_t, 2>> cells(assets::level_cell_count);
    const auto own = static_cast<std::uint16_t>(sector - 1);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i] = {0, own};
        if (i % 50 == 7) cells[i] = {1, own};
        if (i % 97 == 3) cells[i] = {3, 3};
    }
    return cells;
}

Bytes tile_picture(const GamePalette&, std::size_t, std::size_t) { return ramp_picture(32, 32); }

}  // namespace synthetic
