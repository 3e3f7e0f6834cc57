/*
 * Flies one small mission through World::step with scripts attached to the mission, an enemy, a
 * weapon and an item. It checks that hook commands change the world, that script states and
 * generators persist and repeat on a second run, that a refused command rolls the whole tick back,
 * and that every hook of a tick draws on one budget. Mission builds a registry that names the
 * scripts, a world from it, and a runtime holding the four scripts under the "test" and "base"
 * mods. step hands the registry and runtime to world.step. rules_only uses world.advance to get
 * the same tick without scripts.
 */
#include <gtest/gtest.h>

#include <string>

#include "../simulation/tick_fixture.hpp"
#include "core/error.hpp"
#include "modding/script_runtime.hpp"

namespace modding {
namespace {

using simulation::World;
using tick_test::id;

// Mission, enemy, weapon and item scripts of one small mission.
constexpr const char* mission_script = R"(
fn on_mission_start(event, state, random) {
    #{ commands: [#{ op: "spawn", enemy: "test:drone", x: 100, y: 20 }, ["objective", "test:started", event.tick]],
       state: #{ ticks: 0, first: random[0] } }
}
fn on_tick(event, state, random) {
    state.ticks += 1;
    let commands = [["objective", "test:ticks", state.ticks]];
    if state.ticks == 3 { commands.push(["credits", 100]); }
    #{ commands: commands, state: state }
}
)";

// The drone script keeps one seen counter for the script, not per drone. With test:refuse set it
// returns a damage command that is refused. test:heavy sets how many loop iterations each turn
// spends.
constexpr const char* drone_script = R"(
fn on_spawn(event, state, random) {
    #{ commands: [["objective", "test:spawned", event.actor.entity]], state: state }
}
fn on_tick(event, state, random) {
    if event.objectives["test:refuse"] == 1 { return #{ commands: [["damage", event.entity, 999999]] }; }
    let n = 0;
    for i in 0..(event.objectives["test:heavy"] ?? 0) { n += 1; }
    let seen = state.seen ?? 0;
    #{ state: #{ seen: seen + 1 } }
}
)";

// Counts fire hooks in the weapon script's state and pays one credit per shot.
constexpr const char* blaster_script = R"(
fn on_fire(event, state, random) {
    let fired = (state.fired ?? 0) + 1;
    #{ commands: [["credits", 1]], state: #{ fired: fired } }
}
)";

// Returns no state, so its stored state stays null. It sets base:used and gives zero of an item.
constexpr const char* medkit_script = R"(
fn on_use(event, state, random) {
    #{ commands: [["objective", "base:used", 1], #{ op: "give_item", item: "base:energy", count: 0 }] }
}
)";

// Only file names are set here; the mod part of each key comes from runtime.add.
content::Registry scripted_registry() {
    content::Registry registry = tick_test::registry();
    registry.missions.at(tick_test::content_mission).script = "mission.rhai";
    registry.enemies.at(id("test:drone")).script = "drone.rhai";
    registry.weapons.at(id("test:blaster")).script = "blaster.rhai";
    registry.items.at(id("test:medkit")).script = "medkit.rhai";
    return registry;
}

// The pilot carries the blaster and two medkits, with the medkit selected.
persistence::Pilot scripted_pilot() {
    persistence::Pilot pilot = tick_test::pilot();
    pilot.inventory.emplace(id("test:blaster"), 1);
    pilot.inventory.emplace(id("test:medkit"), 2);
    pilot.selected = id("test:medkit");
    return pilot;
}

// Members initialise in declaration order: registry must come before world, which is created from
// it.
struct Mission {
    content::Registry registry = scripted_registry();
    World world = World::create(tick_test::content_mission, scripted_pilot(), registry);
    ScriptRuntime runtime;

    Mission() {
        runtime.add("test", "mission.rhai", mission_script);
        runtime.add("test", "drone.rhai", drone_script);
        runtime.add("base", "blaster.rhai", blaster_script);
        runtime.add("base", "medkit.rhai", medkit_script);
    }
    void step(const simulation::Input& input = {}) { world.step(input, registry, runtime); }
};

// Takes rng by value and returns a copy advanced by draws values.
simulation::LegacyRng advanced(simulation::LegacyRng rng, int draws) {
    for (int i = 0; i < draws; ++i) rng.next();
    return rng;
}

