#include <algorithm>
#include <optional>

#include "assets/catalog_names.hpp"
#include "core/error.hpp"
#include "simulation/arithmetic.hpp"
#include "simulation/effects.hpp"
#include "simulation/enemies.hpp"

// Enemies decide to fire during their turn (content enemies by a cooldown,
// game enemies in bursts of volleys from all their guns); right after the
// enemy phase each request raises "on_fire" and becomes a hostile projectile.
namespace simulation {

namespace {

namespace value = assets::enemy_value;
namespace names = assets::names;

// Game enemy shots stop appearing while this many fly.
constexpr std::size_t enemy_shot_limit = 80;

// A burst is running while `shootagain` holds this.
constexpr std::int32_t burst_running = -1;

std::string_view gun_sound(std::int16_t kind) {
    switch (kind) {
        case 4: return names::sound_enemy_missile;
        case 5: return names::sound_enemy_laser;
        case 7: return names::sound_enemy_plasma;
        default: return names::sound_enemy_shot;
    }
}

void request(EnemyTurn& turn, std::int32_t x, std::int32_t y, std::int16_t kind, std::uint64_t gun) {
    turn.tick.shot_requests.push_back(
        ShotRequest{*turn.definition.weapon, x, y, turn.enemy.entity, turn.definition.speed, kind, gun});
}

// Every gun of a game enemy fires once; guns on the screen are heard.
void volley(EnemyTurn& turn) {
    World& world = turn.world;
    const Enemy& enemy = turn.enemy;
    const auto guns = static_cast<std::uint64_t>(
        std::clamp<std::int32_t>(turn.value(value::guns), 0, static_cast<std::int32_t>(assets::enemy_max_guns)));
    for (std::uint64_t gun = 0; gun < guns; ++gun) {
        const std::int32_t x = core::wrapping_add(enemy.x, gun_value(*turn.record, assets::enemy_gun::x_offset, gun));
        const std::int32_t y = core::wrapping_add(enemy.y, gun_value(*turn.record, assets::enemy_gun::y_offset, gun));
        const auto kind = static_cast<std::int16_t>(gun_value(*turn.record, assets::enemy_gun::shot_type, gun));
        request(turn, x, y, kind, gun);
        if (!on_screen(x, y)) continue;
        world.play_sound(gun_sound(kind));
        position_sound(world.sound_events, x, y, core::wrapping_add(world.player.x, 16),
                       core::wrapping_add(world.player.y, 16));
    }
}

// How a game enemy shot of each kind starts.
struct ShotStart {
    Point from;
    Point to;
    std::int32_t speed;
    std::int32_t maximum_speed;
    std::int32_t damage;
    std::uint32_t asset;
    std::uint32_t frames;
};

std::optional<ShotStart> shot_start(std::int16_t kind, std::int32_t x, std::int32_t y, std::int32_t request_speed,
                                    Point player_centre) {
    using core::wrapping_add;
    using core::wrapping_sub;
    const Point corner{wrapping_sub(x, 4), wrapping_sub(y, 4)};
    const Point muzzle{wrapping_sub(x, 4), y};
    const Point below{muzzle.x, 200};
    switch (kind) {
        case 0: return ShotStart{corner, player_centre, 1, 6, 1, 66006, 2};
        case 1: return ShotStart{corner, {corner.x, 200}, 3, 6, 2, 66006, 2};
        case 2: return ShotStart{corner, {wrapping_sub(x, 36), wrapping_add(y, 28)}, 3, 6, 2, 66006, 2};
        case 3: return ShotStart{corner, {wrapping_add(x, 28), wrapping_add(y, 28)}, 3, 6, 2, 66006, 2};
        case 4: return ShotStart{muzzle, below, wrapping_add(request_speed, 1), 10, 4, 66004, 2};
        case 5: return ShotStart{muzzle, below, request_speed, 6, 12, 66113, 4};
        case 6: return ShotStart{{x, y}, {320, 200}, 150, 0, 16, 66001, 2};
        case 7: return ShotStart{muzzle, below, 8, 10, 15, 66129, 1};
        case 8: return ShotStart{corner, player_centre, 1, 6, 1, 66125, 4};
        default: return std::nullopt;
    }
}

Payload fire_payload(const ShotRequest& shot, std::uint64_t tick, bool with_weapon) {
    Payload payload{
        {"entity", shot.enemy},
        {"hostile", true},
        {"tick", tick},
        {"x", std::int64_t{shot.x}},
        {"y", std::int64_t{shot.y}},
    };
    if (with_weapon) payload.add({"weapon", shot.weapon.str()});
    return payload;
}

// `live` counts the game enemy shots on the field and grows with each one made.
void make_game_shot(World& world, const ShotRequest& shot, std::size_t& live) {
    if (live >= enemy_shot_limit) return;
    const Point centre{core::wrapping_add(world.player.x, 16), core::wrapping_add(world.player.y, 16)};
    const std::optional<ShotStart> start = shot_start(shot.kind, shot.x, shot.y, shot.speed, centre);
    if (!start) throw core::Error(fmt::format("unknown original enemy projectile type {}", shot.kind));

    LineMove line = LineMove::between(start->from.x, start->from.y, start->to.x, start->to.y);
    line.step();
    if (!on_screen(line.x, line.y)) return;
    world.projectile(shot.weapon, line.x, line.y, 0, 0, true);
    ++live;
    EnemyProjectile& state = world.projectiles.back().legacy_enemy.emplace();
    state.movement = line;
    state.kind = shot.kind;
    state.asset = start->asset;
    state.frames = start->frames;
    state.speed = start->speed;
    state.maximum_speed = start->maximum_speed;
    state.damage = start->damage;
    state.enemy = shot.enemy;
    state.gun = shot.gun;
    // The circling shot starts at a random step of its circle.
    if (shot.kind == 6) state.position = static_cast<std::uint64_t>(world.rng.next() & 15);
}

// Content shots fly straight at the player's centre.
void make_aimed_shot(World& world, const ShotRequest& shot, const content::WeaponDef& weapon) {
    const std::int32_t dx = core::wrapping_sub(core::wrapping_add(world.player.x, 16), shot.x);
    const std::int32_t dy = core::wrapping_sub(core::wrapping_add(world.player.y, 16), shot.y);
    const std::int32_t longest = std::max({wrapping_abs(dx), wrapping_abs(dy), 1});
    world.projectile(shot.weapon, shot.x, shot.y, core::wrapping_div(core::wrapping_mul(dx, weapon.speed), longest),
                     core::wrapping_div(core::wrapping_mul(dy, weapon.speed), longest), true);
}

}  // namespace

void enemy_fires(EnemyTurn& turn) {
    Enemy& enemy = turn.enemy;
    if (!turn.definition.weapon) return;
    if (turn.record == nullptr) {
        // Content enemies fire while alive and on the screen, once every
        // cooldown + 1 ticks.
        const bool visible = core::wrapping_neg(enemy.height) < enemy.y && enemy.y < 200;
        if (enemy.health <= 0 || !visible) return;
        if (enemy.cooldown == 0) {
            request(turn, core::wrapping_add(enemy.x, enemy.width / 2), core::wrapping_add(enemy.y, enemy.height), -1,
                    0);
            enemy.cooldown = turn.definition.cooldown;
        } else {
            --enemy.cooldown;
        }
        return;
    }

    if (enemy.shootagain == burst_running) {
        enemy.shootflag = core::wrapping_sub(enemy.shootflag, 1);
        if (enemy.shootflag >= 0) return;
        enemy.shootflag = turn.value(value::burst_interval);
        // A grabbed enemy keeps its rhythm but its guns stay silent.
        if (!enemy.shoot_disabled) volley(turn);
        enemy.shootcount = core::wrapping_sub(enemy.shootcount, 1);
        if (enemy.shootcount < 1) enemy.shootagain = turn.value(value::burst_gap);
    } else if (enemy.shootagain == 0) {
        enemy.shootagain = burst_running;
        enemy.shootcount = turn.value(value::shots_per_burst);
        enemy.shootflag = turn.value(value::burst_interval);
    } else {
        enemy.shootagain = core::wrapping_sub(enemy.shootagain, 1);
    }
}

namespace phase {

void enemy_shots(World& world, TickContext& tick) {
    if (tick.shot_requests.empty()) return;
    auto live = static_cast<std::size_t>(std::count_if(world.projectiles.begin(), world.projectiles.end(),
                                                       [](const Projectile& p) { return p.legacy_enemy.has_value(); }));
    // A volley's requests come one enemy after another; the enemy list does
    // not change in this phase, so the last shooter found is kept.
    const Enemy* shooter = nullptr;
    for (const ShotRequest& shot : tick.shot_requests) {
        if (shot.kind >= 0 && !on_screen(shot.x, shot.y)) continue;
        world.queue(shot.weapon, fire_payload(shot, world.tick, false), Hook::OnFire);
        // An enemy that died in this tick's enemy phase is gone by now.
        if (shooter == nullptr || shooter->entity != shot.enemy) shooter = world.find_enemy(shot.enemy);
        if (shooter != nullptr) world.queue(shooter->definition, fire_payload(shot, world.tick, true), Hook::OnFire);
        const auto weapon = tick.registry.weapons.find(shot.weapon);
        if (weapon == tick.registry.weapons.end()) throw core::Error("unknown weapon");
        if (weapon->second.behavior == content::WeaponBehavior::Scripted) continue;
        if (shot.kind < 0) {
            make_aimed_shot(world, shot, weapon->second);
        } else {
            make_game_shot(world, shot, live);
        }
    }
}

}  // namespace phase

}  // namespace simulation
