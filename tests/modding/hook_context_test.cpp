#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "../simulation/tick_fixture.hpp"
#include "modding/record_values.hpp"
#include "modding/script_runtime.hpp"
#include "rhai/convert.hpp"
#include "simulation/state_json.hpp"

namespace modding {
namespace {

using core::json::Value;
using simulation::World;
using tick_test::id;

// Each hook keeps the event it was handed in its state. The mission spawns,
// damages, removes and moves enemies, fires shots, hurts the player and
// changes the inventory, shield and objectives; the drones move, steer and
// animate themselves and scribble over their event, which must not reach any
// other event. Every other hook just keeps its event.
constexpr const char* mission_tick = R"(
fn on_tick(event, state, random) {
    let t = event.tick;
    let commands = [["objective", "test:t", t]];
    if t % 2 == 1 { commands.push(#{ op: "spawn", enemy: if t % 4 == 1 { "test:drone" } else { "test:tank" },
                                     x: (t * 37) % 250, y: 20 + t % 50 }); }
    if t % 4 == 0 && event.entities.len() > 0 { commands.push(["damage", event.entities[0].entity, 1]); }
    if t % 5 == 3 && event.entities.len() > 2 { commands.push(#{ op: "despawn", entity: event.entities[1].entity }); }
    if t % 3 == 0 { commands.push(#{ op: "projectile", weapon: "test:blaster", x: t, y: 300, vx: 0, vy: -4 }); }
    if t % 6 == 2 { commands.push(["damage", 0, 1]); commands.push(["give_item", "test:medkit", 2]); }
    if t % 6 == 5 { commands.push(["shield", 1]); commands.push(["consume_item", "test:medkit", 1]); }
    if t % 7 == 3 { commands.push(["objective", "test:k" + t % 3, -t]); }
    #{ commands: commands, state: #{ last: event } }
}
)";

constexpr const char* drone_tick = R"(
fn on_tick(event, state, random) {
    let kept = event;
    event.entities[0].x = -1;
    event.actor.health = -1;
    event.player.credits = 12345;
    event.objectives["test:t"] = -1;
    let commands = [];
    if random[0] % 3 == 0 { commands.push(#{ op: "move", entity: event.entity, x: random[1] % 200, y: 40 }); }
    if random[2] % 4 == 0 { commands.push(["credits", 1]); }
    if random[3] % 5 == 0 { commands.push(["velocity", event.entity, 1, 0]); }
    if random[4] % 7 == 0 { commands.push(#{ op: "animation", entity: event.entity }); }
    #{ commands: commands, state: #{ last: kept } }
}
)";

// `custom` with every hook it lacks defined to keep its event.
std::string with_every_hook(std::string custom) {
    for (const std::string_view hook : hook_names) {
        if (custom.find(fmt::format("fn {}(", hook)) != std::string::npos) continue;
        custom += fmt::format("fn {}(event, state, random) {{ #{{ state: #{{ last: event }} }} }}\n", hook);
    }
    return custom;
}

content::Registry scripted_registry() {
    content::Registry registry = tick_test::registry();
    registry.missions.at(tick_test::content_mission).script = "mission.rhai";
    registry.enemies.at(id("test:drone")).script = "drone.rhai";
    return registry;
}

// Runs the real runtime and checks, at every call, that the event a hook
// kept equals the context built from the world as the call found it.
struct Checked final : simulation::Scripts {
    ScriptRuntime runtime;
    int calls = 0;
    std::map<simulation::Hook, int> seen;

    Checked() {
        runtime.add("test", "mission.rhai", with_every_hook(mission_tick));
        runtime.add("test", "drone.rhai", with_every_hook(drone_tick));
    }

    void begin_tick() override { runtime.begin_tick(); }
    void checkpoint() override { runtime.checkpoint(); }
    void restore() override { runtime.restore(); }
    void commit() override { runtime.commit(); }
    void call(World& world, const content::Registry& registry, const simulation::HookCall& call) override {
        const Value expected = world.hook_context(call.event, registry);
        runtime.call(world, registry, call);
        ++seen[call.event.hook];
        const Value state = runtime.states().at(ScriptRuntime::key(call.owner, call.script));
        ASSERT_NE(state.find("last"), nullptr);
        EXPECT_EQ(*state.find("last"), expected) << "tick " << world.tick << ", " << simulation::hook_name(call.event.hook);
        ++calls;
    }
};

TEST(HookContext, EveryCallSeesTheWorldAsItStandsAndNoOtherScriptsChanges) {
    const content::Registry registry = scripted_registry();
    World world = World::create(tick_test::content_mission, tick_test::pilot(), registry);
    Checked scripts;
    for (int tick = 0; tick < 40 && world.outcome == simulation::Outcome::Playing; ++tick) {
        world.step({}, registry, scripts);
        if (HasFatalFailure() || HasFailure()) break;
    }
    EXPECT_GE(world.enemies.size(), 3u);
    EXPECT_GT(scripts.calls, 100);
    // Events of later waves too: spawns and hits that commands queued.
    using simulation::Hook;
    EXPECT_EQ(scripts.seen[Hook::OnMissionStart], 1);
    EXPECT_GT(scripts.seen[Hook::OnSpawn], 5);
    EXPECT_GT(scripts.seen[Hook::OnHit], 5);
}

// The event map is kept and refilled from one event to the next: payloads of
// one set of keys, of another, with a repeated key (the first counts), with
// keys the world's replace or keep, and made from JSON all read as built afresh.
TEST(HookContext, EventsOfEveryPayloadShapeReadAsBuiltAfresh) {
    const content::Registry registry = scripted_registry();
    World world = World::create(tick_test::content_mission, tick_test::pilot(), registry);
    Checked scripts;
    for (int tick = 0; tick < 3; ++tick) world.step({}, registry, scripts);
    ASSERT_FALSE(world.enemies.empty());
    const std::uint64_t entity = world.enemies[0].entity;
    const content::ContentId drone = id("test:drone");
    using simulation::Hook;
    world.queue(drone, {{"entity", entity}, {"x", std::int64_t{1}}}, Hook::OnHit);
    world.queue(drone, {{"entity", entity}, {"x", std::int64_t{2}}}, Hook::OnHit);
    world.queue(drone, {{"x", std::int64_t{3}}, {"entity", entity}, {"x", std::int64_t{4}}}, Hook::OnHit);
    world.queue(drone, {{"tick", std::uint64_t{99}}, {"difficulty", std::int64_t{7}}, {"actor", true}}, Hook::OnHit);
    world.queue(drone, tick_test::object({{"entity", Value(entity)}, {"y", Value("text")}}), Hook::OnHit);
    world.queue(drone, {{"entity", entity}, {"x", std::int64_t{5}}}, Hook::OnHit);
    world.queue(drone, {{"entity", entity}, {"kind", std::string_view("test:tank")}}, Hook::OnHit);
    const int calls = scripts.calls;
    world.step({}, registry, scripts);
    EXPECT_GE(scripts.calls - calls, 7);
    EXPECT_GE(scripts.seen[Hook::OnHit], 7);
}

TEST(HookContext, ARolledBackTickLeavesNoStaleRecords) {
    const content::Registry registry = scripted_registry();
    World world = World::create(tick_test::content_mission, tick_test::pilot(), registry);
    Checked scripts;
    for (int tick = 0; tick < 6; ++tick) world.step({}, registry, scripts);
    // A refused command after the drones moved: the tick goes back, and the
    // next one must not see what the failed tick converted.
    scripts.runtime.add("test", "drone.rhai", with_every_hook(R"(
fn on_tick(event, state, random) { #{ commands: [["move", event.entity, 5, 5], ["damage", 999999, 1]] } }
)"));
    EXPECT_THROW(world.step({}, registry, scripts), core::Error);
    scripts.runtime.add("test", "drone.rhai", with_every_hook(drone_tick));
    for (int tick = 0; tick < 4; ++tick) world.step({}, registry, scripts);
}

// Every spawn spawns again, a thousand times in one tick, and steers the
// enemy that spawned: each event sees every enemy so far. Keeping the events
// up to date costs in proportion to the records that commands add and change,
// not to the events times the enemies.
TEST(HookContext, ACascadeOfSpawnsCostsInProportionToTheSpawns) {
    constexpr int spawns = 1000;
    content::Registry registry = tick_test::registry();
    registry.enemies.at(id("test:drone")).script = "drone.rhai";
    World world = World::create(tick_test::content_mission, tick_test::pilot(), registry);
    world.spawn(id("test:drone"), 10, 10, registry);
    ScriptRuntime runtime;
    runtime.add("test", "drone.rhai", fmt::format(R"(
fn on_spawn(event, state, random) {{
    let n = (state.n ?? 0) + 1;
    let commands = [["velocity", event.entity, 1, 0]];
    if n <= {} {{ commands.push(#{{ op: "spawn", enemy: "test:drone", x: 10, y: 10 }}); }}
    #{{ commands: commands, state: #{{ n: n }} }}
}}
)", spawns));
    world.step({}, registry, runtime);
    ASSERT_EQ(world.enemies.size(), std::size_t{spawns} + 1);
    EXPECT_EQ(world.enemies.back().vx, 1);
    EXPECT_LT(runtime.context().records_examined(), 4 * std::uint64_t{spawns});
}

TEST(RecordValues, MatchTheConvertedValueForms) {
    tick_test::Flight flight;
    World& world = flight.world;
    world.player.inventory[id("test:blaster")] = 3;
    world.player.selected = id("test:blaster");
    world.player.super_shield_reserves = {4, 5};
    world.spawn(id("test:drone"), 10, 20, flight.registry);
    simulation::Enemy& enemy = tick_test::place(world, "test:tank", 40, 50);
    enemy.pinned_art_frame = 2;
    enemy.path_index = std::uint64_t{1} << 63;  // beyond a script integer: a float, as from JSON
    world.projectile(id("test:blaster"), 1, 2, 3, -4, true);
    simulation::Projectile& shot = world.projectiles.back();
    shot.legacy = simulation::LegacyProjectile{};
    shot.legacy->start = {7, 8};
    shot.legacy_enemy = simulation::EnemyProjectile{};
    simulation::Pickup pickup;
    pickup.entity = 77;
    pickup.item = id("test:medkit");
    pickup.legacy = simulation::LegacyPickup{};
    pickup.legacy->countdown = 9;

    const auto same = [](const rhai::Value& direct, const Value& json) {
        EXPECT_EQ(rhai::to_json(direct), rhai::to_json(rhai::from_json(json)));
    };
    same(script_value(world.player), simulation::to_value(world.player));
    for (const simulation::Enemy& e : world.enemies) same(script_value(e), simulation::to_value(e));
    same(script_value(shot), simulation::to_value(shot));
    same(script_value(pickup), simulation::to_value(pickup));
    EXPECT_TRUE(script_value(enemy).as_map().at("path_index").is_float());
}

TEST(RecordValues, RefillingAFormGivesTheNewRecordsFormAndLeavesOtherHoldersAlone) {
    tick_test::Flight flight;
    World& world = flight.world;
    simulation::Enemy before = tick_test::place(world, "test:tank", 40, 50);
    simulation::Enemy after = before;
    after.x = -7;
    after.definition = id("test:drone");
    after.pinned_art_frame = 3;
    after.movement.remaining = 12;
    simulation::Projectile shot;
    shot.entity = 5;
    shot.weapon = id("test:blaster");
    shot.legacy = simulation::LegacyProjectile{};
    simulation::Projectile plain = shot;
    plain.legacy.reset();
    plain.legacy_enemy = simulation::EnemyProjectile{};
    simulation::Player player = world.player;
    player.inventory[id("test:medkit")] = 2;
    player.super_shield_reserves = {1};

    const auto check = [](auto first, const auto& second) {
        rhai::Value value = script_value(first);
        value.map_mut().insert_or_assign("ground", rhai::Value::boolean(true));
        FormSlots slots;
        const rhai::Value held = value;  // another holder, such as a script's array
        const Value held_json = rhai::to_json(held);
        refill_script_value(value, slots, first, second);
        Value expected = simulation::to_value(second);
        expected.get_if<core::json::Object>()->insert_or_assign("ground", true);
        EXPECT_EQ(rhai::to_json(value), expected);
        EXPECT_EQ(rhai::to_json(held), held_json);
        // Back again, now with nobody else holding it: in place.
        const void* map = value.heap_identity();
        refill_script_value(value, slots, second, first);
        Value original = simulation::to_value(first);
        original.get_if<core::json::Object>()->insert_or_assign("ground", true);
        EXPECT_EQ(rhai::to_json(value), original);
        EXPECT_EQ(value.heap_identity(), map);
        // A nested form that another holder shares keeps what it had as well.
        const rhai::Value inner = value.as_map().find("movement") != value.as_map().end()
                                      ? value.as_map().find("movement")->second
                                      : rhai::Value();
        const Value inner_json = rhai::to_json(inner);
        refill_script_value(value, slots, first, second);
        EXPECT_EQ(rhai::to_json(value), expected);
        EXPECT_EQ(rhai::to_json(inner), inner_json);
    };
    check(before, after);
    check(shot, plain);
    check(world.player, player);
}

}  // namespace
}  // namespace modding
