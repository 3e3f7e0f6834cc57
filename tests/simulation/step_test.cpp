/*
 * Checks World::step against a fake script host that records every hook it is handed. Events
 * queued before the step go out first, in queue order, to the script of each event's owner,
 * followed by the on_tick events the step adds. Events that scripts queue while a wave runs form
 * the next wave. A successful step calls begin_tick, checkpoint and commit once each. Any error,
 * from the rules, a script or the 8192 event ceiling, calls restore and leaves the world's digest,
 * tick and queue as they were.
 */
#include "simulation/step.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simulation/state_json.hpp"
#include "tick_fixture.hpp"

namespace {

using core::json::Value;
using simulation::Hook;
using simulation::HookCall;
using simulation::HookEvent;
using simulation::Outcome;
using simulation::World;
using tick_test::id;
using tick_test::object;

// Records what a step hands to the scripts; `on_call` stands in for a
// script and its commands.
struct FakeScripts final : simulation::Scripts {
    // One recorded hand-off. Owner and script are copied into strings, and `event` holds the full
    // context the world built around the payload at call time, not the raw payload.
    struct Call {
        std::string owner, script;
        Hook hook;
        Value event;
    };
    // Counts of each transaction call, so a test can tell how far a step got and whether it rolled
    // back.
    int begins = 0;
    int checkpoints = 0;
    int restores = 0;
    int commits = 0;
    std::vector<Call> calls;
    std::function<void(World&, const content::Registry&, const HookCall&)> on_call;

    void begin_tick() override { ++begins; }
    void checkpoint() override { ++checkpoints; }
    void restore() override { ++restores; }
    void commit() override { ++commits; }
    // The call is recorded before `on_call` runs, so a call whose fake script throws still appears
    // in `calls`.
    void call(World& world, const content::Registry& registry, const HookCall& call) override {
        calls.push_back({std::string(call.owner), std::string(call.script), call.event.hook,
                         world.hook_context(call.event, registry)});
        if (on_call) on_call(world, registry, call);
    }
};

// The test registry with scripts on the mission, the drone and the blaster
// (its owner "base"); the tank and every other definition have none.
content::Registry scripted_registry() {
    content::Registry registry = tick_test::registry();
    registry.missions.at(tick_test::content_mission).script = "mission.rhai";
    registry.enemies.at(id("test:drone")).script = "drone.rhai";
    registry.weapons.at(id("test:blaster")).script = "blaster.rhai";
    // The charm is an item, so its pickup reaches a script, while a pickup for the blaster item
    // finds no script and is dropped.
    registry.items.at(id("test:charm")).script = "charm.rhai";
    return registry;
}

// Unlike tick_test::Flight, this keeps the on_mission_start event that World::create queues, so
// every first wave begins with it.
struct Flight {
    content::Registry registry = scripted_registry();
    World world = World::create(tick_test::content_mission, tick_test::pilot(), registry);
    FakeScripts scripts;

