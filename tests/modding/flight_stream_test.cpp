#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "../simulation/tick_fixture.hpp"
#include "core/error.hpp"
#include "core/json_value.hpp"
#include "core/json_writer.hpp"
#include "core/read_file.hpp"
#include "core/sha256.hpp"
#include "modding/script_runtime.hpp"

namespace modding {
namespace {

using simulation::World;
using tick_test::id;

// A busy scripted mission whose every tick is pinned: the state digest, the
// operations the scripts spent, and the scripts' states and generators. The
// scripts fold what their events show (every enemy, shot and pickup, the
// player and the objectives) into their states and into objectives, so an
// event that differs in any value shows in the stream too.

// Folds any value into a number below 1000000007: every integer, flag, text
// length and the shape of lists and maps.
constexpr const char* fold_script = R"rhai(
fn fold(h, v) {
    switch type_of(v) {
        "i64" => (h * 31 + v) % 1000000007,
        "bool" => (h * 31 + if v { 1 } else { 2 }) % 1000000007,
        "string" => (h * 31 + v.len()) % 1000000007,
        "()" => (h * 31 + 3) % 1000000007,
        "array" => { for x in v { h = fold(h, x); } (h * 31 + 5) % 1000000007 }
        "map" => { for x in v.values() { h = fold(h, x); } (h * 31 + v.len()) % 1000000007 }
        _ => (h * 31 + 11) % 1000000007
    }
}
)rhai";

// The mission starts a squadron and sends reinforcements; it folds its whole
// event every third tick, the enemies on the others.
constexpr const char* mission_script = R"rhai(
fn on_mission_start(event, state, random) {
    let commands = [];
    for i in 0..6 {
        commands.push(#{ op: "spawn", enemy: if i % 3 == 0 { "test:tank" } else { "test:drone" },
                         x: 20 + i * 40 + random[i] % 9, y: 10 + (i % 3) * 12 });
    }
    #{ commands: commands, state: #{ waves: 0, seen: fold(0, event) } }
}
fn on_tick(event, state, random) {
    let commands = [];
    if event.tick % 9 == 0 && event.entities.len() < 16 {
        commands.push(#{ op: "spawn", enemy: if random[0] % 3 == 0 { "test:tank" } else { "test:drone" },
                         x: random[1] % 260, y: 5 + random[2] % 40 });
        state.waves += 1;
    }
    if event.tick % 25 == 0 { commands.push(["objective", "test:projectiles", event.projectiles.len()]); }
    state.seen = fold(state.seen, if event.tick % 3 == 0 { event } else { event.entities });
    commands.push(["objective", "test:mission_seen", state.seen % 100000]);
    #{ commands: commands, state: state }
}
fn on_death(event, state, random) { #{ commands: [["credits", 3]], state: state } }
)rhai";

