/*
 * Tests the pieces that set up and tear down a world. mission_seed parses a mission id.
 * World::create turns a pilot and registry into starting state. spawn and projectile add entities
 * with sequential ids within capacity limits. event queues hook events. pilot hands the flight's
 * changes back. projectile_asset picks a picture. Each test builds its world from the
 * simulation_test fixtures; in these tests create leaves exactly one OnMissionStart event, so
 * later events start at index 1.
 */
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/error.hpp"
#include "fixture.hpp"
#include "simulation/world.hpp"

namespace {

using simulation::World;
using simulation_test::id;

TEST(MissionSeed, FollowsTheNumberAfterTheLastUnderscore) {
    // The seed is (N - 1) * 1024 for the number N after the last underscore, e.g.
    // "sector_2_wave_4" gives 3 * 1024 = 3072. Text that does not parse gives 0. A leading space,
    // an empty string or a lone sign does not parse; a leading + or - does. A value of 0 can
    // therefore mean either N = 1 or no number at all.
    const std::vector<std::pair<std::string, std::int32_t>> cases{
        {"base:sector_1_wave_1", 0},
        {"base:sector_2_wave_4", 3072},
        {"test:m_12", 11264},
        {"test:m_x", 0},
        {"test:plain", 0},       // no "_": the whole id, not a number
        {"test:m_-2", -3072},
        {"test:m_+5", 4096},
        {"test:m_0", -1024},
        {"test:m_", 0},          // empty text
        {"test:m_-", 0},         // a lone sign
        {"test:m_+", 0},
        {"test:m_ 7", 0},
        {"test:m_2147483647", -2048},   // (N - 1) * 1024 wraps
        {"test:m_2147483648", 0},       // too large for 32 bits
        {"test:m_-2147483648", -1024},  // N - 1 wraps as well
        {"test:7_3", 2048},
    };
    for (const auto& [mission, seed] : cases) {
        EXPECT_EQ(simulation::mission_seed(mission), seed) << mission;
    }
}

// create must throw and report exactly "unknown mission" rather than build a world.
TEST(WorldCreate, UnknownMissionIsRefused) {
    try {
        World::create(id("test:nowhere_1"), simulation_test::pilot(), simulation_test::registry());
        FAIL() << "built a world without a mission";
    } catch (const core::Error& error) {
        EXPECT_EQ(error.message(), "unknown mission");
    }
}

// Inventory amounts, each absent or present, and the shield state create should derive from them.
struct ShieldCase {
    std::optional<std::uint32_t> energy;
    std::optional<std::uint32_t> super_shield;
    std::int32_t shield;
    std::uint32_t energy_overflow;
    std::int32_t super_shield_now;
    std::uint32_t super_shield_overflow;
};

TEST(WorldCreate, ShieldsComeFromTheInventory) {
    // Energy sets the shield, capped at 100, with the excess kept as energy_overflow. A missing
    // entry gives 100 and zero is raised to 1. For example, 250 gives shield 100 and overflow 150.
    // Super shield is capped at 100 the same way, so 130 gives 100 and overflow 30. In the last
    // row energy read as signed is -1 and is raised to 1. The super shield, read unsigned, leaves
    // max - 100 as overflow.
    const std::vector<ShieldCase> cases{
        {std::nullopt, std::nullopt, 100, 0, 0, 0},
        {250, std::nullopt, 100, 150, 0, 0},
        {0, std::nullopt, 1, 0, 0, 0},
        {57, 0, 57, 0, 0, 0},
        {100, 100, 100, 0, 100, 0},
        {101, 130, 100, 1, 100, 30},
        {4294967295u, 4294967295u, 1, 0, 100, 4294967195u},  // energy reads signed, super shield unsigned
    };
    const auto registry = simulation_test::registry();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "energy " << c.energy.value_or(999) << " super "
                                        << c.super_shield.value_or(999));
        auto pilot = simulation_test::pilot();
        // Removes the fixture's energy entry so that the nullopt cases really have no entry.
        pilot.inventory.erase(id("base:energy"));
        if (c.energy) pilot.inventory[id("base:energy")] = *c.energy;
        if (c.super_shield) pilot.inventory[id("base:super_shield")] = *c.super_shield;
        const World world = World::create(id("test:mission_3"), pilot, registry);
        EXPECT_EQ(world.player.shield, c.shield);
        EXPECT_EQ(world.energy_overflow, c.energy_overflow);
        EXPECT_EQ(world.player.super_shield, c.super_shield_now);
        EXPECT_EQ(world.super_shield_overflow, c.super_shield_overflow);
        EXPECT_EQ(world.player.inventory, pilot.inventory);  // copied whole, untouched
    }
}

