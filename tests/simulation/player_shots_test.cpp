/*
 * Checks the two projectile phases: `game_shots` for weapons from the legacy weapon table and
 * `content_shots` for weapons defined in the content registry. `game_weapon` turns a table row
 * into a content id. `game_shot` appends a player projectile with legacy state whose line runs
 * straight up to y 0. `shot_registry` adds three content weapons with distinct behaviours and
 * targets. Each test places enemies, tiles and shots on a `Flight`, runs a single phase through
 * `flight_test::run` and inspects health, terrain, visual effects, hook events and how many random
 * numbers were drawn.
 */
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flight_fixture.hpp"
#include "legacy_tables/legacy_tables.hpp"

namespace {

using simulation::EntityId;
using simulation::Hook;
using simulation::LineMove;
using simulation::Projectile;
using simulation::VisualEffect;
using simulation::World;
using tick_test::Flight;
using tick_test::id;
using flight_test::run;

// `index` must be a valid row of `legacy_tables::weapon_rows`. The row's id text becomes the
// content id.
content::ContentId game_weapon(std::uint32_t index) { return id(std::string(legacy_tables::weapon_rows[index].id)); }

// A shot of game weapon `index` standing on (x, y), its line aimed straight up.
Projectile& game_shot(World& world, std::uint32_t index, std::int32_t x, std::int32_t y, std::int32_t speed = 0) {
    // The last argument false makes it a player shot, and the velocity points up at `speed`.
    world.projectile(game_weapon(index), x, y, 0, -speed, false);
    auto& state = world.projectiles.back().legacy.emplace();
    // The legacy line runs from the shot's spot straight up to y 0. Tests change its target or
    // `done` flag afterwards to test other paths.
    state.movement = LineMove::between(x, y, x, 0);
    state.speed = speed;
    // Records the craft's centre as the start: (160, 176) for the fixture's default position.
    state.start = {world.player.x + 16, world.player.y + 16};
    return world.projectiles.back();
}

// The test registry with a few more content weapons and the game's weapons
// dealing their table damage.
content::Registry shot_registry(content::Registry registry = tick_test::registry()) {
    // Each added weapon deals 5 at speed 4 and is owned by "test". Only behaviour and target class
    // differ between them.
    const auto weapon = [&registry](const char* text, content::WeaponBehavior behavior, content::Target target) {
        content::WeaponDef def;
        def.id = id(text);
        def.name = text;
        def.damage = 5;
        def.speed = 4;
        def.behavior = behavior;
        def.target = target;
        registry.weapons.emplace(def.id, def);
        registry.owners.emplace(def.id, "test");
    };
    // The shell reaches the tank that the blaster skips, and the seeker only hunts ground units.
    weapon("test:shell", content::WeaponBehavior::Straight, content::Target::All);
    weapon("test:seeker", content::WeaponBehavior::Homing, content::Target::Ground);
    weapon("test:ray", content::WeaponBehavior::Beam, content::Target::All);
    return registry;
}

// Effect kinds in the order the phase added them, so tests can compare sequences.
std::vector<std::uint8_t> visual_kinds(const World& world) {
    std::vector<std::uint8_t> kinds;
    for (const VisualEffect& effect : world.visual_effects) kinds.push_back(effect.kind);
    return kinds;
}

// `health_lost` and `reported` differ where difficulty doubles the damage. For example, weapon 1
// at difficulty 0 takes 4 health but reports its table damage 2 in the hook payloads.
struct ClassCase {
    std::uint32_t weapon;
    bool ground;
    std::uint32_t difficulty;
    std::int32_t health_lost;  // 0: missed
    std::int32_t reported;
    std::vector<std::uint8_t> kinds;  // empty on a hit: one of 9 and 10, drawn
};

TEST(GameShots, HitTheEnemiesOfTheirTargetClass) {
    const std::vector<ClassCase> cases{
        {0, false, 1, 1, 1, {}},           // class 0: everything
        {0, true, 0, 1, 1, {}},
        {1, false, 0, 4, 2, {}},           // class 1: air, doubled at difficulty 0
        {1, false, 1, 2, 2, {}},
        {1, true, 1, 0, 0, {}},
        {8, true, 0, 40, 20, {7, 10}},     // class 2: ground, doubled; the missile smokes
        {8, false, 0, 0, 0, {7}},
        {2, true, 0, 2, 2, {}},            // class 3: everything, never doubled
        {9, true, 1, 5, 5, {2}},           // class 4: ground, always 5
        {9, false, 1, 0, 0, {}},
        {10, false, 1, 1, 1, {9, 11}},     // class 5: air, 1, and the drain
        {10, true, 1, 0, 0, {}},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "weapon " << c.weapon << (c.ground ? " ground" : " air") << " difficulty "
                                        << c.difficulty);
        Flight flight;
        World& world = flight.world;
        world.difficulty = c.difficulty;
        // The shot at (108, 58) sits on the spawned enemy's centre, 8 pixels in from its (100, 50)
        // corner.
        const EntityId enemy = world.spawn(id(c.ground ? "test:tank" : "test:drone"), 100, 50, flight.registry);
        // 100 health keeps every case's damage, up to 40, visible without killing.
        world.enemies[0].health = 100;
        // Clears events raised by the spawn so only the hit's events are counted.
        world.hook_events.clear();
        const EntityId shot = game_shot(world, c.weapon, 108, 58).entity;
        // The seed is captured so the number of random draws the hit makes can be counted.
        const std::int32_t seed = world.rng.seed;
        run(flight, simulation::phase::game_shots);

        EXPECT_EQ(world.enemies[0].health, 100 - c.health_lost);
        if (c.health_lost == 0) {
            EXPECT_TRUE(world.hook_events.empty());
            EXPECT_EQ(visual_kinds(world), c.kinds);
            continue;
        }
        const std::vector<std::uint8_t> kinds = visual_kinds(world);
        // A plain hit draws exactly one random number to pick spark kind 9 or 10. Cases with
        // listed kinds draw nothing and add only those effects.
        if (c.kinds.empty()) {
            EXPECT_EQ(flight_test::draws_between(seed, world.rng.seed), 1u);
            ASSERT_EQ(kinds.size(), 1u);
            EXPECT_TRUE(kinds[0] == 9 || kinds[0] == 10);
        } else {
            EXPECT_EQ(world.rng.seed, seed);
            EXPECT_EQ(kinds, c.kinds);
        }
        // A hit raises two hooks: first one to the enemy's definition with the weapon and the
        // remaining health, then one to the weapon without those two fields.
        ASSERT_EQ(world.hook_events.size(), 2u);
        const content::ContentId weapon = game_weapon(c.weapon);
        EXPECT_EQ(world.hook_events[0].source, world.enemies[0].definition);
        EXPECT_EQ(world.hook_events[0].payload,
                  tick_test::object({{"entity", enemy},
                                     {"projectile", shot},
                                     {"weapon", weapon.str()},
                                     {"damage", c.reported},
                                     {"x", 108},
                                     {"y", 58},
                                     {"health", 100 - c.health_lost}}));
        EXPECT_EQ(world.hook_events[1].source, weapon);
        EXPECT_EQ(world.hook_events[1].payload,
                  tick_test::object(
                      {{"entity", enemy}, {"projectile", shot}, {"damage", c.reported}, {"x", 108}, {"y", 58}}));
    }
}

