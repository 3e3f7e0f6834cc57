#include "simulation/player_shots.hpp"

#include <algorithm>
#include <unordered_set>

#include "assets/catalog_names.hpp"
#include "core/error.hpp"
#include "legacy_tables/legacy_tables.hpp"
#include "simulation/effects.hpp"
#include "simulation/terrain.hpp"

// The shots of the game's weapons: each flies by its weapon's row (straight
// up, along its line, as a beam on the craft, or as the turret's tracer),
// hits the enemies of its target class and the terrain, and ends, or for the
// dumb missile turns once toward the top of the screen. The mega bomb's shot
// ends in a blast over the whole field.
namespace simulation {

namespace {

using core::wrapping_add;
using core::wrapping_sub;

enum Mode : std::uint32_t { flying = 0, instant = 1, beam = 2 };

// Flags of a weapon row.
enum Flag : std::size_t {
    follows_line = 1,  // along its line rather than straight up
    confined = 2,      // moves, and ends or turns off the screen
    with_craft_x = 3,
    with_craft_y = 4,
    no_hit_tests = 5,  // ends when its line is done
};

constexpr std::uint32_t turret_index = 5;
constexpr std::uint32_t mega_bomb_index = 11;
// Missile pods, air and ground missiles smoke.
constexpr std::uint32_t first_smoking = 6;
constexpr std::uint32_t last_smoking = 8;

// A game shot tests at most this many enemies on the screen.
constexpr std::size_t enemies_examined = 30;
constexpr std::int32_t blast_terrain_damage = 20;
constexpr std::int32_t ground_bomb_damage = 5;
constexpr std::int32_t energy_grab_damage = 1;
// The game enemy's record value that lets the energy grab drain it.
constexpr std::size_t energy_grab_susceptible = 5;

// Visual effects.
constexpr std::uint8_t tile_spark_odd = 4;
constexpr std::uint8_t tile_spark_even = 3;
constexpr std::uint8_t bomb_crater = 2;
constexpr std::uint8_t smoke = 7;
constexpr std::uint8_t hit_odd = 9;
constexpr std::uint8_t hit_even = 10;
constexpr std::uint8_t energy_drain = 11;
constexpr std::uint8_t blast_flash = 14;

// What a target class hits and how hard.
struct TargetClass {
    bool air = true;
    bool ground = true;
    bool doubled_at_easiest = false;  // twice the damage at difficulty 0
    enum class Hit : std::uint8_t { Drawn, Fixed } effect = Hit::Drawn;  // 9 or 10 by a draw, or `kind`
    std::uint8_t kind = 0;
};

TargetClass target_class(std::uint32_t code) {
    switch (code) {
        case 1: return {true, false, true, TargetClass::Hit::Drawn, 0};
        case 2: return {false, true, true, TargetClass::Hit::Fixed, hit_even};
        case 4: return {false, true, false, TargetClass::Hit::Fixed, bomb_crater};
        case 5: return {true, false, false, TargetClass::Hit::Fixed, hit_odd};
        default: return {};
    }
}

const legacy_tables::LegacyWeapon* row_of(const content::WeaponDef& weapon) {
    if (!weapon.legacy) return nullptr;
    const auto& rows = legacy_tables::weapon_rows;
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&weapon](const legacy_tables::LegacyWeapon& r) { return r.index == *weapon.legacy; });
    return row == rows.end() ? nullptr : &*row;
}

bool off_screen(const Enemy& e) {
    return wrapping_add(e.y, e.height) <= 0 || e.y >= 200 || wrapping_add(e.x, e.width) <= 0 || e.x >= 320;
}

// Strictly inside the box, one pixel short of its right and bottom edges.
bool inside(const Enemy& e, std::int32_t x, std::int32_t y) {
    return x > e.x && x < wrapping_sub(wrapping_add(e.x, e.width), 1) && y > e.y &&
           y < wrapping_sub(wrapping_add(e.y, e.height), 1);
}

enum class Next : std::uint8_t { Move, Reaim, End };

