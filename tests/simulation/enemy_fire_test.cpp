/*
 * Exercises how content enemies fire and how the player takes damage, mostly by building a Flight
 * from the tick_test fixture, spawning a still gunner and stepping one or more ticks. Firing is
 * observed through the count of hostile projectiles, the gunner's cooldown and the hook events of
 * the tick. The hostile projectile phase is also run on its own with a hand-made TickContext.
 * damage_player is called directly on a bare World to check difficulty scaling, the super shield
 * with its reserves, and the end timer rule.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simulation/rules.hpp"
#include "simulation/tick.hpp"
#include "tick_fixture.hpp"

namespace {

using simulation::Enemy;
using simulation::Hook;
using simulation::Point;
using simulation::Projectile;
using simulation::World;
using tick_test::Flight;
using tick_test::hooks;
using tick_test::id;

// Inventory keys whose counts the damage tests compare with the shield and super shield values.
const content::ContentId energy = id("base:energy");
const content::ContentId super_shield = id("base:super_shield");

// A flight with a content gunner: 16 x 16, still, firing test:enemy_gun
// (speed 4, damage 7) every cooldown + 1 ticks.
Flight gunner_flight(std::uint32_t cooldown, content::WeaponBehavior behavior = content::WeaponBehavior::Straight) {
    // Speed 0 keeps the gunner where it spawns, so its launch point and aim stay fixed from tick
    // to tick.
    Flight flight = tick_test::with_enemy("test:gunner", [cooldown](content::EnemyDef& def) {
        def.speed = 0;
        def.cooldown = cooldown;
        def.weapon = id("test:enemy_gun");
        def.art = tick_test::art(16, 16);
    });
    // Only the behavior changes here; the Scripted case uses it to check the events without a
    // projectile.
    flight.registry.weapons[id("test:enemy_gun")].behavior = behavior;
    return flight;
}

// Counts only hostile projectiles, so a rise across one tick marks a tick in which the gunner
// fired.
std::size_t hostile_count(const World& world) {
    return static_cast<std::size_t>(
        std::count_if(world.projectiles.begin(), world.projectiles.end(), [](const Projectile& p) {
            return p.hostile;
        }));
}

TEST(ContentEnemyFire, FiresOnItsFirstTickOnScreenThenEveryCooldownPlusOne) {
    Flight flight = gunner_flight(10);
    flight.world.spawn(id("test:gunner"), 100, 50, flight.registry);
    std::vector<std::uint64_t> firing_ticks;
    for (int t = 0; t < 25; ++t) {
        const std::size_t before = hostile_count(flight.world);
        flight.tick();
        // tick() leaves world.tick one past the tick it ran, so the first shot, after which
        // world.tick reads 1, is recorded as tick 0.
        if (hostile_count(flight.world) > before) firing_ticks.push_back(flight.world.tick - 1);
    }
    // With cooldown 10 the gap between shots is 11 ticks, so 25 ticks hold shots at 0, 11 and 22
    // and no fourth.
    EXPECT_EQ(firing_ticks, (std::vector<std::uint64_t>{0, 11, 22}));
}

TEST(ContentEnemyFire, TheCooldownRunsOnlyWhileOnTheScreen) {
    struct Case {
        std::int32_t y;
        std::uint32_t cooldown_after;
    };
    // The cases bracket the screen edges for the 16-tall gunner. At y -16 it ends just above row 0
    // and its cooldown stays 5, while at -15 one row shows and it counts down to 4. At 199 its top
    // row is inside and it counts down, while at 200 it lies below the screen and stays at 5.
    for (const Case& c : std::vector<Case>{{-16, 5}, {-15, 4}, {199, 4}, {200, 5}}) {
        Flight flight = gunner_flight(10);
        flight.world.spawn(id("test:gunner"), 100, c.y, flight.registry);
        // A nonzero cooldown makes one tick's countdown visible, from 5 to 4, without a shot
        // falling due.
        flight.world.enemies[0].cooldown = 5;
        flight.tick();
        EXPECT_EQ(flight.world.enemies[0].cooldown, c.cooldown_after) << c.y;
    }
    // A dying content enemy does not fire.
    Flight dying = gunner_flight(10);
    dying.world.spawn(id("test:gunner"), 100, 50, dying.registry);
    // Zero health counts as dying, so this gunner fires nothing even though y 50 is on screen.
    dying.world.enemies[0].health = 0;
    dying.tick();
    EXPECT_EQ(hostile_count(dying.world), 0u);
}

TEST(ContentEnemyFire, ShotsAimAtTheCraftAndRaiseTwoOnFire) {
    Flight flight = gunner_flight(10);
    World& world = flight.world;
    world.spawn(id("test:gunner"), 100, 50, flight.registry);
    // Clearing first leaves only the events raised by this one tick.
    world.hook_events.clear();
    flight.tick();
    // From (108, 66) toward (160, 176): (52, 110) scaled to speed 4.
    ASSERT_EQ(world.projectiles.size(), 1u);
    const Projectile& shot = world.projectiles[0];
    EXPECT_TRUE(shot.hostile);
    // The launch point is (100 + 8, 50 + 16): the horizontal centre of the 16-wide art and its
    // bottom edge.
    EXPECT_EQ((Point{shot.px, shot.py}), (Point{108, 66}));
    EXPECT_EQ((Point{shot.vx, shot.vy}), (Point{1, 4}));
    EXPECT_EQ((Point{shot.x, shot.y}), (Point{109, 70}));  // moved in the same tick
    EXPECT_EQ(shot.age, 1u);
    // Two OnFire events sit between the tick's two OnTick events. The first has the weapon as
    // source; the second has the gunner as source, and only its payload names the weapon.
    EXPECT_EQ(hooks(world), (std::vector{Hook::OnTick, Hook::OnFire, Hook::OnFire, Hook::OnTick}));
    EXPECT_EQ(world.hook_events[1].source, id("test:enemy_gun"));
    EXPECT_EQ(world.hook_events[1].payload,
              tick_test::object({{"entity", 1}, {"x", 108}, {"y", 66}, {"hostile", true}, {"tick", 0}}));
    EXPECT_EQ(world.hook_events[2].source, id("test:gunner"));
    EXPECT_EQ(world.hook_events[2].payload, tick_test::object({{"entity", 1},
                                                               {"weapon", "test:enemy_gun"},
                                                               {"x", 108},
                                                               {"y", 66},
                                                               {"hostile", true},
                                                               {"tick", 0}}));
}

// A Scripted weapon still goes through the firing step, so both OnFire events appear, but the
// simulation makes no projectile of its own.
TEST(ContentEnemyFire, ScriptedWeaponsRaiseBothEventsButMakeNoShot) {
    Flight flight = gunner_flight(10, content::WeaponBehavior::Scripted);
    flight.world.spawn(id("test:gunner"), 100, 50, flight.registry);
    flight.world.hook_events.clear();
    flight.tick();
    EXPECT_TRUE(flight.world.projectiles.empty());
    EXPECT_EQ(hooks(flight.world), (std::vector{Hook::OnTick, Hook::OnFire, Hook::OnFire, Hook::OnTick}));
}

// Runs only the hostile projectile phase. Each shot moves by its velocity, then hits when it lies
// less than ten pixels from (160, 176) on both axes: 9 hits and 10 misses. A hit costs the 7
// damage of test:enemy_gun from a shield of 100.
TEST(HostileContentShots, FlyAndHitWithinTenPixelsOfTheCentre) {
    struct Case {
        Point from;
        Point velocity;
        bool hits;
    };
    const std::vector<Case> cases{
        {{150, 160}, {1, 7}, true},    // lands on (151, 167): 9 from the centre each way
        {{150, 160}, {0, 6}, false},   // (150, 166): 10 to the left
        {{170, 186}, {-1, -1}, true},  // (169, 185)
        {{300, 10}, {0, 4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.x);
        Flight flight;
        World& world = flight.world;
        world.projectile(id("test:enemy_gun"), c.from.x, c.from.y, c.velocity.x, c.velocity.y, true);
        const simulation::Input input;
        // A default Input and the world's mission are all this phase needs, and the context
        // collects the removals it asks for.
        simulation::TickContext tick(input, flight.registry, flight.registry.missions.at(world.mission));
        simulation::phase::hostile_projectiles(world, tick);
        EXPECT_EQ(world.projectiles[0].x, c.from.x + c.velocity.x);
        EXPECT_EQ(world.projectiles[0].age, 1u);
        EXPECT_EQ(world.player.shield, c.hits ? 93 : 100);
        const std::vector<simulation::EntityId> listed = c.hits ? std::vector<simulation::EntityId>{1}
                                                                : std::vector<simulation::EntityId>{};
        // A hit leaves the projectile in world.projectiles and only lists its id, 1 for the one
        // shot made here, in projectile_removals, so the removal happens in a later step.
        EXPECT_EQ(tick.projectile_removals, listed);
    }
}

// On difficulty 0 the amount is halved, rounded down but never below 1: 1 costs 1, 2 costs 1, 5
// costs 2. Higher difficulties take the full amount. The shield stops at 0, so 60 on 50 leaves 0,
// and -4 raises 50 to 54.
TEST(DamagePlayer, ShieldTakesTheHitHalvedOnTheEasiestDifficulty) {
    struct Case {
        std::uint32_t difficulty;
        std::int32_t shield;
        std::int32_t amount;
        std::int32_t shield_after;
    };
    const std::vector<Case> cases{
        {0, 50, 1, 49},  {0, 50, 5, 48}, {0, 50, 2, 49}, {1, 50, 5, 45},
        {3, 50, 60, 0},  {1, 50, -4, 54},  // a negative amount heals
    };
    for (const Case& c : cases) {
        World world;
        world.difficulty = c.difficulty;
        world.player.shield = c.shield;
        world.player.inventory[energy] = 0;
        world.energy_overflow = 20;
        simulation::damage_player(world, c.amount);
        EXPECT_EQ(world.player.shield, c.shield_after);
        // The energy count follows the shield plus energy_overflow, for example 49 + 20 gives 69.
        EXPECT_EQ(world.player.inventory[energy], static_cast<std::uint32_t>(c.shield_after + 20));
        EXPECT_EQ(world.sounds, std::vector<std::uint32_t>{144});  // the hit sound
        EXPECT_TRUE(world.visual_effects.empty());
    }
}

// While a super shield is up it takes the whole hit and the shield stays at 80. The
// base:super_shield count tracks the super shield plus super_shield_overflow, so 35 + 30 gives 65.
// A broken shield is replaced by the front reserve: 150 splits into 100 on the shield and 50 of
// overflow, and 40 gives 40 and 0. With no reserve left, the inventory entry is erased.
TEST(DamagePlayer, SuperShieldAbsorbsAndReservesTakeOver) {
    struct Case {
        std::string name;
        std::int32_t super_shield;
        std::uint32_t overflow;
        std::vector<std::uint32_t> reserves;
        std::int32_t amount;
        std::int32_t super_after;
        std::uint32_t overflow_after;
        std::optional<std::uint32_t> count_after;
        std::vector<std::uint32_t> reserves_after;
    };
    const std::vector<Case> cases{
        {"absorbed", 60, 30, {}, 25, 35, 30, 65, {}},
        {"exactly spent", 25, 0, {40}, 25, 0, 0, 0, {40}},
        // The rest of the hit is lost; the next reserve takes over whole.
        {"broken, big reserve next", 10, 5, {150, 40}, 30, 100, 50, 150, {40}},
        {"broken, small reserve next", 10, 0, {40}, 30, 40, 0, 40, {}},
        {"broken, no reserve", 10, 7, {}, 30, 0, 0, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        // Difficulty 2 takes the full amount, so 25 on 60 leaves 35.
        world.difficulty = 2;
        world.player.shield = 80;
        world.player.super_shield = c.super_shield;
        world.super_shield_overflow = c.overflow;
        world.player.super_shield_reserves = c.reserves;
        world.player.inventory[super_shield] = 1;
        simulation::damage_player(world, c.amount);
        EXPECT_EQ(world.player.shield, 80);
        EXPECT_EQ(world.player.super_shield, c.super_after);
        EXPECT_EQ(world.super_shield_overflow, c.overflow_after);
        const auto count = world.player.inventory.find(super_shield);
        // A missing entry reads as nullopt, which tells the erased entry of the no-reserve case
        // apart from an exactly spent shield that keeps a count of 0.
        EXPECT_EQ(count == world.player.inventory.end() ? std::nullopt : std::optional(count->second), c.count_after);
        EXPECT_EQ(world.player.super_shield_reserves, c.reserves_after);
        EXPECT_EQ(world.sounds, std::vector<std::uint32_t>{184});  // the super-shield sound
        EXPECT_EQ(world.visual_effects, (std::vector{simulation::VisualEffect::at({0, 0}, 14, 0)}));
    }
}

// With legacy_transition set and end_timer nonzero, the hit is ignored: there is no shield loss
// and no sound.
TEST(DamagePlayer, NothingHurtsWhileAGameLevelsEndTimerRuns) {
    World world;
    world.difficulty = 1;
    world.player.shield = 50;
    world.end_timer = 30;
    world.legacy_transition = true;
    simulation::damage_player(world, 10);
    EXPECT_EQ(world.player.shield, 50);
    EXPECT_TRUE(world.sounds.empty());
    EXPECT_EQ(world.rng.seed, 0);

    world.legacy_transition = false;  // content missions have no such timer rule
    simulation::damage_player(world, 10);
    // Difficulty 1 takes the full 10 from 50.
    EXPECT_EQ(world.player.shield, 40);
}

}  // namespace