    void step(const simulation::Input& input = {}) { world.step(input, registry, scripts); }
};

// Flattens the recorded calls to "owner/script" and hook, so a whole dispatch order compares in
// one EXPECT_EQ; the mission's start becomes {"test/mission.rhai", OnMissionStart}.
std::vector<std::pair<std::string, Hook>> called(const FakeScripts& scripts) {
    std::vector<std::pair<std::string, Hook>> list;
    for (const auto& call : scripts.calls) list.emplace_back(call.owner + "/" + call.script, call.hook);
    return list;
}

TEST(Step, HandsEventsInQueueOrderToTheScriptsOfTheirOwners) {
    Flight flight;
    World& world = flight.world;
    world.spawn(id("test:tank"), 10, 10, flight.registry);  // no script: dropped
    world.spawn(id("test:drone"), 50, 10, flight.registry);
    world.queue(id("test:blaster"), object({{"entity", 0}}), Hook::OnFire);
    world.queue(id("test:blaster"), object({}), Hook::OnPickup);  // only items take pickups
    world.queue(id("test:charm"), object({}), Hook::OnPickup);
    world.queue(id("test:charm"), object({}), Hook::OnTick);      // items come last, but do come
    // After the queued events, the step adds on_tick for the drone and then for the mission;
    // whatever goes to the tank or the blaster item reaches no script and leaves no record.
    flight.step();
    const std::vector<std::pair<std::string, Hook>> expected{
        {"test/mission.rhai", Hook::OnMissionStart}, {"test/drone.rhai", Hook::OnSpawn},
        {"base/blaster.rhai", Hook::OnFire},         {"base/charm.rhai", Hook::OnPickup},
        {"base/charm.rhai", Hook::OnTick},           {"test/drone.rhai", Hook::OnTick},
        {"test/mission.rhai", Hook::OnTick},
    };
    EXPECT_EQ(called(flight.scripts), expected);
    // One step is one transaction: begun, checkpointed and committed once, and never restored.
    EXPECT_EQ(flight.scripts.begins, 1);
    EXPECT_EQ(flight.scripts.checkpoints, 1);
    EXPECT_EQ(flight.scripts.restores, 0);
    EXPECT_EQ(flight.scripts.commits, 1);
    EXPECT_TRUE(world.hook_events.empty());
    EXPECT_EQ(world.tick, 1u);
}

TEST(Step, EventsQueuedByScriptsFormTheNextWave) {
    Flight flight;
    simulation::EntityId spawned = 0;
    // The mission's start hook spawns a drone, which queues an on_spawn in the middle of the first
    // wave.
    flight.scripts.on_call = [&spawned](World& world, const content::Registry& registry, const HookCall& call) {
        if (call.event.hook == Hook::OnMissionStart) spawned = world.spawn(id("test:drone"), 30, 40, registry);
    };
    flight.step();
    const auto& calls = flight.scripts.calls;
    // Three calls: the start hook, the mission's on_tick still due in the first wave, then the new
    // drone's on_spawn as the next wave. The new drone gets no on_tick in this step.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].hook, Hook::OnTick);  // the rest of the first wave
    EXPECT_EQ(calls[2].hook, Hook::OnSpawn);
    // The context built for the spawn names the new drone as actor, flying (ground false), and
    // lists it as the only entity.
    const Value* actor = calls[2].event.find("actor");
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->find("entity")->as_u64(), spawned);
    EXPECT_EQ(*actor->find("ground"), Value(false));
    EXPECT_EQ(calls[2].event.find("entities")->get_if<core::json::Array>()->size(), 1u);
}

TEST(Step, TheEventTotalOfAStepStopsAt8192) {
    struct Case {
        std::size_t pending, queued;  // before the step, and by the mission's "on_tick"
        bool ok;
    };
    // The limit counts the step's own two events. 8190 pending plus the start hook and the
    // mission's on_tick makes 8192, the most allowed, and 8191 makes 8193. With nothing pending,
    // the first wave of 2 plus 8190 queued by on_tick also reaches exactly 8192.
    for (const Case& c : std::vector<Case>{{8190, 0, true}, {8191, 0, false}, {0, 8190, true}, {0, 8191, false}}) {
        SCOPED_TRACE(testing::Message() << c.pending << " pending, " << c.queued << " queued");
        Flight flight;
        World& world = flight.world;
        // Besides these, the step takes "on_mission_start" and the mission's
        // "on_tick".
        for (std::size_t i = 0; i < c.pending; ++i) world.queue(id("test:tank"), object({}), Hook::OnTick);
        flight.scripts.on_call = [&c](World& world, const content::Registry&, const HookCall& call) {
            // The start hook is skipped here, so only the mission's on_tick queues more events.
            if (call.event.hook != Hook::OnTick) return;
            for (std::size_t i = 0; i < c.queued; ++i) world.queue(id("test:tank"), object({}), Hook::OnTick);
        };
        // Snapshot taken before the step, so the failing cases can show a full rollback.
        const std::string digest = world.digest();
        const std::size_t before = world.hook_events.size();
        if (c.ok) {
            flight.step();
            EXPECT_EQ(world.tick, 1u);
            continue;
        }
        try {
            flight.step();
            ADD_FAILURE() << "no error";
        } catch (const core::Error& error) {
            EXPECT_STREQ(error.what(), "too many cascading script events in one tick");
        }
        EXPECT_EQ(world.digest(), digest);
        EXPECT_EQ(world.hook_events.size(), before);
        EXPECT_EQ(flight.scripts.restores, 1);
        // A first wave past the limit runs none of its events.
        EXPECT_EQ(flight.scripts.calls.size(), c.pending == 0 ? 2u : 0u);
    }
}

