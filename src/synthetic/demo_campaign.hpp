#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/catalog_names.hpp"
#include "synthetic/writers.hpp"

// What the synthetic campaign flies: the enemy libraries' records, the
// tilesets' tile records (the bases' structures among them) and each wave's
// spawn table. Library n holds the kinds of sector n; library 4 the
// sectors' bosses. Every mission ends once its last arrival is gone, so the
// spawn tables set the missions' lengths: the first is a short sortie that a
// ship holding its fire button and its place wins, later ones grow longer,
// denser and tougher up to a boss at the end of each sector.
namespace synthetic {

using EnemyLibraries = std::array<std::optional<std::vector<EnemyRecord>>, assets::names::enemy_library_count>;

// The kinds of enemy the campaign's records describe, kept in a value the
// game's rules leave unread so that the pictures can be drawn to match.
enum class EnemyKind : std::int32_t {
    scout = 1,  // small, fast aircraft crossing the screen
    fighter,    // aircraft weaving down the screen, firing at the ship
    diver,      // aircraft that hovers, then dives at the ship
    bomber,     // large, slow aircraft dropping bombs below it
    tank,       // ground unit driving across the ground
    turret,     // ground gun emplacement
    boss,       // the sector's last and largest enemy
};

// The records of each sector's library (1 to 3), by position. Library 4
// holds the bosses, sector n's at position n - 1.
enum class Roster : std::size_t {
    scout_dive,         // straight down the screen
    scout_sweep_right,  // in from the top, curving off to the right
    scout_sweep_left,   // the same to the left
    fighter,
    diver,
    bomber,
    tank_right,  // drives to the right once on the screen
    tank_left,
    turret,
};
inline constexpr std::size_t roster_size = 9;
inline constexpr std::size_t boss_library = 4;

// The values of an enemy record the game's rules leave unread, used by the
// campaign for the kind and the picture's size (logical pixels) it is drawn
// at; the size is the enemy's box for hits and collisions.
namespace demo_value {
inline constexpr std::size_t kind = 0;
inline constexpr std::size_t width = 23;
inline constexpr std::size_t height = 24;
}  // namespace demo_value

// The kind a record describes, if it is one of the campaign's.
std::optional<EnemyKind> enemy_kind(const EnemyRecord& record);

// The records of enemy libraries 1 to 4 (at 0 to 3).
EnemyLibraries demo_libraries();
// The tile records of tileset t (1 to 4), one per tile number.
std::vector<TileRecord> demo_tile_records(std::size_t tileset);
// The spawn table of the level of `sector`, `wave`.
std::vector<SpawnRecord> wave_spawns(std::size_t sector, std::size_t wave);

}  // namespace synthetic
