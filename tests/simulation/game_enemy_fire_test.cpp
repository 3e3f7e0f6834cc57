/*
 * Checks enemy gunfire in two stages: the game enemy's burst rhythm queues shot requests during a
 * tick, and a later phase turns each request into a hostile projectile whose motion comes from a
 * per-kind table. Whole-tick tests use a still gunship whose counters place_gunship sets. Stage
 * tests feed one ShotRequest through request_shot, which runs only the enemy shot phase, and then
 * move shots with fly_shots, which runs only the hostile projectile phase. Draws are checked by
 * replaying a copy of the rng, as in the other enemy tests.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/error.hpp"
#include "game_enemy_fixture.hpp"
#include "simulation/tick.hpp"

namespace {

using simulation::EnemyProjectile;
using simulation::Hook;
using simulation::LegacyRng;
using simulation::LineMove;
using simulation::Point;
using simulation::Projectile;
using simulation::ShotRequest;
using simulation::TickContext;
using simulation::World;
using tick_test::Flight;
using tick_test::game_enemy;
using tick_test::Gun;
using tick_test::hooks;
using tick_test::id;
using tick_test::record;
namespace value = assets::enemy_value;

// The weapon attached to the gunship and named in every request here; hook events from shots carry
// it as their source.
const content::ContentId gun_weapon = id("test:enemy_gun");

// A still game gunship with two guns: kind 1 at (4, 10) and kind 7 at (20, 10).
content::EnemyDef gunship(std::vector<Gun> guns = {{1, 4, 10}, {7, 20, 10}}) {
    // The record fixes the burst rhythm: a burst interval of 1, two shots per burst and a gap of
    // 3. It also lists one gun per Gun entry.
    return game_enemy("base:gunship",
                      record({{value::burst_interval, 1}, {value::shots_per_burst, 2}, {value::burst_gap, 3}}, guns),
                      [](auto& def) { def.weapon = gun_weapon; });
}

// With shootflag 1 the first volley comes on the second tick; setting shootflag to 0 instead makes
// it fire in the first tick.
simulation::Enemy& place_gunship(World& world, std::int32_t x, std::int32_t y) {
    simulation::Enemy& enemy = tick_test::place(world, "base:gunship", x, y);
    enemy.shootcount = 2;
    enemy.shootflag = 1;
    return enemy;
}

// Counts projectiles carrying game enemy shot state, which leaves out any projectile without that
// state.
std::size_t enemy_shots(const World& world) {
    return static_cast<std::size_t>(std::count_if(world.projectiles.begin(), world.projectiles.end(),
                                                  [](const Projectile& p) { return p.legacy_enemy.has_value(); }));
}

// Both guns fire together, so each volley adds two shots and two sound events of asset 189. Each
// event is panned by 127 plus the gun's x minus the craft's centre x of 160. For the gun at 100 +
// 4, that gives 127 + 104 - 160. The rhythm gives volleys on ticks 1, 3, 9 and 11.
TEST(GameEnemyFire, BurstsOfVolleysThenAPause) {
    for (const bool grabbed : {false, true}) {
        SCOPED_TRACE(grabbed ? "firing switched off" : "firing");
        Flight flight = tick_test::game_flight({gunship()});
        World& world = flight.world;
        place_gunship(world, 100, 60).shoot_disabled = grabbed;
        std::vector<int> volleys;
        for (int t = 0; t < 12; ++t) {
            const std::size_t before = enemy_shots(world);
            flight.tick();
            if (enemy_shots(world) > before) {
                volleys.push_back(t);
                EXPECT_EQ(enemy_shots(world) - before, 2u);
                // Both guns are heard from where they are, left of the craft.
                ASSERT_EQ(world.sound_events.size(), 2u);
                EXPECT_EQ(world.sound_events[0].asset, 189u);
                EXPECT_EQ(world.sound_events[0].pan, 127 + 104 - 160);
                EXPECT_EQ(world.sound_events[1].pan, 127 + 120 - 160);
            }
        }
        // A volley every burst interval + 1 ticks, two per burst, then a
        // pause of three ticks and one to start the next burst. A grabbed
        // enemy keeps the rhythm in silence.
        EXPECT_EQ(volleys, grabbed ? std::vector<int>{} : (std::vector<int>{1, 3, 9, 11}));
        // shootagain ends at 3 whether or not firing is disabled, so the counters advance even
        // when no shots are made.
        EXPECT_EQ(world.enemies[0].shootagain, 3);
    }
}

// The enemy at x 300 has guns at offsets 20 and 19, which put the gun points at x 320 and 319.
// Only the gun at 319 makes a shot and a sound, which is why the one shot reports gun 1, the
// second entry.
TEST(GameEnemyFire, AGunOffTheScreenIsSilentAndItsRequestDropped) {
    Flight flight = tick_test::game_flight({gunship({{1, 20, 0}, {1, 19, 0}})});
    World& world = flight.world;
    place_gunship(world, 300, 60).shootflag = 0;  // a volley in the first tick
    flight.tick();
    // The gun at x 320 queues a request but makes no sound, event or shot.
    ASSERT_EQ(world.projectiles.size(), 1u);
    EXPECT_EQ(world.projectiles[0].legacy_enemy->gun, 1u);
    EXPECT_EQ(world.sounds.size(), 1u);
    EXPECT_EQ(hooks(world), (std::vector{Hook::OnTick, Hook::OnFire, Hook::OnFire, Hook::OnTick}));
}

// An enemy at zero health with a volley due still fires before it is removed in the same tick,
// leaving two shots. Its death hook comes first, and the two on_fire hooks that follow belong to
// the weapon.
TEST(GameEnemyFire, AnEnemyDyingThisTickHasStillFired) {
    Flight flight = tick_test::game_flight({gunship()});
    World& world = flight.world;
    simulation::Enemy& enemy = place_gunship(world, 100, 60);
    enemy.shootflag = 0;
    enemy.health = 0;
    flight.tick();
    EXPECT_TRUE(world.enemies.empty());
    EXPECT_EQ(enemy_shots(world), 2u);
    // Only the weapon's "on_fire": the enemy is gone when the requests turn
    // into shots.
    EXPECT_EQ(hooks(world), (std::vector{Hook::OnDeath, Hook::OnFire, Hook::OnFire, Hook::OnTick}));
    EXPECT_EQ(world.hook_events[1].source, gun_weapon);
}

// Turns one request into a shot, as the phase after the enemy phase does.
void request_shot(Flight& flight, const ShotRequest& request) {
    const simulation::Input input;
    TickContext tick(input, flight.registry, flight.registry.missions.at(flight.world.mission));
    tick.shot_requests = {request};
    simulation::phase::enemy_shots(flight.world, tick);
}

// Following the tests below, the 9 becomes the shot's enemy field and the 2 is the request's
// speed.
ShotRequest request_of(std::int16_t kind, std::int32_t x = 100, std::int32_t y = 50) {
    return ShotRequest{gun_weapon, x, y, 9, 2, kind, 0};
}

// Each kind from 0 to 8 is checked against its starting line, speed, top speed, damage, art asset
// and frame count. The start point is the request point moved by a per-kind offset; for most kinds
// it is (-4, -4) or (-4, 0). Kinds 0 and 8 aim at the craft's centre, and kinds 1, 4, 5 and 7 head
// straight down to y 200.
TEST(GameEnemyShots, EveryKindStartsByItsTable) {
    struct Case {
        std::int16_t kind;
        Point from;
        Point to;
        std::int32_t speed;
        std::int32_t maximum_speed;
        std::int32_t damage;
        std::uint32_t asset;
        std::uint32_t frames;
    };
    // The request is at (100, 50) with speed 2; the craft's centre is (160, 176).
    const std::vector<Case> cases{
        {0, {96, 46}, {160, 176}, 1, 6, 1, 66006, 2},   {1, {96, 46}, {96, 200}, 3, 6, 2, 66006, 2},
        {2, {96, 46}, {64, 78}, 3, 6, 2, 66006, 2},     {3, {96, 46}, {128, 78}, 3, 6, 2, 66006, 2},
        {4, {96, 50}, {96, 200}, 3, 10, 4, 66004, 2},   {5, {96, 50}, {96, 200}, 2, 6, 12, 66113, 4},
        {6, {100, 50}, {320, 200}, 150, 0, 16, 66001, 2}, {7, {96, 50}, {96, 200}, 8, 10, 15, 66129, 1},
        {8, {96, 46}, {160, 176}, 1, 6, 1, 66125, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Flight flight;
        LegacyRng rng = flight.world.rng;
        request_shot(flight, request_of(c.kind));
        ASSERT_EQ(flight.world.projectiles.size(), 1u);
        const Projectile& shot = flight.world.projectiles[0];
        // The shot's first position is the table line after one step, so the test builds the same
        // line and steps it once.
        LineMove line = LineMove::between(c.from.x, c.from.y, c.to.x, c.to.y);
        line.step();
        EXPECT_TRUE(shot.hostile);
        EXPECT_EQ((Point{shot.x, shot.y}), (Point{line.x, line.y}));
        // Game enemy shots have zero velocity; their motion lives in the LineMove held in
        // legacy_enemy.
        EXPECT_EQ((Point{shot.vx, shot.vy}), (Point{0, 0}));
        const EnemyProjectile& state = *shot.legacy_enemy;
        EXPECT_EQ(state.movement, line);
        EXPECT_EQ(state.kind, c.kind);
        EXPECT_EQ(state.speed, c.speed);
        EXPECT_EQ(state.maximum_speed, c.maximum_speed);
        EXPECT_EQ(state.damage, c.damage);
        EXPECT_EQ(state.asset, c.asset);
        EXPECT_EQ(state.frames, c.frames);
        EXPECT_EQ(state.enemy, 9u);
        // Only the circling shot draws its starting step.
        EXPECT_EQ(state.position, c.kind == 6 ? static_cast<std::uint64_t>(rng.next() & 15) : 0u);
        EXPECT_EQ(flight.world.rng, rng);
    }
}

// A request makes no shot when its gun point is off the screen, when its first step lands off the
// screen, or when 80 enemy shots already exist. Apart from the off-screen gun point, each of these
// still records one hook event.
TEST(GameEnemyShots, RequestsThatMakeNoShot) {
    struct Case {
        std::string name;
        ShotRequest request;
        std::size_t events;
    };
    const std::vector<Case> cases{
        {"gun point off the screen", request_of(1, 320, 50), 0},
        {"first step off the screen", request_of(2, 2, 2), 1},
        {"enemy shot limit reached", request_of(1), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flight flight;
        // Eighty projectiles that carry game enemy state reach the enemy shot limit.
        if (c.name == "enemy shot limit reached") {
            Projectile old;
            old.legacy_enemy.emplace();
            flight.world.projectiles.assign(80, old);
        }
        const std::size_t before = flight.world.projectiles.size();
        request_shot(flight, c.request);
        EXPECT_EQ(flight.world.projectiles.size(), before);
        EXPECT_EQ(flight.world.hook_events.size(), c.events);  // the shooter is gone: one event
    }

    // Kind 9 is outside the table, so the request throws a core::Error naming the type.
    Flight unknown;
    try {
        request_shot(unknown, request_of(9));
        FAIL() << "no error";
    } catch (const core::Error& error) {
        EXPECT_EQ(std::string(error.what()), "unknown original enemy projectile type 9");
    }

    // A negative game kind is aimed like a content shot.
    Flight aimed;
    request_shot(aimed, request_of(-3, 160, 76));
    ASSERT_EQ(aimed.world.projectiles.size(), 1u);
    EXPECT_FALSE(aimed.world.projectiles[0].legacy_enemy.has_value());
    EXPECT_EQ((Point{aimed.world.projectiles[0].vx, aimed.world.projectiles[0].vy}), (Point{0, 4}));
}

// Kind 0 aims from its start point to the craft's centre. Here the start point, (164, 180) - (4,
// 4), is that centre itself. The line then takes its single step one pixel right to (161, 176) and
// is already done.
TEST(GameEnemyShots, AShotFiredFromThePlayersCentreStartsOnePixelRight) {
    Flight flight;
    request_shot(flight, request_of(0, 164, 180));
    const EnemyProjectile& state = *flight.world.projectiles.at(0).legacy_enemy;
    EXPECT_EQ((Point{state.movement.x, state.movement.y}), (Point{161, 176}));
    EXPECT_TRUE(state.movement.done);
}

// Runs the hostile shot phase once.
TickContext fly_shots(Flight& flight, const simulation::Input& input = {}) {
    TickContext tick(input, flight.registry, flight.registry.missions.at(flight.world.mission));
    simulation::phase::hostile_projectiles(flight.world, tick);
    return tick;
}

// A kind 1 shot starts at speed 3 and gains 1 per tick up to its top speed of 6. The drawn y
// values therefore grow by 3, 4, 5 and then 6 each tick. The shot is removed after reaching 195,
// once its next point would leave the screen.
TEST(GameEnemyShots, LineShotsAccelerateToTheirTopSpeedAndLeaveTheScreen) {
    Flight flight;
    World& world = flight.world;
    request_shot(flight, request_of(1, 100, 150));  // down from (96, 147)
    std::vector<std::int32_t> ys;
    // Twelve ticks are more than enough; the loop stops early once the shot is removed.
    for (int t = 0; t < 12 && !world.projectiles.empty(); ++t) {
        fly_shots(flight);
        if (!world.projectiles.empty()) ys.push_back(world.projectiles[0].y);
    }
    // The drawn point is where the line stood before this tick's steps.
    EXPECT_EQ(ys, (std::vector<std::int32_t>{147, 150, 154, 159, 165, 171, 177, 183, 189, 195}));
    EXPECT_TRUE(world.projectiles.empty());
}

// A hit needs the shot within sixteen pixels of the craft's centre (160, 206), and it counts even
// when the shot is already off the screen. The shot at x 176 is exactly 16 pixels to the side and
// misses, while the one at x 160 hits. A hit takes the damage of 6 off the shield, from 100 to 94.
TEST(GameEnemyShots, HitsTheCraftWithinSixteenPixelsEvenWhileLeaving) {
    struct Case {
        std::string name;
        Point shot;  // the line's point, drawn this tick
        std::int16_t kind;
        std::int32_t speed;
        bool hits;
    };
    // The craft is at (144, 190): its centre (160, 206) is below the screen.
    const std::vector<Case> cases{
        {"off the screen and on the craft", {160, 201}, 1, 3, true},
        {"sixteen pixels to the side", {176, 199}, 1, 3, false},
        {"circling shot burning out on the craft", {150, 198}, 6, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flight flight;
        World& world = flight.world;
        world.player.y = 190;
        Projectile shot;
        shot.entity = 5;
        shot.hostile = true;
        shot.x = c.shot.x;
        shot.y = c.shot.y;
        EnemyProjectile& state = shot.legacy_enemy.emplace();
        state.kind = c.kind;
        state.speed = c.speed;
        state.maximum_speed = c.kind == 6 ? 0 : 6;
        state.damage = 6;
        state.frames = 2;
        // Each shot heads straight down from its point to y 300, so only the hit check can remove
        // it in this tick.
        state.movement = LineMove::between(c.shot.x, c.shot.y, c.shot.x, 300);
        world.projectiles.push_back(shot);
        fly_shots(flight);
        EXPECT_EQ(world.projectiles.empty(), c.hits);
        EXPECT_EQ(world.player.shield, c.hits ? 94 : 100);
        // A hit adds one visual effect and a kind 6 shot adds another, so the circling case that
        // hits expects two.
        const std::size_t flashes = (c.hits ? 1 : 0) + (c.kind == 6 ? 1 : 0);
        EXPECT_EQ(world.visual_effects.size(), flashes);
    }
}

// A circling shot is drawn at its line point plus the circle offset for step (start + t) & 15. The
// line drifts down one pixel per tick, and the speed counts down by one from 150.
TEST(GameEnemyShots, TheCirclingShotTurnsOnItsCircleWhileDrifting) {
    Flight flight;
    World& world = flight.world;
    request_shot(flight, request_of(6, 100, 50));
    const std::uint64_t start = world.projectiles[0].legacy_enemy->position;
    // Offsets for the 16 circle steps, in step order.
    constexpr std::array<std::int32_t, 16> circle_x{-1, 0, 1, 2, 3, 3, 3, 2, 1, 0, -1, -2, -3, -3, -3, -2};
    constexpr std::array<std::int32_t, 16> circle_y{-3, -3, -3, -2, -1, 0, 1, 2, 3, 3, 3, 2, 1, 0, -1, -2};
    const LineMove line = world.projectiles[0].legacy_enemy->movement;
    for (std::uint64_t t = 0; t < 20; ++t) {
        fly_shots(flight);
        const Projectile& shot = world.projectiles.at(0);
        const std::size_t step = (start + t) & 15;
        const std::int32_t drift = static_cast<std::int32_t>(t);
        EXPECT_EQ((Point{shot.x, shot.y}), (Point{line.x + circle_x[step], line.y + drift + circle_y[step]}));
        EXPECT_EQ(shot.legacy_enemy->speed, 149 - static_cast<std::int32_t>(t));
    }
}

// A kind 5 beam is drawn at its gun point minus 4 in x. It moves with its gun when the shooter
// moves, and its target y is redrawn every tick as 174 plus the low two bits of one draw. It takes
// 12 shield per tick, from 100 to 88, 76 and 64. It lasts its four frames and is removed on the
// fourth update without further damage.
TEST(GameEnemyShots, BeamsHangFromTheirGunHurtEveryTickAndEnd) {
    Flight flight = tick_test::game_flight({gunship({{5, 12, 30}})});
    World& world = flight.world;
    simulation::Enemy& shooter = place_gunship(world, 150, 100);
    // The gun at (12, 30) on a gunship at (150, 100) gives the request point (162, 130), and the
    // request names the placed shooter's entity.
    request_shot(flight, ShotRequest{gun_weapon, 162, 130, shooter.entity, 2, 5, 0});
    std::vector<std::int32_t> shields;
    for (int t = 0; t < 5; ++t) {
        LegacyRng rng = world.rng;
        fly_shots(flight);
        shields.push_back(world.player.shield);
        if (world.projectiles.empty()) break;
        const Projectile& beam = world.projectiles[0];
        EXPECT_EQ((Point{beam.x, beam.y}), (Point{158 + t, 130}));
        const std::int32_t d = rng.next();
        EXPECT_EQ(beam.legacy_enemy->movement.ty, 160 + 14 + (d & 3));
        world.enemies[0].x += 1;  // the beam follows its gun
    }
    // Four frames: three ticks of burning, removed on the fourth.
    EXPECT_EQ(shields, (std::vector<std::int32_t>{88, 76, 64, 64}));
    EXPECT_TRUE(world.projectiles.empty());

    // A beam whose shooter is gone goes at its next update.
    request_shot(flight, ShotRequest{gun_weapon, 162, 130, world.enemies[0].entity, 2, 5, 0});
    world.enemies.clear();
    fly_shots(flight);
    EXPECT_TRUE(world.projectiles.empty());
}

// A kind 4 missile leaves a kind 8 smoke effect on the first and third ticks, so the effect count
// goes 1, 1, 2, 2. The first smoke lands at (100, 21).
TEST(GameEnemyShots, MissilesSmokeOnOddTicks) {
    Flight flight;
    World& world = flight.world;
    request_shot(flight, request_of(4, 100, 20));
    std::vector<std::size_t> smoke;
    for (int t = 0; t < 4; ++t) {
        fly_shots(flight);
        smoke.push_back(world.visual_effects.size());
    }
    EXPECT_EQ(smoke, (std::vector<std::size_t>{1, 1, 2, 2}));
    EXPECT_EQ(world.visual_effects[0].kind, 8);
    EXPECT_EQ(world.visual_effects[0].offset, (Point{100, 21}));
}

}  // namespace