TEST(ScriptedMission, HooksOfEveryKindChangeTheWorldAndKeepTheirStates) {
    Mission mission;
    // The mission script's generator starts from the world's generator as it
    // stands after the first tick's rules; its start and first tick hooks
    // each take 32 draws.
    World rules_only = mission.world;
    simulation::Input input;
    input.fire = true;
    input.special = true;
    rules_only.advance(input, mission.registry);

    mission.step(input);
    // 64 draws: 32 for on_mission_start and 32 for the first on_tick.
    EXPECT_EQ(mission.runtime.generators().at("test/mission.rhai"), advanced(rules_only.rng, 64));
    const std::uint32_t credits_after_one = mission.world.player.credits;
    for (int i = 0; i < 3; ++i) mission.step();

    const World& world = mission.world;
    ASSERT_EQ(world.enemies.size(), 1u);
    // test:started holds event.tick, which is 0, and test:ticks is 4 after four steps.
    // test:spawned holds the drone's entity.
    const std::map<std::string, std::int32_t> objectives{
        {"base:used", 1}, {"test:spawned", static_cast<std::int32_t>(world.enemies[0].entity)},
        {"test:started", 0}, {"test:ticks", 4}};
    EXPECT_EQ(world.objectives, objectives);
    // One shot of the blaster on the first tick, 100 from the mission's third tick.
    EXPECT_EQ(world.player.credits, credits_after_one + 100);
    EXPECT_EQ(*mission.runtime.states().at("base/blaster.rhai").find("fired"), core::json::Value(1));
    EXPECT_EQ(*mission.runtime.states().at("test/mission.rhai").find("ticks"), core::json::Value(4));
    // The drone spawned in the first step's first wave and ticks from the second step on.
    EXPECT_EQ(*mission.runtime.states().at("test/drone.rhai").find("seen"), core::json::Value(3));
    // The medkit hook returned no state, so null was stored.
    EXPECT_TRUE(mission.runtime.states().at("base/medkit.rhai").is_null());
    // 160 draws: the start hook and four tick hooks take 32 each.
    EXPECT_EQ(mission.runtime.generators().at("test/mission.rhai"), advanced(rules_only.rng, 32 * 5));

    // The same mission flown again gives the same state.
    Mission again;
    again.step(input);
    for (int i = 0; i < 3; ++i) again.step();
    // A second fixture with the same inputs must give the same world digest, states and
    // generators.
    EXPECT_EQ(again.world.digest(), world.digest());
    EXPECT_EQ(again.runtime.states(), mission.runtime.states());
    EXPECT_EQ(again.runtime.generators(), mission.runtime.generators());
}

TEST(ScriptedMission, ARefusedCommandRollsTheWholeTickBack) {
    Mission mission;
    mission.step();
    mission.step();
    const std::string digest = mission.world.digest();
    const std::uint64_t tick = mission.world.tick;
    const ScriptStates states = mission.runtime.states();
    const ScriptGenerators generators = mission.runtime.generators();

    // The drone answers with a refused command once this objective is set.
    mission.world.objectives["test:refuse"] = 1;
    // The digest is taken after the objective edit. The failed step must return the world to
    // exactly this, keeping the edit and undoing the tick.
    const std::string moved_digest = mission.world.digest();
    try {
        mission.step();
        FAIL() << "the step succeeded";
    } catch (const core::Error& error) {
        EXPECT_STREQ(error.what(), "test/drone.rhai::on_tick: invalid damage: invalid damage");
    }
    EXPECT_EQ(mission.world.digest(), moved_digest);
    // The tick counter does not advance on a rolled-back step.
    EXPECT_EQ(mission.world.tick, tick);
    EXPECT_EQ(mission.runtime.states(), states);
    EXPECT_EQ(mission.runtime.generators(), generators);
    // The edit must have changed the digest, or the comparison above would prove nothing.
    EXPECT_NE(digest, moved_digest);
}

TEST(ScriptedMission, HooksShareTheTickBudget) {
    Mission mission;
    mission.step();
    // Twelve drones whose turns take some 45000 to 60000 operations each: one
    // of them crosses the tick's budget though none passes the run's limit.
    for (int i = 0; i < 11; ++i) mission.world.spawn(id("test:drone"), 20 * i, 30, mission.registry);
    // The hook events queued by these spawns are cleared before the step.
    mission.world.hook_events.clear();
    // Each drone turn now loops 15000 times, giving the stated cost.
    mission.world.objectives["test:heavy"] = 15000;
    const std::string before = mission.world.digest();
    try {
        mission.step();
        FAIL() << "the step succeeded";
    } catch (const core::Error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("test/drone.rhai::on_tick: Script terminated", 0), 0u) << error.what();
    }
    EXPECT_EQ(mission.world.digest(), before);
    // The overrun leaves the budget negative, and the world digest is unchanged.
    EXPECT_LT(mission.runtime.budget(), 0);

    // The next tick runs normally with a fresh budget.
    mission.world.objectives.erase("test:heavy");
    mission.step();
    EXPECT_GT(mission.runtime.budget(), 0);
    EXPECT_EQ(mission.world.tick, 2u);
    // The state is shared by all drones: one tick each for twelve drones gives 12. The rolled-back
    // step left no trace.
    EXPECT_EQ(*mission.runtime.states().at("test/drone.rhai").find("seen"), core::json::Value(12));
}

}  // namespace
}  // namespace modding
