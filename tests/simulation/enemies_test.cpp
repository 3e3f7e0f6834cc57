/*
 * Drives the enemy part of the simulation tick through the Flight helper from tick_fixture.
 * Mission spawn lists feed World::spawn as their entries come due, and spawned enemies then walk
 * their paths or script velocity. Ground enemies scroll, enemies that ram the player trade damage,
 * dead enemies blast, pay and drop, and enemies off the screen are removed. Each test builds a
 * registry, adjusts one enemy or mission, ticks, then reads enemies, effects, pickups and hook
 * events back. The hook order checked here shows each living enemy reporting before the mission's
 * own OnTick.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "simulation/tick.hpp"
#include "tick_fixture.hpp"

namespace {

using simulation::Effect;
using simulation::EffectKind;
using simulation::Enemy;
using simulation::Hook;
using simulation::Point;
using simulation::World;
using tick_test::Flight;
using tick_test::hooks;
using tick_test::id;
using tick_test::with_enemy;

content::SpawnDef spawn_of(std::uint64_t tick, const char* enemy, std::int32_t x, std::int32_t y,
                           std::uint32_t difficulty = 0) {
    // difficulty defaults to 0, which the default pilot flies in the content mission.
    content::SpawnDef spawn;
    spawn.tick = tick;
    spawn.enemy = id(enemy);
    spawn.x = x;
    spawn.y = y;
    spawn.difficulty = difficulty;
    return spawn;
}

// An effect made in a tick's enemy phase, after that tick's ageing.
Effect aged(Effect effect) {
    // Compared as whole Effect values, so the age has to match as well.
    effect.age = 1;
    return effect;
}

TEST(SpawnPhase, TakesDueSpawnsInListOrder) {
    content::Registry registry = tick_test::registry();
    // The list is read from spawn_cursor and stops at the first entry not yet due, so the entry
    // due at tick 0 waits behind the one due at tick 2.
    auto& spawns = registry.missions[tick_test::content_mission].spawns;
    // The spawn listed second is due first, but waits for the first.
    spawns = {spawn_of(2, "test:drone", 10, 20), spawn_of(0, "test:drone", 30, 40),
              spawn_of(2, "test:drone", 50, 60, 2)};
    Flight flight(registry, tick_test::content_mission);
    World& world = flight.world;
    // These run world ticks 0 and 1. Nothing is taken yet because the head of the list is due at
    // tick 2.
    flight.tick();
    flight.tick();
    EXPECT_TRUE(world.enemies.empty());
    EXPECT_EQ(world.spawn_cursor, 0u);
    flight.tick();  // tick 2: the first two arrive; the third needs difficulty 2
    ASSERT_EQ(world.enemies.size(), 2u);
    EXPECT_EQ(world.enemies[0].sx, 10);
    EXPECT_EQ(world.enemies[1].sx, 30);
    // The third entry is passed over for its difficulty yet still counted. The hooks run: one
    // mission OnTick for each of ticks 0 and 1, then two OnSpawn, the new enemies' OnTick and the
    // mission's own.
    EXPECT_EQ(world.spawn_cursor, 3u);
    // Spawned enemies take their first turn in the same tick.
    EXPECT_EQ(world.enemies[0].age, 1u);
    // The mission's own "on_tick" closes every tick.
    EXPECT_EQ(hooks(world), (std::vector{Hook::OnTick, Hook::OnTick, Hook::OnSpawn, Hook::OnSpawn, Hook::OnTick,
                                         Hook::OnTick, Hook::OnTick}));
}

TEST(SpawnPhase, GameLevelsSpawnByDifficultyCodeAroundTheCentre) {
    struct Case {
        std::uint32_t difficulty;
        std::vector<std::int32_t> spawned;  // the codes that flew
    };
    // Codes 0, 2 and 6 never fly. Code 3 flies at every difficulty, 4 from difficulty 2 and 5 from
    // 3.
    const std::vector<Case> cases{
        {0, {3}},
        {1, {3}},
        {2, {3, 4}},
        {3, {3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty);
        content::Registry registry = tick_test::registry();
        auto& spawns = registry.missions[tick_test::game_level].spawns;
        // The code rides in x so the spawned enemies tell which flew.
        for (const std::uint32_t code : {0u, 2u, 3u, 4u, 5u, 6u}) {
            spawns.push_back(spawn_of(0, "test:drone", static_cast<std::int32_t>(code) * 10, 60, code));
        }
        persistence::Pilot pilot = tick_test::pilot();
        pilot.difficulty = c.difficulty;
        Flight flight(registry, tick_test::game_level, pilot);
        flight.tick();
        std::vector<std::int32_t> flew;
        for (const Enemy& enemy : flight.world.enemies) {
            // Placed at (x - 16 / 2 + 16, y - 16 / 2).
            EXPECT_EQ(enemy.sy, 52);
            // x was code × 10, and centring on the 16-pixel art then the shift of 16 adds 8, so
            // code 4 lands at sx 48 and (48 - 8) / 10 gives 4 back.
            flew.push_back((enemy.sx - 8) / 10);
        }
        EXPECT_EQ(flew, c.spawned);
        EXPECT_EQ(flight.world.spawn_cursor, 6u);  // skipped spawns are used up
    }
}

TEST(SpawnPhase, ARefusedSpawnFailsTheTick) {
    content::Registry registry = tick_test::registry();
    // The spawn names an enemy the registry lacks. The error comes out of tick itself.
    registry.missions[tick_test::content_mission].spawns = {spawn_of(0, "test:nobody", 0, 0)};
    Flight flight(registry, tick_test::content_mission);
    EXPECT_THROW(flight.tick(), core::Error);
}

// The targets an enemy heads for, in order, over `ticks` ticks.
std::vector<std::int32_t> targets_walked(Flight& flight, int ticks) {
    std::vector<std::int32_t> targets;
    // Target, path index and direction together. An entry is added when any of them changes, so
    // the same x appears twice when the index moves along a zero-length segment.
    std::optional<std::tuple<std::int32_t, std::uint64_t, bool>> last;
    // Stops early once the enemy is gone.
    for (int t = 0; t < ticks && !flight.world.enemies.empty(); ++t) {
        const Enemy& e = flight.world.enemies[0];
        const auto now = std::make_tuple(e.movement.tx, e.path_index, e.reversed);
        if (now != last) targets.push_back(e.movement.tx);
        last = now;
        flight.tick();
    }
    return targets;
}

TEST(PathWalk, ARepeatingPathWalksBackAndForth) {
    Flight flight = with_enemy("test:patrol", [](content::EnemyDef& def) {
        def.speed = 2;
        def.repeat = true;
        def.path = {{0, 0}, {6, 0}, {12, 0}, {18, 0}};
    });
    // Path points are offsets from the spawn point, so (6, 0) becomes x 106.
    flight.world.spawn(id("test:patrol"), 100, 50, flight.registry);
    // The last point is targeted twice (a zero-length segment) before the
    // walk turns, and the turn back happens at the first point.
    EXPECT_EQ(targets_walked(flight, 60),
              (std::vector<std::int32_t>{100, 106, 112, 118, 118, 112, 106, 100, 106, 112, 118, 118, 112, 106, 100, 106,
                                          112, 118, 118, 112, 106}));
    // A repeating walk never removes the enemy.
    EXPECT_EQ(flight.world.enemies.size(), 1u);
}

TEST(PathWalk, APathWithoutRepeatEndsAtItsLastPoint) {
    Flight flight = with_enemy("test:pass", [](content::EnemyDef& def) { def.path = {{0, 0}, {4, 0}}; });
    World& world = flight.world;
    world.spawn(id("test:pass"), 100, 50, flight.registry);
    std::vector<std::int32_t> xs;
    while (!world.enemies.empty() && xs.size() < 20) {
        // The first path point is the spawn point, so x stays at 100 after the first tick. The
        // enemy reaches 104 in the fifth tick and is removed in that same tick, so 104 is never
        // recorded.
        flight.tick();
        if (!world.enemies.empty()) xs.push_back(world.enemies[0].x);
    }
    EXPECT_EQ(xs, (std::vector<std::int32_t>{100, 101, 102, 103}));
    EXPECT_EQ(world.tick, 5u);  // gone in the tick it stood on its last point
}

TEST(PathWalk, SpeedSetsTheStepsPerTickAndPathlessEnemiesSinkStraightDown) {
    struct Case {
        std::int32_t speed;
        std::vector<Point> path;
        std::vector<Point> positions;  // after each tick
    };
    // On a path the first tick leaves the enemy in place, for the first point is where it spawned.
    // A pathless enemy sinks by its speed from the first tick, and speed 0 holds either still.
    const std::vector<Case> cases{
        {0, {{0, 0}, {30, 0}}, {{100, 50}, {100, 50}, {100, 50}}},
        {3, {{0, 0}, {30, 0}}, {{100, 50}, {103, 50}, {106, 50}}},
        {3, {}, {{100, 53}, {100, 56}, {100, 59}}},
        {0, {}, {{100, 50}, {100, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        Flight flight = with_enemy("test:mover", [&c](content::EnemyDef& def) {
            def.speed = c.speed;
            def.path = c.path;
        });
        flight.world.spawn(id("test:mover"), 100, 50, flight.registry);
        for (const Point& expected : c.positions) {
            flight.tick();
            const Enemy& e = flight.world.enemies.at(0);
            EXPECT_EQ((Point{e.x, e.y}), expected);
        }
    }
}

TEST(PathWalk, ScriptVelocityReplacesThePath) {
    Flight flight = with_enemy("test:mover", [](content::EnemyDef& def) { def.path = {{0, 0}, {30, 0}}; });
    flight.world.spawn(id("test:mover"), 100, 50, flight.registry);
    flight.world.enemies[0].vx = -3;
    flight.world.enemies[0].vy = 2;
    // Copied to show that script velocity moves the enemy without touching the path's line state.
    const simulation::LineMove line = flight.world.enemies[0].movement;
    flight.tick();
    EXPECT_EQ((Point{flight.world.enemies[0].x, flight.world.enemies[0].y}), (Point{97, 52}));
    EXPECT_EQ(flight.world.enemies[0].movement, line);
}

TEST(GroundEnemies, ScrollDownAndNeverRamThePlayer) {
    Flight flight;
    World& world = flight.world;
    world.spawn(id("test:tank"), 144, 160, flight.registry);
    flight.tick();
    // The tank spawns on the player's own position, (144, 160), yet only scrolls a pixel and takes
    // no shield.
    EXPECT_EQ(world.enemies[0].y, 161);
    EXPECT_EQ(world.player.shield, 100);
}

TEST(Ramming, OnlyAnEnemyHoldingThePlayersCentreStrictlyInside) {
    struct Case {
        std::string name;
        Point at;  // the enemy's corner; 16 x 16, the player's centre is (160, 176)
        bool rams;
    };
    // The 16 × 16 box covers pixels x to x + 15, and the centre must lie strictly between its
    // edges: 145 + 15 = 160 touches the centre and does not ram, while 146 + 15 = 161 does.
    const std::vector<Case> cases{
        {"centre inside", {150, 170}, true},
        {"left edge on the centre", {160, 170}, false},
        {"right edge on the centre", {145, 170}, false},
        {"one pixel further in", {146, 162}, true},
        {"bottom edge on the centre", {150, 161}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flight flight = with_enemy("test:rammer", [](content::EnemyDef& def) {
            def.speed = 0;
            def.health = 20;
            def.art = tick_test::art(16, 16);
        });
        flight.world.spawn(id("test:rammer"), c.at.x, c.at.y, flight.registry);
        flight.tick();
        // Here a ram costs the enemy 16 health and the player 16 >> 2 = 4 shield.
        EXPECT_EQ(flight.world.enemies[0].health, c.rams ? 4 : 20);
        EXPECT_EQ(flight.world.player.shield, c.rams ? 96 : 100);
    }
}

TEST(Ramming, AWeakEnemyDiesInTheSameTickAndStillHurts) {
    Flight flight = with_enemy("test:rammer", [](content::EnemyDef& def) {
        def.speed = 0;
        def.health = 16;
        def.reward = 25;
        def.art = tick_test::art(40, 24);
    });
    World& world = flight.world;
    // The 40 × 24 enemy covers the centre and dies in the ram's tick, paying its reward and
    // blasting at its own centre, 150 + 20 and 170 + 12.
    world.spawn(id("test:rammer"), 150, 170, flight.registry);
    flight.tick();
    EXPECT_TRUE(world.enemies.empty());
    EXPECT_EQ(world.player.shield, 90);  // max(40, 24) >> 2
    EXPECT_EQ(world.player.credits, 25u);
    EXPECT_EQ(world.effects, (std::vector{aged(Effect::at(170, 182, EffectKind::AirBlast, false))}));
}

TEST(EnemyDeath, ContentEnemiesBlastPayAndDrop) {
    Flight flight = with_enemy("test:carrier", [](content::EnemyDef& def) {
        def.speed = 0;
        def.reward = 7;
        def.drop = id("test:medkit");
        def.art = tick_test::art(32, 16);
    });
    World& world = flight.world;
    // Five credits below the uint32 maximum, so the carrier's 7 alone would pass it and the total
    // has to saturate.
    world.player.credits = 4294967290u;
    world.spawn(id("test:carrier"), 40, 30, flight.registry);
    world.spawn(id("test:tank"), 80, 30, flight.registry);
    // Clearing the spawn hooks leaves only what the tick reports.
    world.hook_events.clear();
    // Zero and negative health both count as dead in the next enemy phase.
    world.enemies[0].health = 0;
    world.enemies[1].health = -5;
    const std::int32_t seed = world.rng.seed;
    flight.tick();

    EXPECT_TRUE(world.enemies.empty());
    EXPECT_EQ(world.player.credits, 4294967295u);  // saturates
    // The carrier blasts in the air at its centre, 40 + 16 and 30 + 8, while the tank, flagged
    // ground, leaves a GroundBlast.
    EXPECT_EQ(world.effects, (std::vector{aged(Effect::at(56, 38, EffectKind::AirBlast, false)),
                                          aged(Effect::at(96, 47, EffectKind::GroundBlast, true))}));
    ASSERT_EQ(world.pickups.size(), 1u);
    EXPECT_EQ(world.pickups[0].item, id("test:medkit"));
    EXPECT_EQ((Point{world.pickups[0].x, world.pickups[0].y}), (Point{40, 31}));  // fell a pixel in the same tick
    // Ids 1 and 2 went to the two enemies, so the pickup takes 3.
    EXPECT_EQ(world.pickups[0].entity, 3u);
    EXPECT_FALSE(world.pickups[0].legacy.has_value());
    EXPECT_EQ(world.rng.seed, seed);  // content deaths draw nothing
    // Dead enemies report OnDeath instead of OnTick, and the mission's OnTick still follows.
    ASSERT_EQ(hooks(world), (std::vector{Hook::OnDeath, Hook::OnDeath, Hook::OnTick}));
    // The death payload carries the spawn corner, not the blast's centre.
    EXPECT_EQ(world.hook_events[0].payload, tick_test::object({{"entity", 1}, {"x", 40}, {"y", 30}}));
}

TEST(EnemyPhase, LivingEnemiesReportTheirTickAndLeavingOnesAreRemoved) {
    // A single-point repeating path at speed 0 holds each enemy where it spawned, so only its
    // position decides whether it stays.
    Flight flight = with_enemy("test:idle", [](content::EnemyDef& def) {
        def.speed = 0;
        def.path = {{0, 0}};
        def.repeat = true;
    });
    World& world = flight.world;
    struct Case {
        Point at;
        bool stays;
    };
    // An enemy stays while y ≤ 240, x ≤ 360 and x ≥ -72, and one pixel further out it is removed
    // in the tick.
    const std::vector<Case> cases{
        {{100, 240}, true}, {{100, 241}, false}, {{360, 50}, true}, {{361, 50}, false},
        {{-72, 50}, true},  {{-73, 50}, false},
    };
    for (const Case& c : cases) world.spawn(id("test:idle"), c.at.x, c.at.y, flight.registry);
    world.hook_events.clear();
    flight.tick();
    std::vector<std::int32_t> kept;
    // Packs x and y into one number: -72 and 50 give -72000 + 50 = -71950.
    for (const Enemy& e : world.enemies) kept.push_back(e.x * 1000 + e.y);
    EXPECT_EQ(kept, (std::vector<std::int32_t>{100240, 360050, -71950}));
    ASSERT_EQ(world.hook_events.size(), 4u);  // three enemies' and the mission's
    const auto& event = world.hook_events[0];
    EXPECT_EQ(event.hook, Hook::OnTick);
    EXPECT_EQ(event.source, id("test:idle"));
    // Each living enemy's OnTick carries its health, the world tick of the report and the player's
    // position.
    EXPECT_EQ(event.payload, tick_test::object({{"entity", 1},
                                                {"x", 100},
                                                {"y", 240},
                                                {"health", 10},
                                                {"tick", 0},
                                                {"player_x", 144},
                                                {"player_y", 160}}));
}

}  // namespace
