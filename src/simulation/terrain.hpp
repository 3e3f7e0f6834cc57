#pragma once

#include <cstddef>
#include <cstdint>

#include "content/mission.hpp"

// The terrain grid of a mission in flight: 32 x 32 tiles in columns that start
// 16 pixels from the screen's left edge, row 0 at the far end of the level. A
// game level keeps only eight rows live at a time, the visible window.
namespace simulation {

inline constexpr std::int32_t tile_size = 32;
inline constexpr std::int32_t grid_left = 16;
inline constexpr std::int32_t window_rows = 8;

struct TerrainGrid {
    std::int32_t columns = 1;  // the mission's columns, 0 counting as 1
    std::int32_t rows = 0;
    std::size_t cells = 0;  // length of the layout

    explicit TerrainGrid(const content::MissionDef& mission);

    std::int32_t column_of(std::size_t cell) const { return static_cast<std::int32_t>(cell % columns_u()); }
    std::int32_t row_of(std::size_t cell) const { return static_cast<std::int32_t>(cell / columns_u()); }
    std::size_t columns_u() const { return static_cast<std::size_t>(columns); }

    // The highest scroll of a game level: its first row has come into view.
    std::int32_t scroll_limit() const;
};

// The live rows of a game level at a scroll position. The mega bomb's blast
// uses the same rows on any mission.
struct VisibleWindow {
    std::int32_t advance = 0;    // rows the window moved up the level
    std::int32_t first_row = 0;  // its first grid row
    std::size_t begin = 0;       // its cells, [begin, end)
    std::size_t end = 0;
    std::int32_t top = 0;  // screen y of the top edge of its first row

    VisibleWindow(const TerrainGrid& grid, std::int32_t scroll);

    // Screen y of the top edge of window row k.
    std::int32_t row_top(std::int32_t k) const;
    // Window row of a cell, counted from the first row; negative before it.
    std::int32_t row_of(const TerrainGrid& grid, std::size_t cell) const;
};

}  // namespace simulation