// The expected credits, difficulty, recharge ticks and terrain health come from the fixture pilot
// and the "test:level" mission.
TEST(WorldCreate, StartsFromThePilotAndTheMission) {
    const auto registry = simulation_test::registry();
    auto pilot = simulation_test::pilot();
    pilot.selected = id("base:forward_guns");
    const World world = World::create(id("test:level"), pilot, registry);
    EXPECT_TRUE(world.legacy_transition);
    EXPECT_EQ(world.terrain_health, (std::vector<std::int32_t>{5, 9, 9, 5}));
    EXPECT_EQ(world.terrain_dead.size(), 4u);
    EXPECT_EQ(world.player.selected, pilot.selected);
    EXPECT_EQ(world.player.credits, 5u);
    EXPECT_EQ(world.difficulty, 1u);
    EXPECT_EQ(world.shield_recharge_ticks, 7u);
    EXPECT_EQ(world.rng.seed, 0);  // "test:level" has no number
    ASSERT_EQ(world.hook_events.size(), 1u);
    EXPECT_EQ(world.hook_events[0].source, id("test:level"));
    EXPECT_EQ(world.hook_events[0].hook, simulation::Hook::OnMissionStart);
    // The mission-start payload is a JSON object with exactly one key.
    EXPECT_EQ(world.hook_events[0].payload.to_json().get_if<core::json::Object>()->size(), 1u);
    // The same pilot on a different fixture mission gets no legacy transition.
    EXPECT_FALSE(World::create(id("test:mission_3"), pilot, registry).legacy_transition);
}

// Entity ids start at 1 and each spawn takes the next one.
TEST(WorldSpawn, ContentEnemiesHeadAlongTheirPath) {
    const auto registry = simulation_test::registry();
    World world = World::create(id("test:mission_3"), simulation_test::pilot(), registry);

    const auto drone = world.spawn(id("test:drone"), 50, -20, registry);
    const auto painted = world.spawn(id("test:painted"), 100, 10, registry);
    EXPECT_EQ(drone, 1u);
    EXPECT_EQ(painted, 2u);
    EXPECT_EQ(world.next_entity, 3u);

    const simulation::Enemy& a = world.enemies[0];
    // An empty path heads 300 straight down and takes no step at spawn.
    EXPECT_EQ(a.movement, simulation::LineMove::between(50, -20, 50, 280));
    // A content enemy starts with its current and start positions both at the spawn point.
    EXPECT_EQ(std::tuple(a.x, a.y, a.sx, a.sy, a.width, a.height), std::tuple(50, -20, 50, -20, 32, 32));
    EXPECT_EQ(std::tuple(a.health, a.shootcount, a.shootagain, a.animation_frames), std::tuple(10, 1, -1, 1u));
    EXPECT_TRUE(a.animation_on);

    const simulation::Enemy& b = world.enemies[1];
    // The painted enemy's line runs from its spawn point to its first path target, so a non-empty
    // path replaces the straight drop.
    EXPECT_EQ(b.movement, simulation::LineMove::between(100, 10, 110, 30));
    EXPECT_EQ(std::pair(b.width, b.height), std::pair(40, 24));

    // The events are mission start, the drone's OnSpawn and the painted enemy's OnSpawn, in
    // creation order.
    ASSERT_EQ(world.hook_events.size(), 3u);
    const auto& spawned = world.hook_events[2];
    EXPECT_EQ(spawned.hook, simulation::Hook::OnSpawn);
    EXPECT_EQ(spawned.source, id("test:painted"));
    const core::json::Value json = spawned.payload.to_json();
    const auto& payload = *json.get_if<core::json::Object>();
    EXPECT_EQ(*payload.at("entity").get_if<std::uint64_t>(), 2u);
    EXPECT_EQ(*payload.at("x").get_if<std::int64_t>(), 100);
    EXPECT_EQ(*payload.at("y").get_if<std::int64_t>(), 10);
}

