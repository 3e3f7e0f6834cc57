// One tick of the rules: an empty sky, and a crowded one where hundreds of
// game enemies walk their paths and fire bursts while the craft fires back.
#include <benchmark/benchmark.h>

#include "assets/enemy_library.hpp"
#include "content/registry.hpp"
#include "legacy_tables/legacy_tables.hpp"
#include "persistence/pilot.hpp"
#include "simulation/world.hpp"

namespace {

// Pairs the registry with a world built from it, so the timed ticks always advance against the
// same content.
struct Sky {
    content::Registry registry;
    simulation::World world;
};

content::ContentId id(const char* text) { return content::ContentId(text); }

// Builds one mission, every weapon in the legacy rows as both a weapon and a same-id item, a
// bullet and a bursting gunship, then spawns `enemies` gunships and warms the world up.
Sky sky(int enemies) {
    Sky sky;
    content::MissionDef mission;
    mission.id = id("bench:mission_1");
    mission.duration = 100000;
    sky.registry.missions.emplace(mission.id, mission);

    for (const auto& row : legacy_tables::weapon_rows) {
        content::WeaponDef weapon;
        // Each legacy row yields a weapon and an item that share an id, and the item points back
        // at that weapon.
        weapon.id = content::ContentId(std::string(row.id));
        weapon.damage = static_cast<std::int32_t>(row.damage);
        weapon.legacy = row.index;
        sky.registry.weapons.emplace(weapon.id, weapon);
        content::ItemDef item;
        item.id = weapon.id;
        item.weapon = weapon.id;
        item.legacy = row.index;
        sky.registry.items.emplace(item.id, item);
    }
    content::WeaponDef bullet;
    bullet.id = id("bench:bullet");
    bullet.speed = 3;
    bullet.damage = 1;
    sky.registry.weapons.emplace(bullet.id, bullet);

    // A gunship that patrols a loop and fires four guns in bursts.
    assets::LegacyEnemy record;
    namespace value = assets::enemy_value;
    record.values[value::frames] = 4;
    record.values[value::alternate_frames] = 4;
    record.values[value::animation_timer] = 1;
    record.values[value::speed] = 1;
    record.values[value::burst_interval] = 3;
    record.values[value::shots_per_burst] = 3;
    record.values[value::burst_gap] = 20;
    record.values[value::guns] = 4;
    // Gun g gets shot type 2g and x offset 8g, giving shot types 0, 2, 4 and 6 at offsets 0, 8, 16
    // and 24, all 20 below the origin.
    for (std::size_t g = 0; g < 4; ++g) {
        record.guns[assets::enemy_gun::shot_type][g] = static_cast<std::int16_t>(g * 2);
        record.guns[assets::enemy_gun::x_offset][g] = static_cast<std::int16_t>(g * 8);
        record.guns[assets::enemy_gun::y_offset][g] = 20;
    }
    content::EnemyDef gunship;
    gunship.id = id("bench:gunship");
    // A million hit points keeps the gunships in the sky under the craft's fire.
    gunship.health = 1000000;
    gunship.speed = 2;
    gunship.repeat = true;
    // The path offsets form a closed loop, and `repeat` restarts it, so the gunships never leave
    // their patrol.
    gunship.path = {{0, 0}, {80, 20}, {40, 60}, {-40, 30}};
    gunship.weapon = bullet.id;
    content::Art art;
    art.asset = 1;
    art.logical_width = 32;
    art.logical_height = 32;
    gunship.art = art;
    gunship.legacy = record;
    sky.registry.enemies.emplace(gunship.id, gunship);
    // Owners are assigned only after every definition is added, so these loops cover each mission,
    // weapon and item; the gunship is added separately.
    for (auto& [key, _] : sky.registry.missions) sky.registry.owners.emplace(key, "bench");
    for (auto& [key, _] : sky.registry.weapons) sky.registry.owners.emplace(key, "base");
    for (auto& [key, _] : sky.registry.items) sky.registry.owners.emplace(key, "base");
    sky.registry.owners.emplace(gunship.id, "bench");

    persistence::Pilot pilot = persistence::Pilot::make_default();
    pilot.inventory[id("base:plasma_guns")] = 1;
    pilot.inventory[id("base:mini_gun")] = 1;
    sky.world = simulation::World::create(mission.id, pilot, sky.registry);
    for (int i = 0; i < enemies; ++i) {
        // Positions spread across the field: for i = 1 the gunship lands at (47, 23), and for i =
        // 10 at (120, 20).
        sky.world.spawn(gunship.id, 10 + (i * 37) % 260, 10 + (i * 13) % 120, sky.registry);
    }
    // Warm up until the bursts fill the sky with shots.
    simulation::Input fire;
    fire.fire = true;
    // Sixty warm-up ticks with fire held let the bursts fill the sky; the hook events are cleared
    // each tick so they do not pile up in the copied world.
    for (int t = 0; t < 60; ++t) {
        sky.world.advance(fire, sky.registry);
        sky.world.hook_events.clear();
    }
    return sky;
}

// Each iteration copies the warmed world with timing paused, so every timed tick starts from the
// same state and only `advance` is measured.
void advance_from(benchmark::State& state, const Sky& start) {
    simulation::Input input;
    input.fire = true;
    input.horizontal = 1;
    for (auto _ : state) {
        state.PauseTiming();
        simulation::World world = start.world;
        state.ResumeTiming();
        world.advance(input, start.registry);
        benchmark::DoNotOptimize(world);
    }
    // The counters report the starting world's sizes, not those after the timed tick.
    state.counters["enemies"] = static_cast<double>(start.world.enemies.size());
    state.counters["projectiles"] = static_cast<double>(start.world.projectiles.size());
}

void BM_AdvanceEmptySky(benchmark::State& state) { advance_from(state, sky(0)); }
BENCHMARK(BM_AdvanceEmptySky);

void BM_AdvanceCrowdedSky(benchmark::State& state) { advance_from(state, sky(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_AdvanceCrowdedSky)->Arg(50)->Arg(300);

}  // namespace