// One game shot's turn.
struct GameShot {
    World& world;
    TickContext& tick;
    GroundFlags& ground;
    std::unordered_set<EntityId>& removals;
    Projectile& shot;
    LegacyProjectile& state;
    const content::WeaponDef& weapon;
    const legacy_tables::LegacyWeapon& row;

    bool flag(Flag f) const { return row.flags[f]; }
    LineMove& line() { return state.movement; }
    Next finish_line() const { return state.movement.done ? (state.delay ? Next::Reaim : Next::End) : Next::Move; }

    void run();
    void hit_beam();
    Next checks();
    bool hit_enemies();
    void hit(Enemy& enemy, const TargetClass& target);
    void energy_grab(Enemy& enemy);
    void move();
    void reaim();
    void end();
    void blast();
};

void GameShot::run() {
    shot.px = shot.x;
    shot.py = shot.y;
    ++shot.age;
    const std::uint32_t mode = row.draw_style;
    // The turret's tracer shows for one tick.
    if (shot.age >= 2 && mode == instant) {
        removals.insert(shot.entity);
        return;
    }
    const std::int32_t half_width = weapon.art ? static_cast<std::int32_t>(weapon.art->logical_width / 2) : 0;
    const std::int32_t half_height = weapon.art ? static_cast<std::int32_t>(weapon.art->logical_height / 2) : 0;
    // The tests of this tick use the point before this tick's move.
    shot.x = wrapping_sub(line().x, mode == instant ? 0 : half_width);
    shot.y = wrapping_sub(line().y, mode == flying && flag(confined) ? half_height : 0);
    if (row.index >= first_smoking && row.index <= last_smoking) {
        world.add_visual_effect(VisualEffect::at(
            {wrapping_add(shot.x, half_width), wrapping_add(shot.y, 2 * half_height)}, smoke));
    }
    if (mode == beam) hit_beam();
    const Player& player = world.player;
    if (flag(with_craft_x)) shot.x = wrapping_add(shot.x, wrapping_add(wrapping_sub(player.x, state.start.x), 16));
    if (flag(with_craft_y)) shot.y = wrapping_add(shot.y, wrapping_add(wrapping_sub(player.y, state.start.y), 16));

    const std::uint32_t frame = state.frame;
    std::uint32_t new_frame = frame;
    Next next = Next::End;
    if (flag(confined) && (shot.y < -16 || shot.y > 200 || shot.x < 0 || shot.x > 320)) {
        next = state.delay ? Next::Reaim : Next::End;
    } else if (state.delay) {
        // The first flight keeps its launch speed and does not animate.
        next = state.hit ? Next::Reaim : checks();
    } else {
        if (state.speed < static_cast<std::int32_t>(row.column_7)) state.speed = wrapping_add(state.speed, 1);
        new_frame = frame + 1;
        bool over = false;
        if (new_frame >= row.frames) {
            if (flag(confined)) {
                new_frame = row.column_8;
            } else {
                over = true;
            }
        }
        next = over || state.hit ? Next::End : checks();
    }
    switch (next) {
        case Next::Move: move(); break;
        case Next::Reaim: reaim(); break;
        case Next::End: end(); break;
    }
    state.art_frame = frame;
    state.frame = new_frame;
}

// A laser strikes the first enemy in its column and ends there; an enemy
// left at exactly -1 health lets it pass on to the next.
void GameShot::hit_beam() {
    const std::int32_t reach = wrapping_add(world.player.y, 16);
    for (Enemy& e : world.enemies) {
        if (!(shot.x > e.x && shot.x < wrapping_sub(wrapping_add(e.x, e.width), 1) && e.y >= -29 && e.y < reach)) {
            continue;
        }
        e.health = wrapping_sub(e.health, weapon.damage);
        if (e.health == -1) continue;
        line().ty = wrapping_add(e.y, e.height / 2);
        return;
    }
}