TEST(WorldSpawn, GameEnemiesTakeTheirRecord) {
    const auto registry = simulation_test::registry();
    World world = World::create(id("test:mission_3"), simulation_test::pilot(), registry);
    world.spawn(id("test:game_left"), 100, 30, registry);
    world.spawn(id("test:game_right"), 100, 30, registry);
    world.spawn(id("test:game_still"), 100, 30, registry);

    // Moved right by its width; the path starts at (x, 100 - height / 2).
    const simulation::Enemy& left = world.enemies[0];
    // Width 40 moves x from 100 to 140. Height 24 gives sy = 100 - 12 = 88.
    EXPECT_EQ(std::tuple(left.x, left.y, left.px, left.sx, left.sy), std::tuple(140, 30, 140, 140, 88));
    simulation::LineMove line = simulation::LineMove::between(140, 30, 145, 98);
    line.step();  // an aircraft steps at once
    EXPECT_EQ(left.movement, line);
    EXPECT_EQ(std::tuple(left.movement.x, left.movement.y), std::tuple(141, 31));
    EXPECT_TRUE(left.animation_on);
    EXPECT_EQ(std::tuple(left.animation_frames, left.frame_timer, left.countdown, left.shootcount, left.shootflag,
                         left.energy_resistance),
              std::tuple(3u, 7, 20, 10, 3, 6));
    // The spawn event reports the shifted position (140, 30), not the coordinates passed to spawn.
    const core::json::Value json = world.hook_events[1].payload.to_json();
    const auto& payload = *json.get_if<core::json::Object>();
    EXPECT_EQ(*payload.at("x").get_if<std::int64_t>(), 140);
    EXPECT_EQ(*payload.at("y").get_if<std::int64_t>(), 30);

    // Moved left by its width; a ground enemy does not step.
    const simulation::Enemy& right = world.enemies[1];
    // Width 32 moves x from 100 to 68. sy = 84 matches a height of 32 under the same 100 - height
    // / 2 rule.
    EXPECT_EQ(std::tuple(right.x, right.sx, right.sy), std::tuple(68, 68, 84));
    EXPECT_EQ(right.movement, simulation::LineMove::between(68, 30, 68, 384));
    EXPECT_FALSE(right.animation_on);
    EXPECT_EQ(right.animation_frames, 1u);  // a frame count of 0 is raised to 1

    // Even a zero-length first segment takes its step; `done` stays set.
    const simulation::Enemy& still = world.enemies[2];
    // Only the movement advanced; the enemy's own x stays at the spawn value.
    EXPECT_EQ(still.x, 100);
    EXPECT_EQ(std::tuple(still.movement.x, still.movement.y, still.movement.remaining, still.movement.done),
              std::tuple(101, 30, 0, true));
}

TEST(WorldSpawn, BossesAreEasedBelowDifficultyTwo) {
    const auto registry = simulation_test::registry();
    for (const auto& [difficulty, health] : {std::pair(0u, 51), std::pair(1u, 51), std::pair(2u, 101),
                                            std::pair(3u, 101)}) {
        auto pilot = simulation_test::pilot();
        pilot.difficulty = difficulty;
        World world = World::create(id("test:mission_3"), pilot, registry);
        world.spawn(id("test:boss"), 0, 0, registry);
        world.spawn(id("test:game_boss"), 0, 0, registry);
        EXPECT_EQ(world.enemies[0].health, health) << "difficulty " << difficulty;
        // A game boss also fires fewer volleys: 10 - (10 >> 2).
        EXPECT_EQ(world.enemies[1].shootcount, difficulty < 2 ? 8 : 10) << "difficulty " << difficulty;
    }
}

TEST(WorldSpawn, UnknownEnemyChangesNothing) {
    const auto registry = simulation_test::registry();
    World world = World::create(id("test:mission_3"), simulation_test::pilot(), registry);
    const std::string before = world.compact_json();
    // The inner catch checks the message and rethrows, so that EXPECT_THROW still sees the
    // exception type.
    EXPECT_THROW(
        {
            try {
                world.spawn(id("test:ghost"), 0, 0, registry);
            } catch (const core::Error& error) {
                EXPECT_EQ(error.message(), "unknown enemy");
                throw;
            }
        },
        core::Error);
    // A refused spawn leaves the serialized world and the event queue as they were.
    EXPECT_EQ(world.compact_json(), before);
    EXPECT_EQ(world.hook_events.size(), 1u);
}

