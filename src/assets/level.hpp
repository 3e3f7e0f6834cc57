#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/error.hpp"

namespace assets {

// A level file: a 12-byte header, 1350 terrain cells and the spawn records.
inline constexpr std::size_t level_cell_count = 1350;
inline constexpr std::size_t level_columns = 9;
inline constexpr std::size_t level_spawn_offset = 5412;
inline constexpr std::size_t level_spawn_size = 24;
inline constexpr std::int32_t level_max_spawns = 65535;
inline constexpr std::uint16_t legacy_tilesets = 4;
inline constexpr std::uint32_t legacy_enemy_libraries = 4;

// One terrain cell: a tile number within its tileset.
struct LegacyCell {
    std::uint16_t tile = 0;     // 0 to 32767
    std::uint16_t tileset = 0;  // 0 to 3

    friend bool operator==(const LegacyCell&, const LegacyCell&) = default;
};

// One enemy arrival of a level file.
struct LegacySpawn {
    std::int32_t link = 0;
    std::size_t enemy = 0;    // record number in the library
    std::int32_t column = 0;
    std::int32_t row = 0;
    std::size_t library = 0;  // 0 to 3
    std::int32_t difficulty = 0;

    friend bool operator==(const LegacySpawn&, const LegacySpawn&) = default;
};

struct LegacyMap {
    std::vector<LegacyCell> cells;  // level_cell_count, in file order
    std::vector<LegacySpawn> spawns;

    static LegacyMap decode(std::span<const std::uint8_t> bytes);

    friend bool operator==(const LegacyMap&, const LegacyMap&) = default;
};

}  // namespace assets