TEST(GameShots, TheEnergyGrabDrainsAGameEnemyThenItsGuns) {
    // `legacy->values[5]` decides whether the grab may take the drone's guns. Both settings are
    // run so the unsusceptible drone shows nothing changes but the drain effect.
    for (const std::int32_t susceptible : {1, 0}) {
        SCOPED_TRACE(susceptible);
        content::Registry registry = tick_test::registry();
        content::EnemyDef& drone = registry.enemies.at(id("test:drone"));
        drone.legacy.emplace();
        drone.legacy->values[5] = susceptible;
        Flight flight(registry, tick_test::content_mission);
        World& world = flight.world;
        world.spawn(id("test:drone"), 100, 50, flight.registry);
        simulation::Enemy& enemy = world.enemies[0];
        enemy.energy_resistance = 3;  // the grab drains 3 per hit
        enemy.shoot_on = true;
        enemy.shootagain = 5;
        // Two grabs of 3 bring `energy_resistance` from 3 to 0 on a susceptible drone. That is
        // when its guns are shut off: `shoot_on` false, `shoot_disabled` set and `shootagain` -1,
        // with one sound event.
        for (int hit = 1; hit <= 2; ++hit) {
            game_shot(world, 10, 108, 58);
            run(flight, simulation::phase::game_shots);
        }
        EXPECT_EQ(enemy.energy_resistance, susceptible ? 0 : 3);
        EXPECT_EQ(enemy.shoot_on, !susceptible);
        EXPECT_EQ(enemy.shoot_disabled, susceptible == 1);
        EXPECT_EQ(enemy.shootagain, susceptible ? -1 : 5);
        // Heard from the drone's centre (108, 58) by the craft's (160, 176).
        if (susceptible) {
            ASSERT_EQ(world.sound_events.size(), 1u);
            EXPECT_EQ(world.sound_events[0], (simulation::SoundEvent{134, 75, 128, 31, 2}));
        } else {
            EXPECT_TRUE(world.sound_events.empty());
        }
        // Each of the two hits adds one kind 11 effect anchored to the drone, whether or not it
        // was susceptible.
        const auto drain = std::count_if(world.visual_effects.begin(), world.visual_effects.end(),
                                         [&enemy](const VisualEffect& e) { return e.kind == 11 && e.anchor == enemy.entity; });
        EXPECT_EQ(drain, 2);
    }
}

