#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "assets/enemy_library.hpp"
#include "content/registry.hpp"
#include "core/wrapping.hpp"
#include "simulation/records.hpp"
#include "simulation/world.hpp"

namespace legacy_tables {
struct LegacyWeapon;
}

// One call of World::advance: the facts its phases hand on to later phases,
// and the phases themselves in the order they run. Each phase reads and writes
// the world and this record only.
namespace simulation {

// An enemy's wish to fire one shot; the enemy phase collects them and the shot
// phase right after it turns them into hostile projectiles.
struct ShotRequest {
    content::ContentId weapon;
    std::int32_t x = 0;
    std::int32_t y = 0;
    EntityId enemy = 0;
    std::int32_t speed = 0;  // the enemy definition's speed
    std::int16_t kind = -1;  // the game's shot kind; -1 aims at the player
    std::uint64_t gun = 0;
};

struct TickContext {
    TickContext(const Input& input, const content::Registry& registry, const content::MissionDef& mission)
        : input(input), registry(registry), mission(mission) {}

    const Input& input;
    const content::Registry& registry;
    const content::MissionDef& mission;

    // The buttons as this tick reads them: all released while a departing
    // craft ignores the input.
    bool fire = false;
    bool special = false;
    bool cycle = false;
    bool bomb = false;

    // The player fired or used something; the shield recharge restarts.
    bool fired = false;
    // The input carries a recorded bank and is not ignored.
    bool recorded_bank = false;
    // A game-level mission's end timer ran out in this tick.
    bool end_timer_expired = false;
    // A game-level mission's end timer ran at the start of the tick: the craft
    // may leave the movement box.
    bool exit_flight = false;
    // The scroll at the start of the tick; ground effects drift when it moved.
    std::int32_t scroll_at_start = 0;

    // Enemies to remove once the enemy phase is over; an id may repeat.
    std::vector<EntityId> enemy_removals;
    // Shot requests of the enemy phase, in firing order.
    std::vector<ShotRequest> shot_requests;
    // Projectiles to remove with the spent player shots (phase 20): hostile
    // content shots that hit the player are listed here by phase 17.
    std::vector<EntityId> projectile_removals;
    // "on_pickup" and content-shot "on_hit" events; they join the world's
    // queue after the content-shot phase.
    std::vector<HookEvent> late_events;
};

// ---- small rules shared by the phases

// The decoded library record of a game enemy; null for content enemies.
inline const assets::LegacyEnemy* game_record(const content::EnemyDef& definition) {
    return definition.legacy ? &*definition.legacy : nullptr;
}

// Queues a player weapon's "on_fire" at (craft x + 16, y).
void queue_fire_event(World& world, const content::ContentId& weapon, std::int32_t y);

// Fires a game weapon by its row of the game's weapon table.
void fire_game_weapon(World& world, const content::WeaponDef& weapon, const legacy_tables::LegacyWeapon& row,
                      const content::Registry& registry);

// Movement types of game enemies (record value 21).
inline constexpr std::int32_t movement_dive = 2;
inline constexpr std::int32_t movement_ground_left = 4;
inline constexpr std::int32_t movement_ground_right = 5;

// A game enemy's gun table entry; guns past the table read 0.
inline std::int32_t gun_value(const assets::LegacyEnemy& record, std::size_t table, std::uint64_t gun) {
    return gun < assets::enemy_max_guns ? record.guns[table][gun] : 0;
}

// a mod b for a divisor taken from data: a zero divisor gives 0.
constexpr std::int32_t remainder_or_zero(std::int32_t a, std::int32_t b) {
    return b == 0 ? 0 : core::wrapping_rem(a, b);
}

// |a - b| < limit, the difference wrapping at 32 bits.
constexpr bool within(std::int32_t a, std::int32_t b, std::int32_t limit) {
    const std::int64_t difference = core::wrapping_sub(a, b);
    return (difference < 0 ? -difference : difference) < limit;
}

// Steps `steps` points along the line without looking at its end, so it runs
// on past its target; `remaining` falls by `steps`.
inline void run_line(LineMove& line, std::int32_t steps) {
    const std::int32_t remaining = line.remaining;
    for (std::int32_t i = 0; i < steps; ++i) line.step();
    line.remaining = core::wrapping_sub(remaining, steps);
}

// The game's 16-step circle: the circling enemy shot and the game's pickups
// turn on it.
inline constexpr std::array<std::int32_t, 16> circle_x{-1, 0, 1, 2, 3, 3, 3, 2, 1, 0, -1, -2, -3, -3, -3, -2};
inline constexpr std::array<std::int32_t, 16> circle_y{-3, -3, -3, -2, -1, 0, 1, 2, 3, 3, 3, 2, 1, 0, -1, -2};

// On the 320 x 200 screen.
constexpr bool on_screen(std::int32_t x, std::int32_t y) { return x >= 0 && x < 320 && y >= 0 && y < 200; }

// The order of weapons and specials: the game's own by their number, then
// content ones (without a number) by id.
struct GameOrder {
    std::uint32_t number = 0;
    content::ContentId id;

