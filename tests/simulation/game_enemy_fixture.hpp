/*
 * Builds game enemy definitions for the flight tests, each carrying a library record that holds
 * only the values and guns a test lists. record fills that record, game_enemy wraps it in a 32 x
 * 32 EnemyDef that a callback can adjust, and game_flight adds the definitions to the test
 * registry before starting a Flight.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "assets/enemy_library.hpp"
#include "tick_fixture.hpp"

// Game enemies for the flight tests: definitions carrying a decoded library
// record with just the values a test sets.
namespace tick_test {

namespace value = assets::enemy_value;

// One gun of a record: its shot kind and its offset from the enemy's corner.
struct Gun {
    std::int16_t kind = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
};

// Values not listed keep the record's defaults. The gun count is always written from guns.size(),
// so a count passed in values is overwritten.
inline assets::LegacyEnemy record(std::initializer_list<std::pair<std::size_t, std::int32_t>> values,
                                  const std::vector<Gun>& guns = {}) {
    assets::LegacyEnemy record;
    record.name = "TEST.PIC";
    for (const auto& [n, v] : values) record.values[n] = v;
    record.values[value::guns] = static_cast<std::int32_t>(guns.size());
    for (std::size_t g = 0; g < guns.size(); ++g) {
        record.guns[assets::enemy_gun::shot_type][g] = guns[g].kind;
        record.guns[assets::enemy_gun::x_offset][g] = guns[g].x;
        record.guns[assets::enemy_gun::y_offset][g] = guns[g].y;
    }
    return record;
}

// A 32 x 32 game enemy; adjust the rest.
template <typename Adjust>
content::EnemyDef game_enemy(const char* name, assets::LegacyEnemy legacy, Adjust&& adjust) {
    // The defaults are health 10, speed 0 and 32 x 32 art; adjust runs last, so any of them can be
    // overridden.
    content::EnemyDef def;
    def.id = id(name);
    def.name = name;
    def.health = 10;
    def.speed = 0;
    def.art = art(32, 32);
    def.legacy = std::move(legacy);
    adjust(def);
    return def;
}

// Each definition is owned by "base" and replaces any registry enemy with the same id.
inline Flight game_flight(std::vector<content::EnemyDef> enemies, const content::ContentId& mission = content_mission,
                          persistence::Pilot flyer = pilot()) {
    content::Registry adjusted = registry();
    for (content::EnemyDef& def : enemies) {
        adjusted.owners.emplace(def.id, "base");
        adjusted.enemies.insert_or_assign(def.id, std::move(def));
    }
    return Flight(std::move(adjusted), mission, std::move(flyer));
}

}  // namespace tick_test
