#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "core/error.hpp"
#include "simulation/arithmetic.hpp"
#include "simulation/effects.hpp"
#include "simulation/player_shots.hpp"
#include "simulation/terrain.hpp"

// The shots of content weapons: straight, homing or beam, against the enemies
// of their target and, unless they aim only at the air, the terrain. Then the
// spent projectiles go, and the held "on_pickup" and "on_hit" events join the
// queue.
namespace simulation {

namespace {

using core::wrapping_add;
using core::wrapping_sub;

// Projectiles without game shot state leave the field past these bounds.
constexpr std::uint32_t field_width = 384;
constexpr std::uint32_t field_height = 304;
constexpr std::uint32_t field_margin_x = 32;
constexpr std::uint32_t field_margin_y = 64;
constexpr std::uint32_t lifetime = 300;

bool matches(content::Target target, bool ground) {
    switch (target) {
        case content::Target::Air: return !ground;
        case content::Target::Ground: return ground;
        case content::Target::All: return true;
    }
    return true;
}

struct ContentShots {
    World& world;
    TickContext& tick;
    GroundFlags ground;
    std::unordered_set<EntityId> removals;
    std::vector<HookEvent> events;

    void run(Projectile& shot, const content::WeaponDef& weapon);
    void steer(Projectile& shot, const content::WeaponDef& weapon);
    void beam(Projectile& shot, const content::WeaponDef& weapon);
    bool hit_enemy(Projectile& shot, const content::WeaponDef& weapon);
    void hit_terrain(Projectile& shot, const content::WeaponDef& weapon);
};

void ContentShots::run(Projectile& shot, const content::WeaponDef& weapon) {
    shot.px = shot.x;
    shot.py = shot.y;
    ++shot.age;
    if (weapon.behavior == content::WeaponBehavior::Homing) steer(shot, weapon);
    shot.x = wrapping_add(shot.x, shot.vx);
    shot.y = wrapping_add(shot.y, shot.vy);
    if (weapon.behavior == content::WeaponBehavior::Beam) {
        beam(shot, weapon);
        return;
    }
    if (hit_enemy(shot, weapon)) return;
    if (weapon.target != content::Target::Air) hit_terrain(shot, weapon);
}

// A homing shot steers sideways toward the first living enemy it may hit.
void ContentShots::steer(Projectile& shot, const content::WeaponDef& weapon) {
    for (std::size_t i = 0; i < world.enemies.size(); ++i) {
        const Enemy& e = world.enemies[i];
        if (e.health <= 0 || !matches(weapon.target, ground[i])) continue;
        const std::int64_t limit = std::llabs(weapon.speed);
        const std::int32_t toward = wrapping_sub(wrapping_add(e.x, e.width / 2), shot.x);
        shot.vx = static_cast<std::int32_t>(std::clamp<std::int64_t>(toward, -limit, limit));
        return;
    }
}

// A beam hangs from the craft and strikes every enemy above it in its column,
// in this tick and the next.
void ContentShots::beam(Projectile& shot, const content::WeaponDef& weapon) {
    shot.x = wrapping_add(world.player.x, 16);
    for (std::size_t i = 0; i < world.enemies.size(); ++i) {
        Enemy& e = world.enemies[i];
        if (!(shot.x > e.x && shot.x < wrapping_add(e.x, e.width)) || e.y >= world.player.y ||
            !matches(weapon.target, ground[i])) {
            continue;
        }
        e.health = wrapping_sub(e.health, weapon.damage);
        on_hit_events(events, e, shot, weapon.damage);
    }
    if (shot.age > 1) removals.insert(shot.entity);
}

bool ContentShots::hit_enemy(Projectile& shot, const content::WeaponDef& weapon) {
    for (std::size_t i = 0; i < world.enemies.size(); ++i) {
        Enemy& e = world.enemies[i];
        const bool inside = shot.x > e.x && shot.x < wrapping_sub(wrapping_add(e.x, e.width), 1) && shot.y > e.y &&
                            shot.y < wrapping_sub(wrapping_add(e.y, e.height), 1);
        if (!inside || e.health <= 0 || !matches(weapon.target, ground[i])) continue;
        e.health = wrapping_sub(e.health, weapon.damage);
        on_hit_events(events, e, shot, weapon.damage);
        removals.insert(shot.entity);
        return true;
    }
    return false;
}

// The content grid, the divisions truncating toward zero: a shot a little
// left of or above the grid still counts against its first column or row.
void ContentShots::hit_terrain(Projectile& shot, const content::WeaponDef& weapon) {
    const content::MissionDef& mission = tick.mission;
    const TerrainGrid grid(mission);
    const std::int64_t from_left = std::int64_t{shot.x} - grid_left;
    const std::int64_t from_top = std::int64_t{shot.y} + std::int64_t{tile_size} * grid.rows - world.scroll - 200;
    if (from_left <= -tile_size || from_top < -(tile_size - 1)) return;
    const std::int64_t column = from_left / tile_size;
    // The raw column count: a mission without columns is never hit.
    if (column >= mission.columns) return;
    const std::int64_t cell_index = from_top / tile_size * mission.columns + column;
    if (cell_index >= static_cast<std::int64_t>(world.terrain_health.size())) return;
    const auto cell = static_cast<std::size_t>(cell_index);
    std::int32_t& health = world.terrain_health[cell];
    if (health <= 0 || world.terrain_dead[cell]) return;
    health = wrapping_sub(health, weapon.damage);
    removals.insert(shot.entity);
    if (health > 0) return;
    // Destroyed by a shot the tile is not settled, and makes no sound.
    world.terrain_dead[cell] = true;
    world.player.credits = saturating_add(world.player.credits, mission.tiles[mission.layout[cell]].reward);
    original_effect(world.visual_effects.size(), world.effects,
                    Effect::at(shot.x, shot.y, EffectKind::GroundBlast, true));
}

bool spent(const Projectile& p) {
    if (p.legacy) return false;
    const auto x = static_cast<std::uint32_t>(p.x) + field_margin_x;
    const auto y = static_cast<std::uint32_t>(p.y) + field_margin_y;
    return x > field_width || y > field_height || p.age >= lifetime;
}

}  // namespace

namespace phase {

void content_shots(World& world, TickContext& tick) {
    ContentShots shots{world, tick, GroundFlags(world, tick.registry), {}, {}};
    for (Projectile& shot : world.projectiles) {
        if (shot.hostile || shot.legacy) continue;
        const auto found = tick.registry.weapons.find(shot.weapon);
        if (found == tick.registry.weapons.end()) throw core::Error("unknown weapon");
        shots.run(shot, found->second);
    }
    shots.removals.insert(tick.projectile_removals.begin(), tick.projectile_removals.end());
    std::erase_if(world.projectiles,
                  [&shots](const Projectile& p) { return shots.removals.contains(p.entity) || spent(p); });
    // The pickups' events come first: their phase ran before the shots.
    for (HookEvent& event : tick.late_events) world.hook_events.push_back(std::move(event));
    for (HookEvent& event : shots.events) world.hook_events.push_back(std::move(event));
}

}  // namespace phase

}  // namespace simulation
