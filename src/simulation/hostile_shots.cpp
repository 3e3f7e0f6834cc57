#include <algorithm>
#include <unordered_set>

#include "core/error.hpp"
#include "simulation/rules.hpp"
#include "simulation/tick.hpp"

// Hostile projectiles fly and hit the player: first the game enemies' shots
// (lines, a circling shot, beams that hang from their gun), then the content
// weapons' straight shots.
namespace simulation {

namespace {

constexpr std::int16_t beam_kind = 5;
constexpr std::int16_t missile_kind = 4;
constexpr std::int32_t beam_bottom = 200;

// Visual effects of enemy shots.
constexpr std::uint8_t shot_flash = 1;
constexpr std::uint8_t missile_smoke = 8;

// Game enemy shots hit within 16 pixels of the player's centre, content shots
// within 10.
constexpr std::int32_t game_shot_reach = 16;
constexpr std::int32_t content_shot_reach = 10;

// A beam stays on its gun and hurts while the player is under it. False
// once it should go.
bool hold_beam(World& world, Projectile& shot, const content::Registry& registry) {
    EnemyProjectile& state = *shot.legacy_enemy;
    const Enemy* shooter = world.find_enemy(state.enemy);
    if (shooter == nullptr || state.frame >= state.frames) return false;
    const assets::LegacyEnemy* record = game_record(enemy_definition(registry, *shooter));
    const auto gun = [&](std::size_t table) { return record ? gun_value(*record, table, state.gun) : 0; };
    shot.x = core::wrapping_sub(core::wrapping_add(shooter->x, gun(assets::enemy_gun::x_offset)), 4);
    shot.y = core::wrapping_add(shooter->y, gun(assets::enemy_gun::y_offset));
    state.movement.ty = beam_bottom;
    const Player& player = world.player;
    const Point centre{core::wrapping_add(player.x, 16), core::wrapping_add(player.y, 16)};
    if (within(shot.x, centre.x, game_shot_reach) && shot.y < centre.y) {
        // The beam ends on the craft, flickering a little.
        state.movement.ty = core::wrapping_add(player.y, 14 + (world.rng.next() & 3));
        damage_player(world, state.damage);
    }
    return true;
}

// Moves one game enemy shot that is not a beam; true when it burnt out.
bool fly(World& world, Projectile& shot) {
    EnemyProjectile& state = *shot.legacy_enemy;
    state.frame = state.frames == 0 ? 0 : state.frame % state.frames;
    LineMove& line = state.movement;
    if (state.maximum_speed == 0) {
        // The circling shot drifts down its circle until its time runs out.
        state.speed = core::wrapping_sub(state.speed, 1);
        if (state.speed < 1) {
            world.add_visual_effect(VisualEffect::at({core::wrapping_add(shot.x, 4), core::wrapping_add(shot.y, 4)},
                                                     shot_flash));
            return true;
        }
        const std::size_t step = state.position & 15;
        shot.x = core::wrapping_add(circle_x[step], line.x);
        shot.y = core::wrapping_add(circle_y[step], line.y);
        line.y = core::wrapping_add(line.y, 1);
        state.position = (state.position + 1) & 15;
        return false;
    }
    shot.x = line.x;
    shot.y = line.y;
    if (state.speed >= 1) {
        run_line(line, state.speed);
        if (line.remaining < 1) line.done = true;
    }
    if (state.speed < state.maximum_speed) state.speed = core::wrapping_add(state.speed, 1);
    return false;
}

void game_enemy_shots(World& world, const content::Registry& registry) {
    std::unordered_set<EntityId> spent;
    const Player& player = world.player;
    for (Projectile& shot : world.projectiles) {
        if (!shot.legacy_enemy) continue;
        EnemyProjectile& state = *shot.legacy_enemy;
        shot.px = shot.x;
        shot.py = shot.y;
        ++shot.age;
        state.art_frame = state.frame;
        ++state.frame;
        if (state.kind == beam_kind) {
            if (!hold_beam(world, shot, registry)) spent.insert(shot.entity);
            continue;
        }
        bool gone = fly(world, shot);
        if (!on_screen(shot.x, shot.y)) gone = true;
        // Deliberate: a shot that burnt out or left the screen in this move
        // still hits the player.
        if (within(shot.x, core::wrapping_add(player.x, 16), game_shot_reach) &&
            within(shot.y, core::wrapping_add(player.y, 16), game_shot_reach)) {
            world.add_visual_effect(VisualEffect::at({shot.x, shot.y}, shot_flash));
            damage_player(world, state.damage);
            gone = true;
        }
        if (state.kind == missile_kind && shot.age % 2 == 1 && !gone) {
            world.add_visual_effect(VisualEffect::at({core::wrapping_add(shot.x, 4), shot.y}, missile_smoke));
        }
        if (gone) spent.insert(shot.entity);
    }
    std::erase_if(world.projectiles, [&spent](const Projectile& p) { return spent.contains(p.entity); });
}

void content_hostile_shots(World& world, TickContext& tick) {
    const Player& player = world.player;
    for (Projectile& shot : world.projectiles) {
        if (!shot.hostile || shot.legacy_enemy) continue;
        shot.px = shot.x;
        shot.py = shot.y;
        shot.x = core::wrapping_add(shot.x, shot.vx);
        shot.y = core::wrapping_add(shot.y, shot.vy);
        ++shot.age;
        if (!within(shot.x, core::wrapping_add(player.x, 16), content_shot_reach) ||
            !within(shot.y, core::wrapping_add(player.y, 16), content_shot_reach)) {
            continue;
        }
        const auto weapon = tick.registry.weapons.find(shot.weapon);
        if (weapon == tick.registry.weapons.end()) throw core::Error("unknown weapon");
        damage_player(world, weapon->second.damage);
        tick.projectile_removals.push_back(shot.entity);
    }
}

}  // namespace

namespace phase {

void hostile_projectiles(World& world, TickContext& tick) {
    game_enemy_shots(world, tick.registry);
    content_hostile_shots(world, tick);
}

}  // namespace phase

}  // namespace simulation