TEST(Step, AnErrorPutsTheWorldBackAsItWas) {
    struct Case {
        const char* what;
        std::function<void(const HookCall&)> script;
        std::string message;
        std::vector<std::string> chain;
    };
    // refused_command puts the failing call's owner, script and hook in front of the cause and
    // keeps the cause as the second link of the chain. An error thrown as is keeps its text and
    // has a one-entry chain.
    const std::vector<Case> cases{
        {"a refused command names the script",
         [](const HookCall& call) { throw simulation::refused_command(call, core::Error("entity 9 not found")); },
         "test/drone.rhai::on_spawn: entity 9 not found",
         {"test/drone.rhai::on_spawn: entity 9 not found", "entity 9 not found"}},
        {"a script error passes unchanged",
         [](const HookCall&) { throw core::Error("test/drone.rhai::on_spawn: operation budget exhausted"); },
         "test/drone.rhai::on_spawn: operation budget exhausted",
         {"test/drone.rhai::on_spawn: operation budget exhausted"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Flight flight;
        World& world = flight.world;
        // Two spawns make three pending events: the mission's start and two on_spawn. The third
        // call is therefore the second drone's on_spawn, which both messages name.
        world.spawn(id("test:drone"), 10, 10, flight.registry);
        world.spawn(id("test:drone"), 50, 10, flight.registry);
        const std::string digest = world.digest();
        const std::size_t pending = world.hook_events.size();
        int call = 0;
        flight.scripts.on_call = [&](World& world, const content::Registry&, const HookCall& hook) {
            // The first two events change the world; the third fails.
            if (++call == 3) c.script(hook);
            // The earlier calls change objectives and credits; the digest check proves the
            // rollback undoes both.
            world.objectives["seen"] = call;
            world.player.credits += 100;
        };
        try {
            flight.step();
            ADD_FAILURE() << "no error";
        } catch (const core::Error& error) {
            EXPECT_EQ(error.message(), c.message);
            EXPECT_EQ(error.chain(), c.chain);
        }
        EXPECT_EQ(world.digest(), digest);
        // The failed step leaves the tick at 0 and all three events still queued.
        EXPECT_EQ(world.tick, 0u);
        EXPECT_EQ(world.hook_events.size(), pending);
        EXPECT_EQ(flight.scripts.restores, 1);
        EXPECT_EQ(flight.scripts.commits, 0);
    }
}

TEST(Step, TheRulesFailingRollsTheTickBack) {
    Flight flight;
    World& world = flight.world;
    world.player.inventory[id("test:blaster")] = 1;
    while (world.projectiles.size() < simulation::max_projectiles) world.projectile(id("test:blaster"), 0, 300, 0, 0, false);
    const std::string digest = world.digest();
    simulation::Input fire;
    fire.fire = true;
    EXPECT_THROW(
        {
            try {
                flight.step(fire);
            } catch (const core::Error& error) {
                EXPECT_STREQ(error.what(), "projectile capacity exceeded");
                throw;
            }
        },
        core::Error);
    EXPECT_EQ(world.digest(), digest);
    // The rules fail before any hook is handed over, so no call is recorded, yet the host is still
    // restored once.
    EXPECT_TRUE(flight.scripts.calls.empty());
    EXPECT_EQ(flight.scripts.restores, 1);
}

TEST(Step, AFinishedMissionDoesNotStep) {
    for (const Outcome outcome : {Outcome::Complete, Outcome::Failed}) {
        Flight flight;
        flight.world.outcome = outcome;
        const std::string digest = flight.world.digest();
        flight.step();
        EXPECT_EQ(flight.world.digest(), digest);
        // Nothing runs: the on_mission_start from creation stays queued and begin_tick is never
        // called.
        EXPECT_EQ(flight.world.hook_events.size(), 1u);
        EXPECT_EQ(flight.scripts.begins, 0);
    }
}

TEST(Step, WithoutScriptsAScriptedOwnerIsNotLoaded) {
    Flight flight;
    try {
        // With no script host, the first event whose owner has a script fails, and the error names
        // it as owner/script::hook.
        flight.world.step({}, flight.registry);
        ADD_FAILURE() << "no error";
    } catch (const core::Error& error) {
        EXPECT_STREQ(error.what(), "test/mission.rhai::on_mission_start: script is not loaded");
    }
    EXPECT_EQ(flight.world.tick, 0u);

    // Without scripted owners every event is dropped.
    tick_test::Flight plain;
    // Recreated because the fixture clears the creation event. Over the plain registry nothing has
    // a script, so that event is dropped and the step succeeds.
    plain.world = World::create(tick_test::content_mission, tick_test::pilot(), plain.registry);
    plain.world.step({}, plain.registry);
    EXPECT_EQ(plain.world.tick, 1u);
    EXPECT_TRUE(plain.world.hook_events.empty());
}

// One hook_context case: the event's source, its payload, and whether the context should carry an
// actor.
struct Context {
    const char* what;
    content::ContentId source;
    Value payload;
    bool actor;
};

TEST(HookContext, SurroundsThePayloadWithTheWorld) {
    Flight flight;
    World& world = flight.world;
    world.tick = 7;
    world.objectives["gates"] = -2;
    const simulation::EntityId tank = world.spawn(id("test:tank"), 10, 10, flight.registry);
    const simulation::EntityId drone = world.spawn(id("test:drone"), 50, 10, flight.registry);
    world.projectile(id("test:blaster"), 1, 2, 0, -4, false);
    // An actor appears only when an enemy's own event names a living enemy. The player's entity 0,
    // a missing or negative entity, an unknown id, or a mission as source all give null.
    const std::vector<Context> cases{
        {"an enemy's own event", id("test:drone"), object({{"entity", drone}, {"tick", 3}}), true},
        {"the player", id("test:drone"), object({{"entity", 0}}), false},
        {"no entity", id("test:drone"), object({{"x", 1}}), false},
        {"a negative entity", id("test:drone"), object({{"entity", -5}}), false},
        {"an enemy that is gone", id("test:drone"), object({{"entity", 999}}), false},
        {"a mission's event", tick_test::content_mission, object({{"entity", drone}}), false},
    };
    for (const Context& c : cases) {
        SCOPED_TRACE(c.what);
        core::json::Object payload = *c.payload.get_if<core::json::Object>();
        // Payload keys that share a name with world fields are overwritten: difficulty 99 becomes
        // the pilot's 1, and player 5 becomes the player object.
        payload["difficulty"] = 99;
        payload["player"] = 5;
        const Value context = world.hook_context(HookEvent{c.source, Value(payload), Hook::OnTick}, flight.registry);
        EXPECT_EQ(*context.find("difficulty"), Value(1));
        EXPECT_EQ(*context.find("player"), simulation::to_value(world.player));
        EXPECT_EQ(*context.find("objectives"), object({{"gates", -2}}));
        EXPECT_EQ(*context.find("projectiles"), simulation::to_value(world.projectiles));
        EXPECT_EQ(*context.find("pickups"), Value(core::json::Array{}));
        // Unlike difficulty and player, a payload tick of 3 wins over the world's 7. Other payload
        // keys, such as x, pass through unchanged.
        EXPECT_EQ(*context.find("tick"), c.payload.find("tick") ? Value(3) : Value(7));
        if (c.payload.find("x")) {
            EXPECT_EQ(*context.find("x"), Value(1));
        }

        const auto& entities = *context.find("entities")->get_if<core::json::Array>();
        // Entities list the tank and then the drone in spawn order, each with its ground flag; the
        // projectile is not among them.
        ASSERT_EQ(entities.size(), 2u);
        EXPECT_EQ(entities[0].find("entity")->as_u64(), tank);
        EXPECT_EQ(*entities[0].find("ground"), Value(true));
        EXPECT_EQ(*entities[1].find("ground"), Value(false));
        EXPECT_EQ(*context.find("actor"), c.actor ? entities[1] : Value());
    }
}

}  // namespace
