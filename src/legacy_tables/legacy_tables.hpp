#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "assets/catalog_names.hpp"

// The game's rules that live in its engine rather than its data files: the
// sound effects, the supply room's objects and the weapons. Each function
// returns the complete list, freshly built; the strings are program
// constants, so building a list allocates nothing but the list.
namespace legacy_tables {

inline constexpr std::size_t sound_count = 36;
inline constexpr std::size_t object_count = 24;
inline constexpr std::size_t weapon_count = 15;
inline constexpr std::size_t weapon_flag_count = 6;

struct LegacySound {
    std::string_view name;  // catalog file name; rows are found by exact name
    std::uint32_t asset = 0;
    std::int32_t pitch = 0;
    std::int32_t volume = 0;  // 0 to 127
    std::int32_t priority = 0;
    bool vary = false;  // the player adds a random -20 to 19 to the pitch

    friend bool operator==(const LegacySound&, const LegacySound&) = default;
};

struct LegacyObject {
    std::string_view id;  // base content id
    std::string_view name;
    std::uint32_t index = 0;  // object number, equal to the row
    std::uint32_t art = 0;    // catalog id of the picture
    std::uint32_t frames = 0;
    std::uint32_t price = 0;
    std::uint32_t max_count = 0;
    std::uint32_t per_purchase = 0;
    bool special = false;

    friend bool operator==(const LegacyObject&, const LegacyObject&) = default;
};

struct LegacyWeapon {
    std::string_view id;  // base content id, the same as its object row
    std::string_view name;
    std::uint32_t index = 0;  // weapon number, equal to the row
    std::uint32_t art = 0;    // projectile picture; 0 none
    std::uint32_t frames = 0;
    std::uint32_t damage = 0;
    std::uint32_t speed = 0;
    std::uint32_t cooldown = 0;
    std::uint32_t target_code = 0;  // 1, 5 air; 2, 4 ground; else both
    std::uint32_t column_7 = 0;
    std::uint32_t column_8 = 0;
    std::uint32_t draw_style = 0;  // 1 a line in colour 69; 2 the lasers
    std::array<bool, weapon_flag_count> flags{};