Next GameShot::checks() {
    if (flag(no_hit_tests)) {
        state.hit = false;
        return finish_line();
    }
    const std::uint32_t code = row.target_code;
    const content::MissionDef& mission = tick.mission;
    if (code == 4) {
        // The bomb craters the tile under it and its neighbours, and half as
        // hard the row above.
        if (const auto cell = world.legacy_tile_hit(shot.x, shot.y, mission)) {
            world.damage_terrain(*cell, weapon.damage, mission);
            world.terrain_damage_neighbors(*cell, weapon.damage, mission);
            line().done = true;
            const std::uint64_t columns = TerrainGrid(mission).columns_u();
            // Deliberate: the second row's first cell has a row above but is
            // left out.
            if (*cell > columns) world.terrain_damage_neighbors(*cell - columns, weapon.damage >> 1, mission);
        }
    }
    if (hit_enemies()) {
        state.hit = true;
        return finish_line();
    }
    if (code == 0 || code == 2) {
        if (const auto cell = world.legacy_tile_hit(shot.x, shot.y, mission)) {
            world.damage_terrain(*cell, weapon.damage, mission);
            const bool odd = world.rng.next() % 2 == 1;
            world.add_visual_effect(VisualEffect::at({shot.x, shot.y}, odd ? tile_spark_odd : tile_spark_even));
            state.hit = false;
            return state.delay ? Next::Reaim : Next::End;
        }
    }
    state.hit = false;
    return finish_line();
}

bool GameShot::hit_enemies() {
    const TargetClass target = target_class(row.target_code);
    std::size_t examined = 0;
    for (std::size_t i = 0; i < world.enemies.size(); ++i) {
        Enemy& e = world.enemies[i];
        if (off_screen(e)) continue;
        if (examined == enemies_examined) break;
        ++examined;
        if (!inside(e, shot.x, shot.y) || !(ground[i] ? target.ground : target.air)) continue;
        hit(e, target);
        return true;
    }
    return false;
}

void GameShot::hit(Enemy& enemy, const TargetClass& target) {
    const std::uint32_t code = row.target_code;
    const std::int32_t damage = code == 4 ? ground_bomb_damage : code == 5 ? energy_grab_damage : weapon.damage;
    enemy.health = wrapping_sub(enemy.health, damage);
    if (target.doubled_at_easiest && world.difficulty == 0) enemy.health = wrapping_sub(enemy.health, damage);
    std::uint8_t kind = target.kind;
    // The draw is taken even when the cap refuses the effect.
    if (target.effect == TargetClass::Hit::Drawn) kind = world.rng.next() % 2 == 1 ? hit_odd : hit_even;
    world.add_visual_effect(VisualEffect::at({shot.x, shot.y}, kind));
    if (code == 5) energy_grab(enemy);
    on_hit_events(world.hook_events, enemy, shot, damage);
}

// The energy grab drains a game enemy's resistance, then its guns for good.
void GameShot::energy_grab(Enemy& enemy) {
    world.add_visual_effect(VisualEffect::at({enemy.width / 2, enemy.height / 2}, energy_drain, enemy.entity));
    const assets::LegacyEnemy* record = game_record(enemy_definition(tick.registry, enemy));
    if (record == nullptr || record->values[energy_grab_susceptible] == 0) return;
    if (enemy.energy_resistance > 0) {
        enemy.energy_resistance = wrapping_sub(enemy.energy_resistance, weapon.damage);
        return;
    }
    enemy.shoot_on = false;
    enemy.shoot_disabled = true;
    enemy.shootagain = -1;
    world.play_sound(assets::names::sound_energy_grab);
    position_sound(world.sound_events, wrapping_add(enemy.x, enemy.width / 2), wrapping_add(enemy.y, enemy.height / 2),
                   wrapping_add(world.player.x, 16), wrapping_add(world.player.y, 16));
}