TEST(GameShots, LookAtNoMoreThanThirtyEnemiesOnTheScreen) {
    // Five drones above the screen do not count toward the limit. With 29 on-screen drones before
    // it, the target is the 30th and takes weapon 0's 1 damage (10 to 9). With 30 before it, it is
    // the 31st and is never examined.
    for (const int others : {29, 30}) {
        Flight flight;
        World& world = flight.world;
        for (int i = 0; i < 5; ++i) world.spawn(id("test:drone"), 100, -100, flight.registry);  // off the screen
        // Drones at (0, 0) fill the count without lying under the shot at (108, 58).
        for (int i = 0; i < others; ++i) world.spawn(id("test:drone"), 0, 0, flight.registry);
        world.spawn(id("test:drone"), 100, 50, flight.registry);
        game_shot(world, 0, 108, 58);
        run(flight, simulation::phase::game_shots);
        EXPECT_EQ(world.enemies.back().health, others == 29 ? 9 : 10) << others << " before it";
    }
}

TEST(GameShots, FlyUpAcceleratingAndEndTheTickAfterPassingTheTop) {
    Flight flight;
    World& world = flight.world;
    game_shot(world, 0, 160, 20, 8);
    struct Step {
        std::int32_t y, line_y, speed;
        std::uint32_t frame, art_frame;
        bool hit;
    };
    // Starting at y 20 with speed 8, each tick adds 1 to the speed before moving the line: 20 to
    // 11 (speed 9), 11 to 1 (10), 1 to -10 (11). The projectile's own y trails the line by one
    // step, `art_frame` trails `frame` by one, and `hit` is set once the line passes y 0.
    const std::vector<Step> steps{{20, 11, 9, 1, 0, false}, {11, 1, 10, 2, 1, false}, {1, -10, 11, 3, 2, true}};
    for (const Step& step : steps) {
        run(flight, simulation::phase::game_shots);
        ASSERT_EQ(world.projectiles.size(), 1u);
        const Projectile& shot = world.projectiles[0];
        EXPECT_EQ(shot.y, step.y);
        EXPECT_EQ(shot.legacy->movement.y, step.line_y);
        EXPECT_EQ(shot.legacy->speed, step.speed);
        EXPECT_EQ(shot.legacy->frame, step.frame);
        EXPECT_EQ(shot.legacy->art_frame, step.art_frame);
        EXPECT_EQ(shot.legacy->hit, step.hit);
    }
    // The shot flagged on the previous tick is removed on the next run, not in the tick that
    // passed the top.
    run(flight, simulation::phase::game_shots);
    EXPECT_TRUE(world.projectiles.empty());
}

TEST(GameShots, ADelayedShotOffTheScreenTurnsInsteadOfEnding) {
    for (const bool delay : {true, false}) {
        Flight flight;
        World& world = flight.world;
        // Weapon 3 at y 230 starts off the screen's bottom.
        Projectile& shot = game_shot(world, 3, 160, 230, 2);
        shot.legacy->delay = delay;
        run(flight, simulation::phase::game_shots);
        ASSERT_EQ(world.projectiles.size(), delay ? 1u : 0u);
        if (!delay) continue;
        // With `delay`, the shot clears the flag, retargets its line to y 0, steps its speed of 2
        // at once (230 to 228) and adds one kind 7 effect. Without it, the shot is simply removed.
        const auto& state = *world.projectiles[0].legacy;
        EXPECT_FALSE(state.delay);
        EXPECT_EQ(state.movement.ty, 0);  // toward the top
        EXPECT_EQ(state.movement.y, 228);  // moved on at once
        EXPECT_EQ(visual_kinds(world), std::vector<std::uint8_t>{7});
    }
}