TEST(WorldLimits, RefusalsUseNoEntityId) {
    const auto registry = simulation_test::registry();
    World world = World::create(id("test:mission_3"), simulation_test::pilot(), registry);
    // Fills both lists to capacity; each creation takes one id, so ids 1 through max_enemies +
    // max_projectiles are used.
    for (std::size_t i = 0; i < simulation::max_enemies; ++i) world.spawn(id("test:drone"), 0, 0, registry);
    for (std::size_t i = 0; i < simulation::max_projectiles; ++i) world.projectile(id("test:gun"), 0, 0, 0, -4, false);
    const std::uint64_t next = world.next_entity;
    EXPECT_EQ(next, 1u + simulation::max_enemies + simulation::max_projectiles);
    const std::size_t events = world.hook_events.size();

    // Passes only if the call throws core::Error with exactly the given message.
    const auto refused = [](auto&& call, const char* message) {
        try {
            call();
            ADD_FAILURE() << "not refused: " << message;
        } catch (const core::Error& error) {
            EXPECT_EQ(error.message(), message);
        }
    };
    refused([&] { world.spawn(id("test:drone"), 0, 0, registry); }, "enemy capacity exceeded");
    refused([&] { world.projectile(id("test:gun"), 0, 0, 0, 0, true); }, "projectile capacity exceeded");
    // The refused calls used no id, added no entity and queued no event.
    EXPECT_EQ(world.next_entity, next);
    EXPECT_EQ(world.enemies.size(), simulation::max_enemies);
    EXPECT_EQ(world.projectiles.size(), simulation::max_projectiles);
    EXPECT_EQ(world.hook_events.size(), events);

    // The next creation that succeeds takes the id the refused one would have had.
    world.enemies.pop_back();
    EXPECT_EQ(world.spawn(id("test:drone"), 0, 0, registry), next);
    world.projectiles.pop_back();
    world.projectile(id("test:gun"), 1, 2, 3, 4, true);
    EXPECT_EQ(world.projectiles.back().entity, next + 1);
}

TEST(WorldProjectile, StartsWhereItIsFiredWithoutAnEvent) {
    World world = World::create(id("test:mission_3"), simulation_test::pilot(), simulation_test::registry());
    world.projectile(id("test:anything"), 10, 20, -3, 4, true);
    const simulation::Projectile& shot = world.projectiles.at(0);
    // Previous position equals the start and age is 0. Velocity and the hostile flag are stored as
    // given. The weapon id is not looked up.
    EXPECT_EQ(std::tuple(shot.entity, shot.x, shot.y, shot.px, shot.py, shot.vx, shot.vy, shot.hostile, shot.age),
              std::tuple(1u, 10, 20, 10, 20, -3, 4, true, 0u));
    EXPECT_FALSE(shot.legacy);
    EXPECT_FALSE(shot.legacy_enemy);
    EXPECT_EQ(world.hook_events.size(), 1u);
}

TEST(WorldEvent, QueuesAnUseEvent) {
    World world = World::create(id("test:mission_3"), simulation_test::pilot(), simulation_test::registry());
    // event queues an OnUse hook for the given source after the mission-start event.
    world.event(id("base:detect"), core::json::Value(core::json::Object{{"entity", 0}}));
    ASSERT_EQ(world.hook_events.size(), 2u);
    EXPECT_EQ(world.hook_events[1].hook, simulation::Hook::OnUse);
    EXPECT_EQ(world.hook_events[1].source, id("base:detect"));
}

// A shield state set on the world and the inventory counts pilot() should hand back for it.
struct HandBack {
    std::int32_t shield;
    std::uint32_t energy_overflow;
    std::optional<std::int32_t> super_shield;  // absent: no inventory entry
    std::uint32_t super_shield_overflow;
    std::uint32_t energy;
    std::optional<std::uint32_t> super_shield_count;
};

