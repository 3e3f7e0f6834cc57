// Headless flight of a busy game level: the whole step (rollback copy, the
// tick's rules, hook dispatch) over a level of the synthetic game data whose
// spawns were multiplied, flown with every forward weapon firing. Reports
// ticks per second; real time is 70/3 ticks per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "assets/catalog.hpp"
#include "content/registry.hpp"
#include "persistence/pilot.hpp"
#include "simulation/world.hpp"
#include "synthetic/game_data_set.hpp"

namespace {

struct Busy {
    content::Registry registry;
    simulation::World world;
};

// Wave 1 of sector 1 with an enemy of the game's libraries arriving every
// `interval` ticks across the screen, and a pilot whose weapons all fire
// forward, shielded well enough to last the flight.
Busy busy_level(std::uint64_t interval) {
    const auto data = synthetic::GameDataSet::complete().write();
    Busy busy{content::Registry::base(data.open()), {}};
    const content::ContentId mission("base:sector_1_wave_1");
    content::MissionDef& level = busy.registry.missions.at(mission);
    std::vector<content::ContentId> enemies;
    for (const auto& [id, enemy] : busy.registry.enemies) enemies.push_back(id);
    level.spawns.clear();
    for (std::uint64_t i = 0; i * interval < 4000; ++i) {
        const auto x = static_cast<std::int32_t>(32 + (i * 37) % 256);
        level.spawns.push_back(content::SpawnDef{interval * i, enemies[i % enemies.size()], x, -40, 3});
    }

    persistence::Pilot pilot = persistence::Pilot::make_default();
    for (const char* item : {"base:plasma_guns", "base:micro_missile", "base:missile_pods", "base:pulse_cannon"}) {
        pilot.inventory[content::ContentId(item)] = 1;
    }
    pilot.inventory[content::ContentId("base:super_shield")] = 100;
    pilot.super_shield_reserves.assign(200, 100);
    busy.world = simulation::World::create(mission, pilot, busy.registry);
    return busy;
}

constexpr std::uint64_t flight_ticks = 4000;

void BM_BusyGameLevel(benchmark::State& state) {
    const Busy busy = busy_level(static_cast<std::uint64_t>(state.range(0)));
    simulation::Input fire;
    fire.fire = true;
    std::size_t most_enemies = 0;
    std::size_t most_projectiles = 0;
    std::uint64_t ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        simulation::World world = busy.world;
        state.ResumeTiming();
        for (std::uint64_t t = 0; t < flight_ticks && world.outcome == simulation::Outcome::Playing; ++t) {
            world.step(fire, busy.registry);
            most_enemies = std::max(most_enemies, world.enemies.size());
            most_projectiles = std::max(most_projectiles, world.projectiles.size());
        }
        ticks += world.tick;
        benchmark::DoNotOptimize(world);
    }
    state.counters["ticks_per_second"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
    state.counters["times_real_time"] =
        benchmark::Counter(static_cast<double>(ticks) * 3.0 / 70.0, benchmark::Counter::kIsRate);
    state.counters["most_enemies"] = static_cast<double>(most_enemies);
    state.counters["most_projectiles"] = static_cast<double>(most_projectiles);
}
// An arrival every 12 ticks keeps up to some 30 enemies on the field; every
// 6 ticks, some 70.
BENCHMARK(BM_BusyGameLevel)->Arg(12)->Arg(6)->Unit(benchmark::kMillisecond);

}  // namespace