    friend bool operator==(const LegacyWeapon&, const LegacyWeapon&) = default;
};

// ---- The rows -------------------------------------------------------------------

// Names come from the catalog-name table, row by row. Rows 24 to 27 replay
// the data of the jet (149) and the gun (144) at other pitches and volumes.
inline constexpr std::array<LegacySound, sound_count> sound_rows = {{
    {assets::names::sounds[0], 194, 128, 127, 1, true},
    {assets::names::sounds[1], 199, 128, 127, 1, true},
    {assets::names::sounds[2], 204, 128, 127, 1, true},
    {assets::names::sounds[3], 209, 128, 127, 1, true},
    {assets::names::sounds[4], 214, 128, 127, 1, true},
    {assets::names::sounds[5], 219, 128, 127, 1, true},
    {assets::names::sounds[6], 224, 128, 127, 1, false},
    {assets::names::sounds[7], 99, 128, 127, 0, false},
    {assets::names::sounds[8], 104, 128, 127, 1, true},
    {assets::names::sounds[9], 109, 128, 127, 1, true},
    {assets::names::sounds[10], 114, 128, 127, 0, false},
    {assets::names::sounds[11], 119, 128, 127, 0, false},
    {assets::names::sounds[12], 124, 120, 127, 0, false},
    {assets::names::sounds[13], 129, 120, 127, 0, false},
    {assets::names::sounds[14], 134, 128, 40, 2, false},
    {assets::names::sounds[15], 139, 128, 127, 2, true},
    {assets::names::sounds[16], 144, 125, 30, 10, true},
    {assets::names::sounds[17], 149, 120, 120, 4, false},
    {assets::names::sounds[18], 154, 120, 50, 2, false},
    {assets::names::sounds[19], 159, 120, 50, 3, true},
    {assets::names::sounds[20], 164, 128, 127, 1, false},
    {assets::names::sounds[21], 169, 128, 60, 1, true},
    {assets::names::sounds[22], 174, 128, 100, 2, false},
    {assets::names::sounds[23], 179, 127, 127, 1, false},
    {assets::names::sounds[24], 149, 235, 45, 1, false},
    {assets::names::sounds[25], 149, 65, 120, 1, false},
    {assets::names::sounds[26], 144, 215, 127, 1, true},
    {assets::names::sounds[27], 144, 110, 127, 1, true},
    {assets::names::sounds[28], 189, 100, 50, 1, true},
    {assets::names::sounds[29], 154, 70, 120, 1, true},
    {assets::names::sounds[30], 159, 140, 55, 2, true},
    {assets::names::sounds[31], 189, 127, 127, 2, true},
    {assets::names::sounds[32], 184, 132, 127, 1, true},
    {assets::names::sounds[33], 144, 214, 100, 1, true},
    {assets::names::sounds[34], 189, 254, 40, 2, false},
    {assets::names::sounds[35], 189, 100, 50, 2, true},
}};

// Rows 0 to 14 are the weapons, 15 the super shield, 16 energy, 17 the
// detector and 18 to 23 salvage, whose maximum and per-purchase columns
// repeat the price. Rows 17 and 18 share picture 66261.
inline constexpr std::array<LegacyObject, object_count> object_rows = {{
    {"base:forward_guns", "Forward Guns", 0, 66224, 1, 12000, 1, 1, false},
    {"base:plasma_guns", "Plasma Guns", 1, 66225, 2, 78800, 1, 1, false},
    {"base:micro_missile", "Micro Missile", 2, 66227, 2, 175600, 1, 1, false},
    {"base:dumb_missile", "Dumb Missile", 3, 66229, 1, 145200, 1, 1, true},
    {"base:mini_gun", "Mini Gun", 4, 66230, 4, 250650, 1, 1, true},
    {"base:turret", "Turret", 5, 66234, 4, 512850, 1, 1, true},
    {"base:missile_pods", "Missile Pods", 6, 66238, 1, 204950, 1, 1, true},
    {"base:air_missile", "Air Missile", 7, 66239, 1, 63500, 1, 1, true},
    {"base:grd_missile", "Grd Missile", 8, 66240, 1, 110000, 1, 1, true},
    {"base:bomb", "Bomb", 9, 66266, 1, 98200, 1, 1, true},
    {"base:energy_grab", "Energy Grab", 10, 66241, 4, 300750, 1, 1, true},
    {"base:mega_bomb", "Mega Bomb", 11, 66245, 1, 32250, 5, 1, false},
    {"base:pulse_cannon", "Pulse Cannon", 12, 66246, 2, 725000, 1, 1, true},
    {"base:forward_laser", "Forward Laser", 13, 66248, 4, 1750000, 1, 1, true},
    {"base:death_ray", "Death Ray", 14, 66252, 4, 950000, 1, 1, true},
    {"base:super_shield", "Super Shield", 15, 66256, 1, 78500, 100, 100, false},
    {"base:energy", "Energy", 16, 66257, 4, 10000, 100, 25, false},
    {"base:detect", "Detect", 17, 66261, 1, 10000, 1, 1, false},
    {"base:itembuy1", "Itembuy1", 18, 66261, 1, 93800, 93800, 93800, false},
    {"base:itembuy2", "Itembuy2", 19, 66262, 1, 76000, 76000, 76000, false},
    {"base:itembuy3", "Itembuy3", 20, 66263, 1, 55700, 55700, 55700, false},
    {"base:itembuy4", "Itembuy4", 21, 66264, 1, 35200, 35200, 35200, false},
    {"base:itembuy5", "Itembuy5", 22, 66265, 1, 122500, 122500, 122500, false},
    {"base:itembuy6", "Itembuy6", 23, 66267, 4, 50, 50, 50, false},
}};

namespace detail {
constexpr std::array<bool, weapon_flag_count> flags(int f0, int f1, int f2, int f3, int f4, int f5) {
    return {f0 != 0, f1 != 0, f2 != 0, f3 != 0, f4 != 0, f5 != 0};
}
}  // namespace detail

// Firing patterns (spreads, aiming, the turret's instant hit) are rules of
// the simulation keyed by the index, not columns here.
inline constexpr std::array<LegacyWeapon, weapon_count> weapon_rows = {{
    {"base:forward_guns", "Forward Guns", 0, 65987, 4, 1, 8, 2, 0, 16, 0, 0, detail::flags(0, 0, 1, 0, 0, 0)},
    {"base:plasma_guns", "Plasma Guns", 1, 65999, 2, 2, 4, 10, 1, 8, 0, 0, detail::flags(0, 0, 1, 0, 0, 0)},
    {"base:micro_missile", "Micro Missile", 2, 65985, 2, 2, 2, 4, 3, 8, 0, 0, detail::flags(0, 0, 1, 0, 0, 0)},
    {"base:dumb_missile", "Dumb Missile", 3, 65978, 3, 4, 2, 10, 0, 12, 1, 0, detail::flags(1, 1, 1, 0, 0, 0)},
    {"base:mini_gun", "Mini Gun", 4, 65987, 4, 1, 8, 1, 3, 10, 1, 0, detail::flags(0, 1, 1, 0, 0, 0)},
    {"base:turret", "Turret", 5, 0, 0, 5, 0, 6, 0, 0, 0, 1, detail::flags(0, 0, 0, 0, 0, 0)},
    {"base:missile_pods", "Missile Pods", 6, 65981, 2, 4, 1, 5, 1, 16, 0, 0, detail::flags(0, 0, 1, 0, 0, 0)},
    {"base:air_missile", "Air Missile", 7, 65981, 2, 4, 1, 10, 1, 12, 0, 0, detail::flags(0, 0, 1, 0, 0, 0)},
    {"base:grd_missile", "Grd Missile", 8, 65983, 2, 20, 1, 20, 2, 6, 0, 0, detail::flags(0, 0, 1, 0, 0, 0)},
    {"base:bomb", "Bomb", 9, 66003, 1, 50, 1, 30, 4, 4, 0, 0, detail::flags(0, 0, 1, 0, 0, 0)},
    {"base:energy_grab", "Energy Grab", 10, 66077, 6, 3, 4, 2, 5, 8, 0, 0, detail::flags(0, 0, 1, 0, 0, 0)},
    {"base:mega_bomb", "Mega Bomb", 11, 65995, 4, 50, 2, 60, 0, 2, 0, 0, detail::flags(0, 1, 1, 0, 0, 1)},
    {"base:pulse_cannon", "Pulse Cannon", 12, 66083, 2, 5, 8, 3, 0, 8, 0, 0, detail::flags(0, 0, 1, 0, 0, 0)},
    {"base:forward_laser", "Forward Laser", 13, 66101, 4, 10, 0, 7, 1, 0, 0, 2, detail::flags(0, 0, 0, 1, 1, 1)},
    {"base:death_ray", "Death Ray", 14, 66097, 4, 6, 0, 7, 3, 0, 0, 2, detail::flags(0, 0, 0, 1, 1, 1)},
}};

std::vector<LegacySound> sounds();
std::vector<LegacyObject> objects();
std::vector<LegacyWeapon> weapons();

}  // namespace legacy_tables
