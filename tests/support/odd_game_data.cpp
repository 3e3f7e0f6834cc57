#include "support/odd_game_data.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "assets/level.hpp"

namespace odd_game_data {

namespace {

using synthetic::EnemyRecord;
using synthetic::SpawnRecord;
using synthetic::TileRecord;

// An enemy record with ordinary values; `changes` sets single values.
EnemyRecord enemy(std::string name, std::initializer_list<std::pair<std::size_t, std::int32_t>> changes) {
    EnemyRecord record;
    record.name = std::move(name);
    auto& v = record.values;
    v[1] = -1;  // drops nothing
    v[3] = 4;
    v[7] = 1;
    v[13] = 10;
    v[14] = 50;
    v[18] = 2;
    v[19] = 3;
    v[21] = 1;
    v[22] = 1;
    for (const auto& [index, value] : changes) v[index] = value;
    for (std::size_t k = 0; k < record.path_x.size(); ++k) {
        record.path_x[k] = static_cast<std::int16_t>(10 * k - 40);
        record.path_y[k] = static_cast<std::int16_t>(30 * k);
    }
    return record;
}

void odd_libraries(synthetic::GameDataSet& set) {
    set.libraries[0] = std::vector<EnemyRecord>{
        // Repeats its path, fires, drops energy, animates over two frames.
        enemy("E1_0.PIC", {{1, 16}, {3, 5}, {7, 2}, {13, 20}, {14, 100}, {18, 3}, {21, 0}, {22, 2}}),
        // A ground unit without a gun; health and speed out of range.
        enemy("E1_1.PIC", {{7, 0}, {13, 0}, {18, 200}, {19, 0}, {21, 3}, {22, 0}}),
        // A boss dropping salvage, with a negative reward.
        enemy("E1_2.PIC", {{1, 22}, {3, 0}, {12, 1}, {13, 500}, {14, -5}, {21, 2}}),
    };
    set.libraries[1] = std::vector<EnemyRecord>{enemy("E2_0.PIC", {}), enemy("E2_1.PIC", {{19, 30}})};
    set.libraries[2] = std::vector<EnemyRecord>{enemy("E3_0.PIC", {{21, 4}}), enemy("E3_1.PIC", {{21, 5}})};
    set.libraries[3] = std::vector<EnemyRecord>{enemy("E4_0.PIC", {{12, 1}})};
    // Pictures of sizes of their own, whatever the demo draws its enemies at.
    for (std::size_t n = 1; n <= set.libraries.size(); ++n) {
        for (std::size_t p = 0; p < set.libraries[n - 1]->size(); ++p) {
            const std::int32_t frames = std::clamp(set.libraries[n - 1]->at(p).values[7], 1, 4);
            for (std::int32_t f = 0; f < frames; ++f) {
                set.replaced[synthetic::GameDataSet::enemy_picture_id(n, p) + static_cast<std::uint32_t>(f)] =
                    synthetic::ramp_picture(static_cast<std::int32_t>(16 + 2 * p), static_cast<std::int32_t>(12 + n));
            }
        }
    }
}

std::vector<TileRecord> odd_tiles() {
    return {
        {.destroyed = 0, .health = 7, .reward = 0},    // its own number: cannot be destroyed
        {.destroyed = 2, .health = 5, .reward = 20},
        {.destroyed = 2, .health = 9, .reward = 9},    // likewise
        {.destroyed = 1, .health = -3, .reward = -1},  // game levels may carry negative health
    };
}

std::vector<std::array<std::uint16_t, 2>> odd_cells(std::size_t sector) {
    std::vector<std::array<std::uint16_t, 2>> cells(assets::level_cell_count);
    const auto own = static_cast<std::uint16_t>(sector - 1);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i] = {0, own};
        if (i % 50 == 7) cells[i] = {1, own};
        if (i % 97 == 3) cells[i] = {3, 3};
    }
    return cells;
}

std::vector<SpawnRecord> odd_spawns(std::size_t wave) {
    const auto last_library_enemy = static_cast<std::int32_t>(wave % 2);
    return {
        // A group of two at row 140 (both at tick 0), then groups of their own.
        {.link = 0, .enemy = 0, .column = 1, .row = 140, .library = 0, .difficulty = 3},
        {.link = -1, .enemy = 1, .column = 2, .row = 120, .library = 0, .difficulty = 4},
        {.link = 0, .enemy = 0, .column = 3, .row = 100, .library = 1, .difficulty = 0},
        // No such enemy: the record adds no spawn but still ends the group.
        {.link = 1, .enemy = 5, .column = 4, .row = 90, .library = 2, .difficulty = 5},
        {.link = 0, .enemy = last_library_enemy, .column = 5, .row = 80, .library = 3, .difficulty = -2},
        {.link = 0, .enemy = 2, .column = 8, .row = 60, .library = 0, .difficulty = 3},
    };
}

}  // namespace

synthetic::GameDataSet set() {
    synthetic::GameDataSet set = synthetic::GameDataSet::complete();
    odd_libraries(set);
    for (auto& tileset : set.tilesets) tileset = odd_tiles();
    for (auto& [place, level] : set.levels) {
        level.cells = odd_cells(place.first);
        level.spawns = odd_spawns(place.second);
    }
    return set;
}

}  // namespace odd_game_data