void GameShot::move() {
    if (!flag(confined)) return;
    LineMove& l = line();
    const std::int32_t speed = state.speed;
    if (!flag(follows_line)) {
        l.y = wrapping_sub(l.y, speed);
        if (l.y < 0) {
            state.hit = true;
            l.done = true;
        }
        return;
    }
    // Past its target when the speed exceeds what is left; moving never
    // clears `done`.
    if (speed > 0) run_line(l, speed);
    if (l.remaining <= 0) l.done = true;
}

// Turns the shot toward a random point at the top of the screen.
void GameShot::reaim() {
    LineMove& l = line();
    world.add_visual_effect(VisualEffect::at({l.x, l.y}, smoke));
    const std::int32_t r = world.rng.next();
    l = LineMove::between(l.x, l.y, wrapping_sub(wrapping_add(l.x, r % 32), 16), 0);
    state.delay = false;
    move();
}

void GameShot::end() {
    if (row.index == turret_index) {
        // The tracer goes through the age rule next tick.
        line().done = true;
        return;
    }
    if (row.index == mega_bomb_index) blast();
    removals.insert(shot.entity);
}

// The mega bomb: every enemy anywhere is hurt, the visible terrain is hit
// and every hostile shot is swept away.
void GameShot::blast() {
    world.add_visual_effect(VisualEffect::at({0, 0}, blast_flash, player_entity));
    for (Enemy& enemy : world.enemies) enemy.health = wrapping_sub(enemy.health, weapon.damage);
    const content::MissionDef& mission = tick.mission;
    const TerrainGrid grid(mission);
    const VisibleWindow window(grid, world.scroll);
    for (std::size_t cell = window.begin; cell < window.end; ++cell) {
        if (mission.tiles[mission.layout[cell]].destroyed && !world.terrain_dead[cell]) {
            world.damage_terrain(cell, blast_terrain_damage, mission);
        }
    }
    for (const Projectile& p : world.projectiles) {
        if (p.hostile) removals.insert(p.entity);
    }
}

}  // namespace

bool GroundFlags::operator[](std::size_t enemy) {
    if (!known_) {
        flags_.reserve(world_.enemies.size());
        for (const Enemy& e : world_.enemies) flags_.push_back(enemy_definition(registry_, e).ground);
        known_ = true;
    }
    return flags_[enemy];
}

void on_hit_events(std::vector<HookEvent>& events, const Enemy& enemy, const Projectile& shot, std::int32_t damage) {
    events.push_back(HookEvent{enemy.definition,
                               Payload{
                                   {"entity", enemy.entity},
                                   {"projectile", shot.entity},
                                   {"weapon", shot.weapon.str()},
                                   {"damage", std::int64_t{damage}},
                                   {"x", std::int64_t{shot.x}},
                                   {"y", std::int64_t{shot.y}},
                                   {"health", std::int64_t{enemy.health}},
                               },
                               Hook::OnHit});
    events.push_back(HookEvent{shot.weapon,
                               Payload{
                                   {"entity", enemy.entity},
                                   {"projectile", shot.entity},
                                   {"damage", std::int64_t{damage}},
                                   {"x", std::int64_t{shot.x}},
                                   {"y", std::int64_t{shot.y}},
                               },
                               Hook::OnHit});
}

namespace phase {

void game_shots(World& world, TickContext& tick) {
    GroundFlags ground(world, tick.registry);
    std::unordered_set<EntityId> removals;
    // The phase adds no projectile, so the list stands while it is walked.
    for (Projectile& shot : world.projectiles) {
        if (!shot.legacy || shot.hostile) continue;
        const auto found = tick.registry.weapons.find(shot.weapon);
        if (found == tick.registry.weapons.end()) throw core::Error("unknown weapon");
        const legacy_tables::LegacyWeapon* row = row_of(found->second);
        if (row == nullptr) continue;
        GameShot{world, tick, ground, removals, shot, *shot.legacy, found->second, *row}.run();
    }
    if (!removals.empty()) {
        std::erase_if(world.projectiles, [&removals](const Projectile& p) { return removals.contains(p.entity); });
    }
}

}  // namespace phase

}  // namespace simulation