// Drones steer, jump, hit their neighbours, draw arcs and make sounds; each
// folds itself, one other enemy and the player into its state.
constexpr const char* drone_script = R"rhai(
fn on_spawn(event, state, random) {
    #{ commands: if event.actor == () { [] } else { [["velocity", event.entity, random[0] % 3 - 1, 0]] },
       state: #{ turns: state.turns ?? 0, spawned: (state.spawned ?? 0) + 1, folds: state.folds ?? 0 } }
}
fn on_tick(event, state, random) {
    let turns = state.turns + 1;
    let commands = [];
    let me = event.actor;
    // Despawned earlier in this wave.
    if me == () { return #{ state: #{ turns: turns, spawned: state.spawned, folds: state.folds } }; }
    if turns % 7 == 0 { commands.push(["velocity", event.entity, random[3] % 5 - 2, random[4] % 3 - 1]); }
    if turns % 23 == 0 { commands.push(#{ op: "move", entity: event.entity, x: random[5] % 250, y: me.y % 60 + 10 }); }
    if turns % 11 == 0 {
        for other in event.entities {
            if other.entity != event.entity && !other.ground {
                commands.push(["damage", other.entity, 1]);
                break;
            }
        }
    }
    if turns % 13 == 0 {
        commands.push(#{ op: "arc", x: me.x, y: me.y, to_x: event.player_x, to_y: event.player_y, ticks: 3,
                         anchor: event.entity, to_anchor: 0 });
    }
    if turns % 17 == 0 { commands.push(["sound", 100 + turns % 5]); }
    if turns % 19 == 0 { commands.push(#{ op: "effect", x: me.x, y: me.y, kind: "sparkle" }); }
    let folds = fold(fold(state.folds, me), event.entities[turns % event.entities.len()]);
    folds = fold(folds, [event.x, event.y, event.health, event.tick, event.player_x, event.player_y, event.difficulty]);
    if turns % 3 == 0 { folds = fold(folds, event.player); }
    if turns % 5 == 0 { commands.push(["objective", "test:drone_seen", folds % 100000]); }
    #{ commands: commands, state: #{ turns: turns, spawned: state.spawned, folds: folds } }
}
fn on_hit(event, state, random) {
    state.hits = (state.hits ?? 0) + event.damage;
    #{ commands: [["objective", "test:last_hit", event.actor?.health ?? -1]], state: state }
}
fn on_death(event, state, random) {
    #{ commands: [#{ op: "spawn", enemy: "test:drone", x: (event.x + 50) % 280, y: 0 }], state: state }
}
)rhai";

// Tanks sit on the ground, shoot at the player now and then, take hits and
// despawn the highest drone; each folds where every enemy, shot and pickup
// stands and the objectives.
constexpr const char* tank_script = R"rhai(
fn on_tick(event, state, random) {
    let seen = state.seen ?? 0;
    for e in event.entities { seen = fold(seen, [e.entity, e.x, e.y, e.health, e.frame, e.movement.x, e.ground]); }
    for p in event.projectiles { seen = fold(seen, [p.entity, p.x, p.y, p.hostile]); }
    for p in event.pickups { seen = fold(seen, [p.entity, p.item, p.x, p.y]); }
    seen = fold(seen, event.objectives);
    let commands = [["objective", "test:tank_seen", seen % 100000]];
    if event.tick % 31 == 0 {
        commands.push(#{ op: "projectile", weapon: "test:enemy_gun", x: event.x, y: event.y, vx: 0, vy: 3, hostile: true });
    }
    if event.tick % 47 == 0 {
        let top = ();
        for other in event.entities { if !other.ground && (top == () || other.y < top.y) { top = other; } }
        if top != () { commands.push(#{ op: "despawn", entity: top.entity }); }
    }
    if event.tick % 29 == 0 { commands.push(["damage", event.entity, 2]); }
    if event.objectives["test:refuse"] == 1 { commands.push(["move", event.entity, 40000, 0]); }
    #{ commands: commands, state: #{ seen: seen } }
}
fn on_hit(event, state, random) { #{ commands: [["objective", "test:tank_hit", event.health]], state: state } }
)rhai";

content::Registry stream_registry() {
    content::Registry registry = tick_test::registry();
    registry.missions.at(tick_test::content_mission).script = "mission.rhai";
    content::EnemyDef& drone = registry.enemies.at(id("test:drone"));
    drone.script = "drone.rhai";
    drone.health = 6;
    drone.path = {{0, 3}, {2, 1}, {-2, 1}};
    drone.repeat = true;
    drone.drop = id("test:medkit");
    content::EnemyDef& tank = registry.enemies.at(id("test:tank"));
    tank.script = "tank.rhai";
    tank.health = 40;
    return registry;
}

persistence::Pilot stream_pilot() {
    persistence::Pilot pilot = tick_test::pilot();
    pilot.inventory.emplace(id("test:blaster"), 1);
    return pilot;
}

// The scripts' states and generators as one short fingerprint.
std::string script_fingerprint(const ScriptRuntime& runtime) {
    std::string text;
    core::json::Writer writer(text);
    writer.begin_array();
    writer.begin_object();
    for (const auto& [key, state] : runtime.states()) {
        writer.key(key);
        writer.value(state);
    }
    writer.end_object();
    writer.begin_object();
    for (const auto& [key, generator] : runtime.generators()) {
        writer.key(key);
        writer.integer(generator.seed);
    }
    writer.end_object();
    writer.end_array();
    return core::sha256_hex(text).substr(0, 16);
}

// The stream: one line per tick. The craft fires every fifth tick and sweeps
// left and right; for three ticks a tank answers with a refused command,
// which rolls the tick back and shows as the error in place of the tick's line.
std::vector<std::string> fly_stream() {
    const content::Registry registry = stream_registry();
    World world = World::create(tick_test::content_mission, stream_pilot(), registry);
    ScriptRuntime runtime;
    runtime.add("test", "mission.rhai", std::string(fold_script) + mission_script);
    runtime.add("test", "drone.rhai", std::string(fold_script) + drone_script);
    runtime.add("test", "tank.rhai", std::string(fold_script) + tank_script);

    std::vector<std::string> lines;
    for (int n = 0; n < 160; ++n) {
        simulation::Input input;
        input.fire = n % 5 == 0;
        input.horizontal = (n / 40) % 2 == 0 ? 1 : -1;
        if (n == 100) world.objectives["test:refuse"] = 1;
        if (n == 103) world.objectives.erase("test:refuse");
        try {
            world.step(input, registry, runtime);
        } catch (const core::Error& error) {
            lines.push_back(fmt::format("step={} ops={} error={}", n, tick_budget - runtime.budget(), error.what()));
            continue;
        }
        lines.push_back(fmt::format("tick={} ops={} enemies={} projectiles={} pickups={} digest={} scripts={}",
                                    world.tick, tick_budget - runtime.budget(), world.enemies.size(),
                                    world.projectiles.size(), world.pickups.size(), world.digest(),
                                    script_fingerprint(runtime)));
    }
    return lines;
}

std::vector<std::string> golden_lines() {
    const std::string text =
        core::read_text_file(std::filesystem::path(MV_SOURCE_DIR) / "tests/modding/golden/scripted-flight.txt");
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A change of the rules, the scripts' commands, the events or the operation
// counts changes the stream; check the new flight before pinning it again.
TEST(ScriptedFlight, PinnedStreamOfDigestsOperationsAndStates) {
    const std::vector<std::string> stream = fly_stream();
    const std::vector<std::string> golden = golden_lines();
    if (stream != golden) {
        // The flown stream, for comparing with the pinned one.
        std::ofstream out("scripted-flight.actual.txt", std::ios::binary);
        for (const std::string& line : stream) out << line << '\n';
    }
    ASSERT_EQ(stream.size(), golden.size()) << "the flown stream is in scripted-flight.actual.txt";
    for (std::size_t i = 0; i < stream.size(); ++i) {
        ASSERT_EQ(stream[i], golden[i]) << "first difference at line " << i + 1;
    }
}

}  // namespace
}  // namespace modding
