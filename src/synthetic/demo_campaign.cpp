#include "synthetic/demo_campaign.hpp"

#include <initializer_list>
#include <string>
#include <utility>

#include "synthetic/demo_terrain.hpp"

namespace synthetic {

namespace {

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

}  // namespace

EnemyLibraries demo_libraries() {
    EnemyLibraries libraries;
    libraries[0] = std::vector<EnemyRecord>{
        // Repeats its path, fires, drops energy, animates over two frames.
        enemy("E1_0.PIC", {{1, 16}, {3, 5}, {7, 2}, {13, 20}, {14, 100}, {18, 3}, {21, 0}, {22, 2}}),
        // A ground unit without a gun; health and speed out of range.
        enemy("E1_1.PIC", {{7, 0}, {13, 0}, {18, 200}, {19, 0}, {21, 3}, {22, 0}}),
        // A boss dropping salvage, with a negative reward.
        enemy("E1_2.PIC", {{1, 22}, {3, 0}, {12, 1}, {13, 500}, {14, -5}, {21, 2}}),
    };
    libraries[1] = std::vector<EnemyRecord>{enemy("E2_0.PIC", {}), enemy("E2_1.PIC", {{19, 30}})};
    libraries[2] = std::vector<EnemyRecord>{enemy("E3_0.PIC", {{21, 4}}), enemy("E3_1.PIC", {{21, 5}})};
    libraries[3] = std::vector<EnemyRecord>{enemy("E4_0.PIC", {{12, 1}})};
    return libraries;
}

std::vector<TileRecord> demo_tile_records(std::size_t tileset) {
    // One record per tile the terrain draws: structures take a few hits and
    // pay for their ruin; ground, pads and ruins name themselves and stand.
    std::vector<TileRecord> records;
    for (std::size_t k = 0; k < tileset_size(tileset); ++k) {
        const auto ruin = destroyed_tile(tileset, k);
        records.push_back(ruin ? TileRecord{.destroyed = static_cast<std::int32_t>(*ruin), .health = 12, .reward = 50}
                               : TileRecord{.destroyed = static_cast<std::int32_t>(k), .health = 0, .reward = 0});
    }
    return records;
}

std::vector<SpawnRecord> wave_spawns(std::size_t, std::size_t wave) {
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

}  // namespace synthetic
