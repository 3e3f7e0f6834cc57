// Costs the tick pays per world: the rollback copy, the state digest, the
// replay trace object and the hook context's enemy list.
#include <benchmark/benchmark.h>

#include "content/registry.hpp"
#include "persistence/pilot.hpp"
#include "simulation/state_json.hpp"
#include "simulation/world.hpp"

namespace {

// Holds the registry and the busy world built from it, so each benchmark measures the same world.
struct Busy {
    content::Registry registry;
    simulation::World world;
};

// A level of 10 x 200 cells with 300 enemies, 1000 shots and a full effect cap.
Busy busy_world() {
    Busy busy;
    content::MissionDef mission;
    mission.id = content::ContentId("bench:mission_2");
    content::TileDef tile;
    tile.health = 20;
    mission.tiles = {tile};
    mission.columns = 10;
    // 2000 cells at 10 columns make the 200 rows.
    mission.layout.assign(2000, 0);
    busy.registry.missions.emplace(mission.id, mission);
    content::EnemyDef enemy;
    enemy.id = content::ContentId("bench:enemy_0_12");
    enemy.path = {{0, 100}, {50, 50}};
    busy.registry.enemies.emplace(enemy.id, enemy);
    content::WeaponDef weapon;
    weapon.id = content::ContentId("bench:projectile_gun");
    busy.registry.weapons.emplace(weapon.id, weapon);

    busy.world = simulation::World::create(mission.id, persistence::Pilot::make_default(), busy.registry);
    // Enemy i starts at (i, −i), so the 300 start at distinct positions.
    for (int i = 0; i < 300; ++i) busy.world.spawn(enemy.id, i, -i, busy.registry);
    // The last argument is true for every third shot (i = 0, 3, 6, …).
    for (int i = 0; i < 1000; ++i) busy.world.projectile(weapon.id, i, i, 0, -8, i % 3 == 0);
    for (int i = 0; i < 100; ++i) {
        busy.world.effects.push_back(simulation::Effect::at(i, i, simulation::EffectKind::SmallAir, false));
    }
    // The spawns above leave hook events queued; clearing them keeps them out of every copy,
    // digest and value form measured below.
    busy.world.hook_events.clear();
    return busy;
}

void BM_WorldCopy(benchmark::State& state) {
    const Busy busy = busy_world();
    for (auto _ : state) {
        // A full copy each iteration, the same copy the step takes for rollback.
        simulation::World copy = busy.world;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_WorldCopy);

void BM_WorldDigest(benchmark::State& state) {
    const Busy busy = busy_world();
    // The digest is taken of the same unchanging world every iteration.
    for (auto _ : state) benchmark::DoNotOptimize(busy.world.digest());
}
BENCHMARK(BM_WorldDigest);

void BM_ReferenceState(benchmark::State& state) {
    const Busy busy = busy_world();
    for (auto _ : state) benchmark::DoNotOptimize(busy.world.reference_state(busy.registry));
}
BENCHMARK(BM_ReferenceState);

void BM_EnemyValueForms(benchmark::State& state) {
    const Busy busy = busy_world();
    // Builds the script-facing value form of all 300 enemies each iteration.
    for (auto _ : state) benchmark::DoNotOptimize(simulation::to_value(busy.world.enemies));
}
BENCHMARK(BM_EnemyValueForms);

}  // namespace