    friend auto operator<=>(const GameOrder&, const GameOrder&) = default;
    friend bool operator==(const GameOrder&, const GameOrder&) = default;
};

inline GameOrder game_order(std::optional<std::uint32_t> number, const content::ContentId& id) {
    return GameOrder{number.value_or(std::numeric_limits<std::uint32_t>::max()), id};
}

// The craft's bank after a move of dx pixels: one step toward the side it moved
// to, at most 3 + c steps from level (3) where c grows with the distance;
// one step back toward level when it stood still.
std::int32_t follow_bank(std::int32_t bank, std::int32_t dx);

// The enemy definition of a world's enemy; the registry a world was built
// with holds every one.
const content::EnemyDef& enemy_definition(const content::Registry& registry, const Enemy& enemy);

namespace phase {

// Player control (player_control.cpp).
void reset_outputs(World& world, TickContext& tick);
void move_player(World& world, TickContext& tick);
// Player weapons (player_weapons.cpp).
void fire_weapons(World& world, TickContext& tick);
// Specials (special_weapons.cpp).
void special_input(World& world, TickContext& tick);
void cycle_special(World& world, TickContext& tick);
void mega_bomb_press(World& world, TickContext& tick);
// Player control (player_control.cpp).
void count_down_end_timer(World& world, TickContext& tick);
// Terrain (terrain.cpp).
void scroll_terrain(World& world, TickContext& tick);
void destroy_tiles(World& world, TickContext& tick);
void terrain_delays(World& world, TickContext& tick);
// Spawns and enemies (spawns.cpp, enemies.cpp).
void spawn_enemies(World& world, TickContext& tick);
void enemy_phase(World& world, TickContext& tick);
void first_arc_update(World& world, TickContext& tick);
void remove_enemies(World& world, TickContext& tick);
// Enemy fire (enemy_fire.cpp).
void enemy_shots(World& world, TickContext& tick);
// Player weapons (player_weapons.cpp).
void count_down_cooldowns(World& world, TickContext& tick);
// Enemy fire (hostile_shots.cpp).
void hostile_projectiles(World& world, TickContext& tick);
// Pickups (pickups.cpp).
void pickups(World& world, TickContext& tick);
// Player shots (player_shots.cpp).
void game_shots(World& world, TickContext& tick);
void content_shots(World& world, TickContext& tick);
// Effects (tick.cpp).
void age_effects(World& world, TickContext& tick);
// Mission end (mission_end.cpp).
void shield_recharge(World& world, TickContext& tick);
void close_tick(World& world, TickContext& tick);
// Effects (tick.cpp).
void second_arc_update(World& world, TickContext& tick);
// Mission end (mission_end.cpp).
void mission_hooks(World& world, TickContext& tick);

using Phase = void (*)(World&, TickContext&);

// The tick's rules, in the order they run; each sees what the earlier ones did.
inline constexpr std::array<Phase, 25> order{
    reset_outputs,      move_player,     fire_weapons,         special_input,       cycle_special,
    mega_bomb_press,    count_down_end_timer, scroll_terrain,  destroy_tiles,       terrain_delays,
    spawn_enemies,      enemy_phase,     first_arc_update,     remove_enemies,      enemy_shots,
    count_down_cooldowns, hostile_projectiles, pickups,        game_shots,          content_shots,
    age_effects,        shield_recharge, close_tick,           second_arc_update,   mission_hooks,
};

}  // namespace phase

}  // namespace simulation
