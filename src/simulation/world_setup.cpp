/*
 * Builds a mission's world from a pilot and hands the flight's results back to one; it also
 * creates the enemies, projectiles and hook events that the rules and scripts add later. create
 * seeds the generator from the mission id. It splits the pilot's energy and super-shield counts
 * into a capped value and an overflow, sizes the terrain lists from the layout and queues
 * "on_mission_start". pilot later folds those values and overflows back into the inventory.
 * Enemies and projectiles draw their ids from the one next_entity counter, so ids rise across both
 * kinds. Every event is appended to hook_events, which this code never drains.
 */
#include <algorithm>
#include <limits>
#include <string_view>
#include <variant>

#include "assets/enemy_library.hpp"
#include "content/registry.hpp"
#include "core/error.hpp"
#include "core/parse_int.hpp"
#include "persistence/pilot.hpp"
#include "simulation/arithmetic.hpp"
#include "simulation/base_items.hpp"
#include "simulation/world.hpp"

namespace simulation {

namespace {

// Start position of the craft.
constexpr Point player_start{144, 160};
// Where an enemy with an empty path heads, relative to its spawn point.
constexpr Point default_path_target{0, 300};

namespace enemy_value = assets::enemy_value;
// Movement kinds of game enemies that start shifted by their width.
constexpr std::int32_t ground_moving_left = 4;
constexpr std::int32_t ground_moving_right = 5;

// The count of `item`, or `absent` when the inventory has no entry. A stored 0 comes back as 0,
// not as `absent`.
std::uint32_t count_of(const Inventory& inventory, const content::ContentId& item, std::uint32_t absent) {
    const auto found = inventory.find(item);
    return found == inventory.end() ? absent : found->second;
}

}  // namespace

// With no "_" the whole id is parsed. So "mission_3" gives (3 - 1) * 1024 = 2048, "x_0" gives
// -1024 and "x_abc" gives 0. The subtraction and the product wrap, so an N near the 32-bit minimum
// wraps around rather than overflowing.
std::int32_t mission_seed(std::string_view mission_id) {
    const auto underscore = mission_id.rfind('_');
    const std::string_view tail = underscore == std::string_view::npos ? mission_id : mission_id.substr(underscore + 1);
    const auto parsed = core::try_parse_int<std::int32_t>(tail);
    const auto* number = std::get_if<std::int32_t>(&parsed);
    if (number == nullptr) return 0;
    return core::wrapping_mul(core::wrapping_sub(*number, 1), 1024);
}

World World::create(const content::ContentId& mission, const persistence::Pilot& pilot,
                    const content::Registry& registry) {
    const auto found = registry.missions.find(mission);
    if (found == registry.missions.end()) throw core::Error("unknown mission");
    const content::MissionDef& definition = found->second;

    // The energy count is read signed, the super-shield count unsigned.
    const auto energy = static_cast<std::int32_t>(count_of(pilot.inventory, base_item::energy, 100));
    const std::uint32_t super_shield = count_of(pilot.inventory, base_item::super_shield, 0);

    World world;
    world.mission = mission;
    world.rng.seed = mission_seed(mission.str());
    world.difficulty = pilot.difficulty;
    world.legacy_transition = definition.legacy_map.has_value();
    world.shield_recharge_ticks = pilot.shield_recharge_ticks;
    // Only the part above 100 is set aside for pilot to give back. Energy 150 gives shield 100 and
    // overflow 50; energy 0 gives shield 1 (the clamp below) and overflow 0.
    world.energy_overflow = energy > 100 ? static_cast<std::uint32_t>(energy - 100) : 0;
    world.super_shield_overflow = super_shield > 100 ? super_shield - 100 : 0;

    // All three terrain lists get one entry per layout cell and are indexed by cell number.
    world.terrain_health.reserve(definition.layout.size());
    for (const std::uint64_t cell : definition.layout) {
        // Validation guarantees every cell names a tile; an index past the
        // list would only come from an unvalidated registry.
        world.terrain_health.push_back(cell < definition.tiles.size() ? definition.tiles[cell].health : 0);
    }
    world.terrain_dead.assign(definition.layout.size(), false);
    world.terrain_settled.assign(definition.layout.size(), false);

    Player& player = world.player;
    player.x = player.px = player_start.x;
    player.y = player.py = player_start.y;
    player.bank = 3;
    player.shield = std::clamp(energy, 1, 100);
    player.super_shield = static_cast<std::int32_t>(std::min<std::uint32_t>(super_shield, 100));
    player.super_shield_reserves = pilot.super_shield_reserves;
    player.credits = pilot.credits;
    player.inventory = pilot.inventory;
    player.selected = pilot.selected;

    // Only queued here; no script sees it until step works through the queue.
    world.queue(mission, Payload{{"tick", std::uint64_t{0}}}, Hook::OnMissionStart);
    return world;
}

EntityId World::spawn(const content::ContentId& enemy_id, std::int32_t x, std::int32_t y,
                      const content::Registry& registry) {
    using core::wrapping_add;
    using core::wrapping_sub;
    const auto found = registry.enemies.find(enemy_id);
    if (found == registry.enemies.end()) throw core::Error("unknown enemy");
    // Both checks come before an id is taken or anything is pushed, which is what lets a throw
    // leave the world unchanged.
    if (enemies.size() >= max_enemies) throw core::Error("enemy capacity exceeded");
    const content::EnemyDef& definition = found->second;

    Enemy enemy;
    enemy.entity = take_entity_id();
    enemy.definition = enemy_id;
    if (definition.art) {
        enemy.width = static_cast<std::int32_t>(definition.art->logical_width);
        enemy.height = static_cast<std::int32_t>(definition.art->logical_height);
    }

    // A game enemy carries its decoded library record; its values take over
    // where the game's rules differ.
    const assets::LegacyEnemy* record = definition.legacy ? &*definition.legacy : nullptr;
    // Called only when record is non-null; each call reads one raw value of the library record.
    const auto v = [record](std::size_t n) { return record->values[n]; };
    std::int32_t placed_x = x;
    enemy.sy = y;
    if (record != nullptr) {
        // Movement kinds 4 and 5 shift the start by the enemy's width, to the right for 4 and to
        // the left for 5; the width comes from the art, if there is any.
        if (v(enemy_value::movement) == ground_moving_left) placed_x = wrapping_add(x, enemy.width);
        if (v(enemy_value::movement) == ground_moving_right) placed_x = wrapping_sub(x, enemy.width);
        // For game enemies, sy is derived from the height instead of from y.
        enemy.sy = wrapping_sub(100, enemy.height / 2);
    }

    const Point first = definition.path.empty() ? default_path_target : definition.path.front();
    // The line starts at (placed_x, y), but its target is offset from sy, which differs from y
    // only for game enemies. With an empty path, a content enemy spawned at (10, 20) heads for
    // (10, 320).
    enemy.movement = LineMove::between(placed_x, y, wrapping_add(placed_x, first.x), wrapping_add(enemy.sy, first.y));
    // Deliberate: a game aircraft takes its first step at once, even on a
    // zero-length line, and only the line's point moves; `done` stays as set up.
    if (record != nullptr && !definition.ground) enemy.movement.step();

    // Below difficulty 2 a boss loses half its health, rounded down, so 101 becomes 101 - 50 = 51.
    // This applies to content bosses and game bosses alike.
    const bool eased_boss = definition.boss && difficulty < 2;
    enemy.health = definition.health;
    if (eased_boss) enemy.health = wrapping_sub(enemy.health, enemy.health >> 1);

    if (record != nullptr) {
        enemy.animation_on = v(enemy_value::animation_mode) != 1;
        const std::int32_t frames =
            v(enemy_value::animation_mode) == 2 ? v(enemy_value::alternate_frames) : v(enemy_value::frames);
        // At least one frame, so a frame count of 0 or less becomes 1.
        enemy.animation_frames = static_cast<std::uint32_t>(std::max(frames, 1));
        enemy.frame_timer = v(enemy_value::animation_timer);
        // The countdown depends on the spawn height: the record's base minus y.
        enemy.countdown = wrapping_sub(v(enemy_value::countdown_base), y);
        const std::int32_t shots = v(enemy_value::shots_per_burst);
        // An eased boss fires a quarter fewer shots per burst, rounded down, so 10 becomes 10 - 2
        // = 8.
        enemy.shootcount = eased_boss ? wrapping_sub(shots, shots >> 2) : shots;
        enemy.shootflag = v(enemy_value::shot_timer);
        // The record's hit points divided by 16 through a shift, so 160 gives 10.
        enemy.energy_resistance = v(enemy_value::hit_points) >> 4;
    }

    enemy.x = enemy.px = enemy.sx = placed_x;
    enemy.y = enemy.py = y;
    // The id is read before the move, since the moved-from enemy is not used again. The event is
    // queued only once the push has succeeded.
    const EntityId entity = enemy.entity;
    enemies.push_back(std::move(enemy));
    queue(enemy_id, Payload{{"entity", entity}, {"x", std::int64_t{placed_x}}, {"y", std::int64_t{y}}}, Hook::OnSpawn);
    return entity;
}

// The velocity is stored as given, and no weapon definition is looked at, so an unknown weapon id
// is accepted. The capacity check comes before the id is drawn, so a throw does not use up an id.
void World::projectile(const content::ContentId& weapon, std::int32_t x, std::int32_t y, std::int32_t vx,
                       std::int32_t vy, bool hostile) {
    if (projectiles.size() >= max_projectiles) throw core::Error("projectile capacity exceeded");
    Projectile shot;
    shot.entity = take_entity_id();
    shot.weapon = weapon;
    shot.x = shot.px = x;
    shot.y = shot.py = y;
    shot.vx = vx;
    shot.vy = vy;
    shot.hostile = hostile;
    projectiles.push_back(std::move(shot));
}

void World::event(content::ContentId source, Payload payload) {
    queue(std::move(source), std::move(payload), Hook::OnUse);
}

void World::queue(content::ContentId source, Payload payload, Hook hook) {
    hook_events.push_back(HookEvent{std::move(source), std::move(payload), hook});
}

// Copying `start` first carries over unchanged every field the world does not track. Energy is
// written as at least 1, even when the craft ends with no charge. Super shield is written only
// when the inventory already has an entry, so a pilot without one never gains one here.
persistence::Pilot World::pilot(const persistence::Pilot& start) const {
    persistence::Pilot pilot = start;
    pilot.credits = player.credits;
    pilot.inventory = player.inventory;
    const std::uint32_t energy = charge_count(player.shield, energy_overflow);
    pilot.inventory[base_item::energy] = std::max<std::uint32_t>(energy, 1);
    if (const auto entry = pilot.inventory.find(base_item::super_shield); entry != pilot.inventory.end()) {
        entry->second = charge_count(player.super_shield, super_shield_overflow);
    }
    pilot.super_shield_reserves = player.super_shield_reserves;
    pilot.shield_recharge_ticks = shield_recharge_ticks;
    pilot.selected = player.selected;
    pilot.mission = mission;
    return pilot;
}

std::optional<std::uint32_t> World::projectile_asset(const Projectile& projectile, const content::Registry& registry) {
    // A shot fired by a game enemy carries its own picture, and that takes priority over the
    // weapon lookup. Otherwise an unknown weapon, or one without art, gives no picture.
    if (projectile.legacy_enemy) return projectile.legacy_enemy->asset;
    const auto weapon = registry.weapons.find(projectile.weapon);
    if (weapon == registry.weapons.end() || !weapon->second.art) return std::nullopt;
    return weapon->second.art->asset;
}

}  // namespace simulation