TEST(WorldPilot, HandsBackShieldsAsCounts) {
    constexpr auto max = std::numeric_limits<std::uint32_t>::max();
    // Energy is the non-negative shield plus energy_overflow, saturating at the uint32 maximum,
    // and never below 1. So -5 + 0 gives 1, 0 + 7 gives 7, and 80 + 150 gives 230. A super shield
    // count is written only when the inventory has an entry: 40 + 30 gives 70, and -3 plus max
    // saturates to max.
    const std::vector<HandBack> cases{
        {-5, 0, std::nullopt, 0, 1, std::nullopt},  // a lost ship still keeps one unit
        {0, 0, std::nullopt, 0, 1, std::nullopt},
        {0, 7, std::nullopt, 0, 7, std::nullopt},
        {80, 150, 40, 30, 230, 70},
        {60, max, 0, 0, max, 0},  // saturates; an empty super shield may be 0
        {100, 0, -3, max, 100, max},
    };
    const auto registry = simulation_test::registry();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "shield " << c.shield << " overflow " << c.energy_overflow);
        auto start = simulation_test::pilot();
        World world = World::create(id("test:mission_3"), start, registry);
        world.player.shield = c.shield;
        world.energy_overflow = c.energy_overflow;
        if (c.super_shield) {
            // A dummy count ensures the entry exists and shows that pilot() replaces it rather
            // than adding to it.
            world.player.inventory[id("base:super_shield")] = 999;
            world.player.super_shield = *c.super_shield;
        }
        world.super_shield_overflow = c.super_shield_overflow;
        const persistence::Pilot back = world.pilot(start);
        EXPECT_EQ(back.inventory.at(id("base:energy")), c.energy);
        const auto super_entry = back.inventory.find(id("base:super_shield"));
        if (c.super_shield_count) {
            ASSERT_NE(super_entry, back.inventory.end());
            EXPECT_EQ(super_entry->second, *c.super_shield_count);
        } else {
            EXPECT_EQ(super_entry, back.inventory.end());
        }
    }
}

TEST(WorldPilot, ReplacesWhatTheFlightChangedAndKeepsTheRest) {
    const auto registry = simulation_test::registry();
    auto start = simulation_test::pilot();
    start.name = "Ace";
    start.completed = {id("test:mission_2")};
    start.selected = id("base:forward_guns");
    start.script_rng["mod/a.rhai"] = simulation::LegacyRng{9};
    start.inventory.erase(id("base:energy"));
    World world = World::create(id("test:mission_3"), start, registry);
    world.player.credits = 900;
    world.player.inventory[id("base:mega_bomb")] = 2;
    world.player.super_shield_reserves = {5};
    world.player.selected.reset();
    world.player.shield = 64;
    world.shield_recharge_ticks = 33;

    // Credits, inventory, reserves, recharge ticks, selection and mission come from the world,
    // even when the selection was cleared. Name, difficulty, completed missions and script random
    // state come from the starting pilot.
    const persistence::Pilot back = world.pilot(start);
    EXPECT_EQ(back.credits, 900u);
    EXPECT_EQ(back.inventory.at(id("base:mega_bomb")), 2u);
    EXPECT_EQ(back.inventory.at(id("base:energy")), 64u);  // written although the pilot had none
    EXPECT_EQ(back.super_shield_reserves, (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(back.shield_recharge_ticks, 33u);
    EXPECT_FALSE(back.selected);
    EXPECT_EQ(back.mission, id("test:mission_3"));
    EXPECT_EQ(back.name, "Ace");
    EXPECT_EQ(back.difficulty, start.difficulty);
    EXPECT_EQ(back.completed, start.completed);
    EXPECT_EQ(back.script_rng, start.script_rng);
}

TEST(WorldProjectileAsset, PrefersTheEnemyShotPicture) {
    const auto registry = simulation_test::registry();
    simulation::Projectile shot;
    shot.weapon = id("test:gun");
    // With no enemy shot, the weapon's asset from the registry is used.
    EXPECT_EQ(World::projectile_asset(shot, registry), 77u);
    shot.legacy_enemy = simulation::EnemyProjectile{};
    shot.legacy_enemy->asset = 189;
    // An enemy shot's own asset takes precedence over the weapon's.
    EXPECT_EQ(World::projectile_asset(shot, registry), 189u);
    shot.legacy_enemy.reset();
    shot.weapon = id("test:strip_gun");
    // Both fixture weapons yield no asset, so the caller must handle nullopt.
    EXPECT_EQ(World::projectile_asset(shot, registry), std::nullopt);
    shot.weapon = id("test:bare_gun");
    EXPECT_EQ(World::projectile_asset(shot, registry), std::nullopt);
}

}  // namespace
