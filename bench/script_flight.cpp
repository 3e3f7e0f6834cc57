// A mission where every enemy runs an "on_tick" script of moderate size:
// ticks per second and script operations per second.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "content/registry.hpp"
#include "core/error.hpp"
#include "modding/script_runtime.hpp"
#include "persistence/pilot.hpp"
#include "simulation/world.hpp"

namespace {

using content::ContentId;

// Some bookkeeping in the state, a scan of the random values and, now and
// then, a command.
constexpr const char* enemy_script = R"(
fn on_tick(event, state, random) {
    let turns = (state.turns ?? 0) + 1;
    let best = 0;
    for r in random { if r > best { best = r; } }
    let commands = [];
    if turns % 16 == 0 {
        commands.push(#{ op: "velocity", entity: event.entity, vx: (best % 3) - 1, vy: 0 });
    }
    let hp = event.actor?.health ?? 0;
    #{ commands: commands, state: #{ turns: turns, best: best, hp: hp } }
}
)";

content::Registry flight_registry() {
    content::Registry registry;
    content::MissionDef mission;
    mission.id = ContentId("bench:mission_1");
    mission.name = "Bench";
    mission.duration = 1000000;
    registry.missions.emplace(mission.id, mission);
    registry.owners.emplace(mission.id, "bench");

    content::EnemyDef enemy;
    enemy.id = ContentId("bench:drone");
    enemy.name = "Drone";
    enemy.health = 1000;
    enemy.speed = 1;
    enemy.path = {{0, 1}, {0, -1}};
    enemy.repeat = true;
    enemy.script = "drone.rhai";
    registry.enemies.emplace(enemy.id, enemy);
    registry.owners.emplace(enemy.id, "bench");

    content::ItemDef energy;
    energy.id = ContentId("base:energy");
    energy.name = "Energy";
    energy.legacy = 16;
    energy.max_count = 100;
    registry.items.emplace(energy.id, energy);
    registry.owners.emplace(energy.id, "base");
    return registry;
}

void ScriptedEnemies(benchmark::State& state) {
    const auto enemies = static_cast<std::int32_t>(state.range(0));
    const content::Registry registry = flight_registry();
    persistence::Pilot pilot;
    pilot.inventory.emplace(ContentId("base:energy"), 100);
    simulation::World start = simulation::World::create(ContentId("bench:mission_1"), pilot, registry);
    for (std::int32_t i = 0; i < enemies; ++i) start.spawn(ContentId("bench:drone"), (i * 37) % 288, 20 + (i * 13) % 120, registry);

    modding::ScriptRuntime runtime;
    runtime.add("bench", "drone.rhai", enemy_script);
    simulation::World world = start;
    std::int64_t ticks = 0;
    std::int64_t operations = 0;
    for (auto _ : state) {
        if (world.enemies.size() < static_cast<std::size_t>(enemies) || world.outcome != simulation::Outcome::Playing) {
            state.PauseTiming();
            world = start;
            state.ResumeTiming();
        }
        world.step({}, registry, runtime);
        operations += modding::tick_budget - runtime.budget();
        ++ticks;
    }
    state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
    state.counters["script_ops_per_s"] = benchmark::Counter(static_cast<double>(operations), benchmark::Counter::kIsRate);
    state.counters["ops_per_tick"] = static_cast<double>(operations) / static_cast<double>(std::max<std::int64_t>(ticks, 1));
}
BENCHMARK(ScriptedEnemies)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// The worst a script can ask of a tick: every spawn spawns again, until the
// tick runs into the enemy limit or the event limit and is rolled back.
constexpr const char* runaway_script = R"(
fn on_spawn(event, state, random) {
    #{ commands: [#{ op: "spawn", enemy: "bench:drone", x: random[0] % 288, y: random[1] % 150 },
                  #{ op: "move", entity: event.entity, x: random[2] % 288, y: 10 }] }
}
)";

// The mission with one drone, its spawn event queued.
simulation::World one_drone(const content::Registry& registry) {
    persistence::Pilot pilot;
    pilot.inventory.emplace(ContentId("base:energy"), 100);
    simulation::World world = simulation::World::create(ContentId("bench:mission_1"), pilot, registry);
    world.spawn(ContentId("bench:drone"), 10, 10, registry);
    return world;
}

void RunawaySpawns(benchmark::State& state) {
    const content::Registry registry = flight_registry();
    simulation::World world = one_drone(registry);
    modding::ScriptRuntime runtime;
    runtime.add("bench", "drone.rhai", runaway_script);
    std::string error;
    for (auto _ : state) {
        try {
            world.step({}, registry, runtime);
        } catch (const core::Error& failure) {
            error = failure.what();
        }
    }
    state.SetLabel(error);
}
BENCHMARK(RunawaySpawns)->Unit(benchmark::kMillisecond);

// One tick of a cascade of on_spawn calls from one drone: each call adds
// `step` (a list `commands` of the script's own) and spawns once more until
// there are `spawns` enemies, keeping the count and `kept` in its state.
void run_cascade(benchmark::State& state, std::string_view step, std::string_view kept) {
    const auto spawns = state.range(0);
    const content::Registry registry = flight_registry();
    const simulation::World start = one_drone(registry);
    modding::ScriptRuntime runtime;
    runtime.add("bench", "drone.rhai", fmt::format(R"(
fn on_spawn(event, state, random) {{
    let n = (state.n ?? 0) + 1;
    {}
    if n < {} {{ commands.push(#{{ op: "spawn", enemy: "bench:drone", x: random[0] % 288, y: 20 }}); }}
    #{{ commands: commands, state: #{{ n: n{} }} }}
}}
)", step, spawns, kept));
    const modding::ScriptCheckpoint fresh = runtime.checkpoints();
    for (auto _ : state) {
        state.PauseTiming();
        simulation::World world = start;
        runtime.restore(fresh);
        state.ResumeTiming();
        world.step({}, registry, runtime);
        if (world.enemies.size() != static_cast<std::size_t>(spawns)) state.SkipWithError("the cascade fell short");
    }
    state.counters["spawns"] = static_cast<double>(spawns);
}

// A cascade that stays within the limits: each spawn also steers the enemy
// that spawned, so every event sees one more enemy and one changed record.
// The tick's cost grows with the count, not with its square.
void SpawnCascade(benchmark::State& state) {
    run_cascade(state, R"(let commands = [#{ op: "velocity", entity: event.entity, vx: 1, vy: 0 }];)", "");
}
BENCHMARK(SpawnCascade)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// A cascade whose script keeps each whole event as its state: every call
// receives and returns a state that grows with the enemy count, close to the
// state limit at the top count.
void KeptEventCascade(benchmark::State& state) { run_cascade(state, "let commands = [];", ", last: event"); }
BENCHMARK(KeptEventCascade)->Arg(25)->Arg(50)->Arg(90)->Unit(benchmark::kMillisecond);

}  // namespace