TEST(GameShots, ALaserPassesAnEnemyLeftAtMinusOne) {
    Flight flight;
    World& world = flight.world;
    // Three drones stacked in one column above the laser at (108, 100), nearest first.
    for (const std::int32_t y : {50, 20, 10}) world.spawn(id("test:drone"), 100, y, flight.registry);
    world.enemies[0].health = 9;  // the laser deals 10
    world.enemies[1].health = 30;
    world.enemies[2].health = 30;
    world.hook_events.clear();
    game_shot(world, 13, 108, 100);
    run(flight, simulation::phase::game_shots);
    EXPECT_EQ(world.enemies[0].health, -1);
    EXPECT_EQ(world.enemies[1].health, 20);
    EXPECT_EQ(world.enemies[2].health, 30);
    // The second drone's corner is at y 20, so its centre at 28 is where the beam stops. The third
    // drone, behind it, is untouched.
    EXPECT_EQ(world.projectiles[0].legacy->movement.ty, 28);  // the beam ends on the second
    // None of the laser's hits raise hooks here.
    EXPECT_TRUE(world.hook_events.empty());
}

TEST(GameShots, TheTurretTracerShowsForOneTick) {
    Flight flight;
    game_shot(flight.world, 5, 108, 58);
    run(flight, simulation::phase::game_shots);
    ASSERT_EQ(flight.world.projectiles.size(), 1u);
    // The tracer's line is finished after its first tick, but the shot stays for one run to be
    // drawn and goes on the second.
    EXPECT_TRUE(flight.world.projectiles[0].legacy->movement.done);
    run(flight, simulation::phase::game_shots);
    EXPECT_TRUE(flight.world.projectiles.empty());
}

