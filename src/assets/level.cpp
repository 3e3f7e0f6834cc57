/*
 * Decodes a level file into a LegacyMap, throwing core::Error unless the header's total equals the
 * byte count and its spawn offset is the fixed one. Cells and then `count` spawn records are read
 * in file order, and a negative tile or enemy or an out-of-range tileset or library refuses the
 * whole file.
 */
#include "assets/level.hpp"

#include "assets/fields.hpp"

namespace assets {

namespace {
// 12 + 4 * 1350 = 5412, so the cells end exactly where the spawn records begin, and requiring a
// total of at least 5412 keeps every cell inside the bytes.
constexpr std::size_t cells_offset = 12;
constexpr std::size_t cell_size = 4;
}  // namespace

LegacyMap LegacyMap::decode(std::span<const std::uint8_t> bytes) {
    const std::int32_t total = i32_at(bytes, 0);
    const std::int32_t spawn_offset = i32_at(bytes, 4);
    const std::int32_t count = i32_at(bytes, 8);
    if (total < static_cast<std::int32_t>(level_spawn_offset) || static_cast<std::size_t>(total) != bytes.size() ||
        spawn_offset != static_cast<std::int32_t>(level_spawn_offset) || count < 0) {
        throw core::Error("invalid map header");
    }
    const auto spawns = static_cast<std::size_t>(count);
    // A count of at most 65535 keeps 24 * count small, so the sum cannot wrap; two spawns need
    // 5412 + 48 = 5460 bytes.
    if (count > level_max_spawns || level_spawn_offset + level_spawn_size * spawns > bytes.size()) {
        throw core::Error("truncated map spawns");
    }

    LegacyMap map;
    map.cells.reserve(level_cell_count);
    for (std::size_t i = 0; i < level_cell_count; ++i) {
        const std::size_t at = cells_offset + cell_size * i;
        const std::int16_t tile = i16_at(bytes, at);
        const std::uint16_t tileset = u16_at(bytes, at + 2);
        if (tile < 0 || tileset >= legacy_tilesets) throw core::Error("invalid tile reference");
        map.cells.push_back({static_cast<std::uint16_t>(tile), tileset});
    }
    map.spawns.reserve(spawns);
    for (std::size_t i = 0; i < spawns; ++i) {
        const std::size_t at = level_spawn_offset + level_spawn_size * i;
        const std::int32_t enemy = i32_at(bytes, at + 4);
        const std::uint32_t library = u32_at(bytes, at + 16);
        if (enemy < 0 || library >= legacy_enemy_libraries) throw core::Error("invalid enemy library");
        map.spawns.push_back({i32_at(bytes, at), static_cast<std::size_t>(enemy), i32_at(bytes, at + 8),
                              i32_at(bytes, at + 12), library, i32_at(bytes, at + 20)});
    }
    return map;
}

}  // namespace assets