TEST(GameShots, TheBombCratersItsTileTheNeighboursAndHalfTheRowAbove) {
    struct Case {
        std::int32_t x, y;
        std::vector<std::int32_t> health;
    };
    // A game level of 3 x 4 cells, all in the window, whose first row starts
    // at y = -56.
    const std::vector<Case> cases{
        {60, 50, {5, 5, 5, 5, -20, 5, -20, -45, -20, -45, -45, -45}},  // cell 10
        {60, 0, {-20, -45, -20, -45, -45, -45, 5, 5, 5, 5, 5, 5}},     // cell 4
        // Deliberate: cell 3, the second row's first, gets no second blast.
        {20, 0, {-45, 5, 5, -45, -45, 5, 5, 5, 5, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // Builds a game-level flight with a 3 by 4 tile grid.
        Flight flight = flight_test::flight(tick_test::game_level, 3, 4);
        game_shot(flight.world, 9, c.x, c.y, 1);
        run(flight, simulation::phase::game_shots);
        EXPECT_EQ(flight.world.terrain_health, c.health);
        EXPECT_TRUE(flight.world.projectiles.empty());
    }
}

TEST(GameShots, ShotsOnTilesSparkAndEnd) {
    // Content rows of the 2 x 3 grid start at y = 104.
    Flight flight(flight_test::registry(2, {0, 0, 0, 0, 0, 0}), tick_test::content_mission);
    const std::int32_t seed = flight.world.rng.seed;
    // Weapon 0 deals 1, so cell 0 drops from 5 to 4. The shot ends on the tile and draws one
    // random number to choose spark kind 3 or 4.
    game_shot(flight.world, 0, 20, 110, 8);
    run(flight, simulation::phase::game_shots);
    EXPECT_EQ(flight.world.terrain_health[0], 4);
    EXPECT_TRUE(flight.world.projectiles.empty());
    EXPECT_EQ(flight_test::draws_between(seed, flight.world.rng.seed), 1u);
    const auto kinds = visual_kinds(flight.world);
    ASSERT_EQ(kinds.size(), 1u);
    EXPECT_TRUE(kinds[0] == 3 || kinds[0] == 4);
}

TEST(GameShots, TheMegaBombBlastsTheWholeField) {
    // Soft, bare and tough tiles; cell 4 is already dead.
    Flight flight(flight_test::registry(3, {0, 1, 0, 2, 0, 1, 0, 0, 0}), tick_test::content_mission);
    World& world = flight.world;
    world.terrain_dead[4] = true;
    // One drone sits far above the screen, to show the blast is not limited to visible enemies.
    for (const auto& [enemy, y] : std::vector<std::pair<const char*, std::int32_t>>{
             {"test:drone", 50}, {"test:drone", -500}, {"test:tank", 80}}) {
        world.spawn(id(enemy), 100, y, flight.registry);
    }
    // Two hostile shots, one with legacy enemy state, and one ordinary player shot. Only the
    // player shot must survive the blast.
    world.projectile(id("test:enemy_gun"), 10, 10, 0, 4, true);
    world.projectile(id("test:enemy_gun"), 20, 20, 0, 4, true);
    world.projectiles.back().legacy_enemy.emplace();
    const EntityId kept = game_shot(world, 0, 300, 150).entity;
    Projectile& bomb = game_shot(world, 11, 160, 75, 2);
    bomb.legacy->movement.done = true;  // at its target: it ends now
    world.hook_events.clear();
    run(flight, simulation::phase::game_shots);

    // Every spawned enemy starts at 10 and loses the mega bomb's 50, the off-screen one included.
    for (const simulation::Enemy& enemy : world.enemies) EXPECT_EQ(enemy.health, 10 - 50);
    ASSERT_EQ(world.projectiles.size(), 1u);
    EXPECT_EQ(world.projectiles[0].entity, kept);
    // Type 0 tiles drop to -15, type 1 tiles are untouched at 0, the type 2 tile drops to -11, and
    // the already dead cell 4 keeps its 5. Credits are 20 for each of the five living type 0 tiles
    // plus 9 for the type 2 tile.
    EXPECT_EQ(world.terrain_health, (std::vector<std::int32_t>{-15, 0, -15, -11, 5, 0, -15, -15, -15}));
    EXPECT_EQ(world.terrain_dead, (std::vector<bool>{true, false, true, true, true, false, true, true, true}));
    EXPECT_EQ(world.player.credits, 5u * 20u + 9u);
    // The blast's flash must be the first visual effect and is anchored to the craft.
    const VisualEffect flash = world.visual_effects.front();
    EXPECT_EQ(flash.kind, 14);
    EXPECT_EQ(flash.anchor, simulation::player_entity);
}

TEST(ContentShots, HitTheFirstLivingEnemyOfTheirTarget) {
    struct Case {
        const char* weapon;
        const char* enemy;
        bool hit;
    };
    // The blaster hits only the drone, the shell also hits the tank, and the ground-only seeker
    // skips the drone.
    for (const Case& c : std::vector<Case>{{"test:blaster", "test:drone", true},
                                           {"test:blaster", "test:tank", false},
                                           {"test:shell", "test:tank", true},
                                           {"test:seeker", "test:drone", false}}) {
        SCOPED_TRACE(testing::Message() << c.weapon << " at " << c.enemy);
        Flight flight(shot_registry(), tick_test::content_mission);
        World& world = flight.world;
        world.spawn(id(c.enemy), 100, 50, flight.registry);
        // Two enemies on the same spot: the first is set dead, so a hit must land on the second.
        world.spawn(id(c.enemy), 100, 50, flight.registry);
        world.enemies[0].health = 0;  // dead ones are passed over
        world.hook_events.clear();
        world.projectile(id(c.weapon), 108, 62, 0, -4, false);
        run(flight, simulation::phase::content_shots);
        const std::int32_t damage = flight.registry.weapons.at(id(c.weapon)).damage;
        EXPECT_EQ(world.enemies[0].health, 0);
        EXPECT_EQ(world.enemies[1].health, c.hit ? 10 - damage : 10);
        // A hit removes the shot and raises the two hit hooks. A miss leaves the shot and raises
        // no hooks.
        EXPECT_EQ(world.projectiles.empty(), c.hit);
        EXPECT_EQ(world.hook_events.size(), c.hit ? 2u : 0u);
    }
}

TEST(ContentShots, HomingShotsSteerSideways) {
    Flight flight(shot_registry(), tick_test::content_mission);
    World& world = flight.world;
    world.spawn(id("test:drone"), 300, 10, flight.registry);  // not a ground unit: ignored
    world.spawn(id("test:tank"), 200, 10, flight.registry);
    world.projectile(id("test:seeker"), 100, 150, 0, -4, false);
    run(flight, simulation::phase::content_shots);
    // The seeker's sideways speed is capped at its speed 4, then it moves: (100, 150) to (104,
    // 146).
    EXPECT_EQ(world.projectiles[0].vx, 4);  // toward x 216, at most the speed
    EXPECT_EQ(world.projectiles[0].x, 104);
    EXPECT_EQ(world.projectiles[0].y, 146);
}

TEST(ContentShots, ABeamStrikesItsColumnAboveTheCraftInTwoTicks) {
    Flight flight(shot_registry(), tick_test::content_mission);
    World& world = flight.world;
    // Drones at y 50 and 100 lie above the craft's y 160. The one at 170 lies below it.
    for (const std::int32_t y : {50, 100, 170}) world.spawn(id("test:drone"), 150, y, flight.registry);
    world.enemies[0].health = -3;  // dead or not, it is struck
    world.hook_events.clear();
    world.projectile(id("test:ray"), 0, 0, 0, 0, false);
    run(flight, simulation::phase::content_shots);
    EXPECT_EQ(world.projectiles.size(), 1u);
    run(flight, simulation::phase::content_shots);
    EXPECT_TRUE(world.projectiles.empty());
    // Two ticks of 5 damage each: -3 becomes -13 and 10 becomes 0. That makes 2 enemies times 2
    // ticks times 2 hooks, the 8 hook events expected.
    EXPECT_EQ(world.enemies[0].health, -13);
    EXPECT_EQ(world.enemies[1].health, 0);
    EXPECT_EQ(world.enemies[2].health, 10);  // below the craft
    EXPECT_EQ(world.hook_events.size(), 8u);
}

TEST(ContentShots, HitTilesOfTheGridTruncatingTowardZero) {
    struct Case {
        std::int32_t x, y;
        std::optional<std::size_t> cell;
    };
    // A 2 x 3 grid: the first row's top edge is at y = 104 at scroll 0.
    const std::vector<Case> cases{
        {0, 104, 0},           {-15, 104, 0},   {-16, 104, std::nullopt}, {48, 104, 1},
        {80, 104, std::nullopt}, {16, 73, 0},   {16, 72, std::nullopt},   {16, 200, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        Flight flight(shot_registry(flight_test::registry(2, {0, 0, 0, 0, 0, 0})), tick_test::content_mission);
        World& world = flight.world;
        world.projectile(id("test:shell"), c.x, c.y, 0, 0, false);
        run(flight, simulation::phase::content_shots);
        // Untouched tiles keep 5. The shell's damage of 5 brings the hit tile to exactly 0.
        std::vector<std::int32_t> health(6, 5);
        if (c.cell) health[*c.cell] = 0;
        EXPECT_EQ(world.terrain_health, health);
        if (!c.cell) continue;
        // Destroyed by a shot: dead but not settled, paid, and silent.
        EXPECT_TRUE(world.terrain_dead[*c.cell]);
        EXPECT_FALSE(world.terrain_settled[*c.cell]);
        EXPECT_EQ(world.player.credits, 20u);
        EXPECT_TRUE(world.sounds.empty());
        EXPECT_EQ(world.effects, std::vector<simulation::Effect>{simulation::Effect::at(
                                     c.x, c.y, simulation::EffectKind::GroundBlast, true)});
        EXPECT_TRUE(world.projectiles.empty());
    }
}

TEST(ContentShots, ProjectilesLeaveTheFieldOrAge) {
    struct Case {
        std::int32_t x, y;
        std::uint32_t age;
        bool removed;
    };
    // A shot stays while x lies in -32..352 and y in -64..240, and is removed at age 300. Each
    // case sits on either side of one bound.
    const std::vector<Case> cases{
        {352, 0, 1, false}, {353, 0, 1, true},  {-32, 0, 1, false}, {-33, 0, 1, true},
        {0, 240, 1, false}, {0, 241, 1, true},  {0, -64, 1, false}, {0, -65, 1, true},
        {0, 0, 299, false}, {0, 0, 300, true},
    };
    // Ages as the removal sees them: player shots age in this phase, hostile
    // ones in theirs.
    for (const bool hostile : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " age " << c.age << " hostile " << hostile);
            Flight flight;
            flight.world.projectile(id("test:blaster"), c.x, c.y, 0, 0, hostile);
            // Player shots gain a year of age within `content_shots` before the check, so they
            // start one lower so that both kinds reach `c.age` at removal.
            flight.world.projectiles[0].age = hostile ? c.age : c.age - 1;
            run(flight, simulation::phase::content_shots);
            EXPECT_EQ(flight.world.projectiles.empty(), c.removed);
        }
    }
}

}  // namespace
