/*
 * Checks, one flight tick at a time, how game enemies driven by a decoded library record behave:
 * path walking and dives, ground movers leaving the field, the animation and firing countdown,
 * explosions with their debris, drops, boss smoke and ramming. Each test builds a Flight from
 * game_enemy definitions through game_flight, spawns or places the enemy, calls tick, and then
 * reads World fields such as enemies, effects, pickups, sounds and rng. Random draws are checked
 * by replaying a copy of the LegacyRng in the order the tick consumes it, starting with the
 * sound's pitch. That makes the order of the draws as much part of the contract as their count.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "game_enemy_fixture.hpp"
#include "simulation/rules.hpp"
#include "simulation/tick.hpp"

namespace {

using simulation::Effect;
using simulation::EffectKind;
using simulation::Enemy;
using simulation::LegacyRng;
using simulation::Point;
using simulation::World;
using tick_test::Flight;
using tick_test::game_enemy;
using tick_test::draws_between;
using tick_test::id;
using tick_test::place;
using tick_test::record;
namespace value = assets::enemy_value;

// A repeating path turns back at its end and walks back only as far as path point 2, the point
// selected by path_turn 2. It then heads out to the end again, so after the first pass the target
// x bounces between 120 and 140.
TEST(GamePathWalk, RepeatWalksBackToTheLoopBackPointAndOnAgain) {
    // The five path points are 10 pixels apart along x, so the targets are the spawn x of 100 plus
    // 0, 10, 20, 30 and 40.
    Flight flight = tick_test::game_flight({game_enemy("base:patrol", record({{value::path_turn, 2}}), [](auto& def) {
        def.speed = 4;
        def.repeat = true;
        def.path = {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}};
    })});
    World& world = flight.world;
    world.spawn(id("base:patrol"), 100, 84, flight.registry);  // the path's origin is (100, 100 - 32 / 2)
    std::vector<std::int32_t> targets;
    // Stays empty before the first tick, so the first state is recorded no matter what it holds.
    std::optional<std::tuple<std::int32_t, std::uint64_t, bool>> last;
    for (int t = 0; t < 60; ++t) {
        const Enemy& e = world.enemies.at(0);
        const auto now = std::make_tuple(e.movement.tx, e.path_index, e.reversed);
        // A target is recorded whenever the target x, the path index or the direction changes. A
        // change of index or direction that keeps the same x therefore shows up as a repeated
        // value, such as the pair of 140s at the turn.
        if (now != last) targets.push_back(e.movement.tx);
        last = now;
        flight.tick();
    }
    // Sixty ticks at speed 4 give at least 19 changes; only the first 19 are compared, so a later
    // partial bounce does not matter.
    ASSERT_GE(targets.size(), 19u);
    targets.resize(19);
    EXPECT_EQ(targets, (std::vector<std::int32_t>{100, 110, 120, 130, 140, 140, 130, 120, 130, 140, 140, 130, 120, 130,
                                                  140, 140, 130, 120, 130}));
}

// A dive enemy walks its path, targets the last point with kami 1, and then switches to kami 2
// aimed at the craft's centre. It keeps that heading until it leaves the field and is removed.
TEST(GamePathWalk, DiveEnemiesWalkTheirPathThenDiveThroughThePlayersPosition) {
    Flight flight = tick_test::game_flight(
        {game_enemy("base:diver", record({{value::movement, simulation::movement_dive}}), [](auto& def) {
            def.speed = 4;
            def.health = 1000;  // it rams the craft on the way through
            def.path = {{0, 0}, {20, 0}, {40, 0}};
        })});
    World& world = flight.world;
    world.spawn(id("base:diver"), 100, 84, flight.registry);
    std::vector<std::tuple<std::int32_t, std::int32_t, std::uint32_t>> segments;
    Point last_point;
    int ticks = 0;
    // The 200-tick cap ends the loop if the enemy is never removed, so that failure shows as a
    // mismatch rather than a hang.
    while (!world.enemies.empty() && ticks < 200) {
        const Enemy& e = world.enemies[0];
        const auto now = std::make_tuple(e.movement.tx, e.movement.ty, e.kami);
        // Only changes of (target x, target y, kami) are kept, giving one entry per segment of the
        // flight.
        if (segments.empty() || segments.back() != now) segments.push_back(now);
        // Holds the last movement point seen before the tick that removed the enemy.
        last_point = {e.movement.x, e.movement.y};
        flight.tick();
        ++ticks;
    }
    // kami 1 once the last point is targeted, 2 when it dives at the craft's
    // centre (160, 176); it never re-targets after that.
    EXPECT_EQ(segments, (std::vector<std::tuple<std::int32_t, std::int32_t, std::uint32_t>>{
                            {100, 84, 0}, {120, 84, 0}, {140, 84, 1}, {160, 176, 2}}));
    // Its health of 1000 lets it survive ramming the craft, so the removal here comes from leaving
    // the field.
    EXPECT_TRUE(world.enemies.empty());
    // It flew on past the target in the dive's direction until below 201.
    EXPECT_GT(last_point.x, 160);
    EXPECT_GT(last_point.y, 176);
    EXPECT_LE(last_point.y, 201);
}

// A ground mover of type 4 slides left and one of type 5 slides right by its speed of 2, and each
// also moves down 1 per tick. It is removed once it passes its edge. For example, the left mover
// at x -13 steps to -15, while one already at -15 would reach -17 and is dropped. Above the screen
// at y -2, only the downward step happens, giving (-15, -1). Type 0 only moves down and is dropped
// past y 210.
TEST(GameGroundEnemies, SideMoversSlideOnceOnScreenAndDepartAtTheirEdge) {
    struct Case {
        std::string name;
        std::int32_t type;
        Point at;
        std::optional<Point> after;  // absent: departed
    };
    const std::vector<Case> cases{
        {"left mover", 4, {-13, 10}, Point{-15, 11}},
        {"left mover past half its width", 4, {-15, 10}, std::nullopt},
        {"left mover above the screen", 4, {-15, -2}, Point{-15, -1}},
        {"right mover", 5, {333, 10}, Point{335, 11}},
        {"right mover at 336", 5, {334, 10}, std::nullopt},
        {"below the field", 0, {50, 211}, std::nullopt},
        {"at the bottom", 0, {50, 210}, Point{50, 211}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flight flight =
            tick_test::game_flight({game_enemy("base:crawler", record({{value::movement, c.type}}), [](auto& def) {
                def.ground = true;
                def.speed = 2;
            })});
        // The enemy is placed straight at the case's point rather than spawned, so no path or
        // spawn offset applies.
        place(flight.world, "base:crawler", c.at.x, c.at.y);
        flight.tick();
        if (c.after) {
            ASSERT_EQ(flight.world.enemies.size(), 1u);
            EXPECT_EQ((Point{flight.world.enemies[0].x, flight.world.enemies[0].y}), *c.after);
        } else {
            // Enemies that left the field are gone after a single tick, with no death explosion
            // expected.
            EXPECT_TRUE(flight.world.enemies.empty());
            // No "on_tick" for a departed enemy: only the mission's.
            EXPECT_EQ(tick_test::hooks(flight.world), std::vector{simulation::Hook::OnTick});
        }
    }
}

// Traces the frame counter, the drawn art frame, the firing and animating flags and multi after
// each tick for each animation mode. In mode 0 the art frame trails the frame counter by one tick:
// 1/0, then 2/1, then 0/2. Firing switches on once the countdown set from countdown_base has run
// out.
TEST(GameAnimation, FrameTimerCountdownAndTheThreeModes) {
    struct Case {
        std::string name;
        std::vector<std::pair<std::size_t, std::int32_t>> values;
        std::vector<std::string> trace;  // frame/art frame, S firing, A animating, then the stage
    };
    const std::vector<Case> cases{
        {"single frame: the countdown, then fire",
         {{value::frames, 1}, {value::speed, 2}, {value::countdown_base, 3}},
         {"0/0 -A0", "0/0 -A0", "0/0 SA0", "0/0 SA0"}},
        {"mode 0: loops, and fires once the countdown ends",
         {{value::frames, 3}, {value::alternate_frames, 3}, {value::speed, 1}, {value::countdown_base, 2}},
         {"1/0 -A0", "2/1 -A0", "0/2 SA0", "1/0 SA0"}},
        // Deliberate: the countdown, still below 1, starts the animation again.
        {"mode 1: waits for the countdown, plays through, then fires",
         {{value::frames, 2}, {value::alternate_frames, 2}, {value::animation_mode, 1}, {value::speed, 1},
          {value::countdown_base, 1}},
         {"0/0 --0", "0/0 -A0", "1/0 -A0", "0/1 SA0", "1/0 SA0"}},
        {"mode 2: the opening frames, then the full loop, then fire",
         {{value::frames, 3}, {value::alternate_frames, 1}, {value::animation_mode, 2}, {value::speed, 1}},
         {"0/0 -A1", "0/0 -A2", "1/0 -A2", "2/1 -A2", "2/2 SA2", "2/2 SA2"}},
        {"the frame timer: one frame every third tick",
         {{value::frames, 4}, {value::alternate_frames, 4}, {value::animation_timer, 2}, {value::speed, 1},
          {value::countdown_base, 50}},
         {"0/0 -A0", "0/0 -A0", "1/0 -A0", "1/1 -A0", "1/1 -A0", "2/1 -A0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record starts with no values, so any value a case leaves out keeps the record's
        // default.
        assets::LegacyEnemy legacy = record({});
        for (const auto& [n, v] : c.values) legacy.values[n] = v;
        Flight flight = tick_test::game_flight({game_enemy("base:blinker", legacy, [](auto&) {})});
        // Spawned at y = 0, its countdown starts at the countdown base.
        flight.world.spawn(id("base:blinker"), 100, 0, flight.registry);
        std::vector<std::string> trace;
        for (std::size_t t = 0; t < c.trace.size(); ++t) {
            flight.tick();
            const Enemy& e = flight.world.enemies.at(0);
            // The format is "frame/art_frame", then S or - for shoot_on, A or - for animation_on,
            // then multi, matching the strings in the cases.
            trace.push_back(fmt::format("{}/{} {}{}{}", e.frame, e.art_frame, e.shoot_on ? 'S' : '-',
                                        e.animation_on ? 'A' : '-', e.multi));
        }
        EXPECT_EQ(trace, c.trace);
    }
}

// A pinned art frame overrides the drawn frame only. The counter still advances to 2 after two
// ticks, while art_frame reports the pinned 3.
TEST(GameAnimation, APinnedFrameIsDrawnWhateverTheCounter) {
    assets::LegacyEnemy legacy = record({{value::frames, 4}, {value::alternate_frames, 4}});
    Flight flight = tick_test::game_flight({game_enemy("base:blinker", legacy, [](auto&) {})});
    flight.world.spawn(id("base:blinker"), 100, 0, flight.registry);
    flight.world.enemies[0].pinned_art_frame = 3;
    flight.tick();
    flight.tick();
    EXPECT_EQ(flight.world.enemies[0].frame, 2u);
    EXPECT_EQ(flight.world.enemies[0].art_frame, 3u);
}

// The expected kind of one effect and whether it is a ground effect.
struct Blast {
    EffectKind kind;
    bool ground;
};

// Runs each explosion type once with room for effects and once with the visual effect cap full.
// With the cap full, the tick still makes the same number of draws and the sound 104, but no
// effects. As worked examples, type 4 costs 4 draws (the pitch, then x, y and the spark choice)
// and type 5 costs 13 draws (the pitch plus three for each of its four debris pairs).
TEST(GameExplosions, EachTypeMakesItsBlastAndDebrisDrawingEvenUnderAFullCap) {
    struct Case {
        std::int32_t type;
        Blast main;
        std::vector<Blast> others;  // in order; Flare and Sparkle as drawn are told apart below
        std::uint32_t draws;        // the sound's pitch included
    };
    // Stands for a ground effect that may be drawn as either a Flare or a Sparkle, depending on a
    // draw.
    const Blast flare_or_sparkle_on{EffectKind::Flare, true};
    const std::vector<Case> cases{
        {0, {EffectKind::MediumAir, true}, {}, 1},
        {1, {EffectKind::LargeAir, false}, {}, 1},
        {2, {EffectKind::LargeAir, false},
         {{EffectKind::AirBlast, false}, {EffectKind::MediumAir, true}, {EffectKind::AirBlast, false},
          {EffectKind::MediumAir, true}},
         9},
        {3, {EffectKind::SmallGround, true}, {}, 1},
        {4, {EffectKind::GroundBlast, true}, {flare_or_sparkle_on}, 4},
        {5, {EffectKind::GroundBlast, true},
         {flare_or_sparkle_on, {EffectKind::SmallGround, true}, flare_or_sparkle_on, {EffectKind::SmallGround, true},
          flare_or_sparkle_on, {EffectKind::SmallGround, true}, flare_or_sparkle_on, {EffectKind::SmallGround, true}},
         13},
        {6, {EffectKind::LargeAir, false},
         {{EffectKind::Flare, false}, {EffectKind::AirBlast, false}, {EffectKind::Flare, false},
          {EffectKind::LargeAir, false}, {EffectKind::Flare, false}, {EffectKind::AirBlast, false},
          {EffectKind::Flare, false}, {EffectKind::LargeAir, false}},
         9},
        {7, {EffectKind::Person, true}, {}, 1},
        {8, {EffectKind::Energy, false}, {}, 2},  // and a salvage drop's draw
        {9, {EffectKind::Platoon, true}, {}, 1},
        {10, {EffectKind::AirBlast, false}, {}, 1},
        {-1, {EffectKind::AirBlast, false}, {}, 1},
    };
    for (const Case& c : cases) {
        for (const bool full : {false, true}) {
            SCOPED_TRACE(fmt::format("type {}{}", c.type, full ? ", cap full" : ""));
            Flight flight = tick_test::game_flight(
                {game_enemy("base:target", record({{value::explosion, c.type}}), [](auto&) {})});
            World& world = flight.world;
            place(world, "base:target", 100, 60, 0);
            // A hundred entries fill the cap, so none of the explosion's effects fit.
            if (full) world.visual_effects.assign(100, simulation::VisualEffect::at({0, 0}, 9));
            // Taken before the tick so draws_between can count every draw the tick made.
            const std::int32_t seed = world.rng.seed;
            flight.tick();
            EXPECT_EQ(draws_between(seed, world.rng.seed), c.draws);
            ASSERT_EQ(world.sounds, std::vector<std::uint32_t>{104});
            if (full) {
                EXPECT_TRUE(world.effects.empty());
                continue;
            }
            // Type 4 makes its spark before the main blast.
            std::vector<Blast> expected = c.others;
            const std::size_t main_at = c.type == 4 ? 1 : 0;
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(main_at), c.main);
            ASSERT_EQ(world.effects.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                const Effect& effect = world.effects[i];
                // A Sparkle is accepted wherever a ground Flare is expected.
                const bool sparkle = expected[i].kind == EffectKind::Flare && expected[i].ground &&
                                     effect.kind == EffectKind::Sparkle;
                EXPECT_EQ(sparkle ? EffectKind::Flare : effect.kind, expected[i].kind) << i;
                EXPECT_EQ(effect.ground, expected[i].ground) << i;
                if (i != main_at) {
                    // Debris lands inside the enemy's 32 x 32 box placed at (100, 60), so its x is
                    // in [100, 132) and its y is in [60, 92).
                    EXPECT_TRUE(effect.x >= 100 && effect.x < 132 && effect.y >= 60 && effect.y < 92) << i;
                }
            }
            // The main blast sits at the box's centre: 100 + 32 / 2 and 60 + 32 / 2.
            EXPECT_EQ((Point{world.effects[main_at].x, world.effects[main_at].y}), (Point{116, 76}));
        }
    }
}

// Replays the rng to rebuild type 5's effects exactly. After the pitch, each debris piece draws x
// modulo the width 16, then y modulo the height 32, then a parity that chooses Flare on even and
// Sparkle on odd. The spark and the SmallGround that follows it share that point. The main blast
// lands at (108, 76), the centre of the 16 x 32 box.
TEST(GameExplosions, DebrisSharesItsPointAndItsDrawsPickTheSpark) {
    Flight flight = tick_test::game_flight({game_enemy("base:target", record({{value::explosion, 5}}), [](auto& def) {
        def.art = tick_test::art(16, 32);  // two pieces of debris
    })});
    World& world = flight.world;
    Enemy& enemy = place(world, "base:target", 100, 60, 0);
    // The placed enemy's width is set to match the 16-wide art, because the debris x range and the
    // blast centre follow it.
    enemy.width = 16;
    LegacyRng rng = world.rng;
    rng.next();  // the sound's pitch
    std::vector<Effect> expected{Effect::at(108, 76, EffectKind::GroundBlast, true)};
    for (int i = 0; i < 2; ++i) {
        const Point at{100 + rng.next() % 16, 60 + rng.next() % 32};
        const EffectKind spark = rng.next() % 2 == 0 ? EffectKind::Flare : EffectKind::Sparkle;
        expected.push_back(Effect::at(at.x, at.y, spark, true));
        expected.push_back(Effect::at(at.x, at.y, EffectKind::SmallGround, true));
    }
    flight.tick();
    // Effects made during a tick have already aged by one when the tick ends.
    for (Effect& effect : expected) effect.age = 1;  // aged in the same tick
    EXPECT_EQ(world.effects, expected);
    EXPECT_EQ(world.rng, rng);
}

// With 98 slots taken, only two more effects fit. The debris pairs a Flare with the effect after
// it, and once the pair's second effect does not fit, no later Flare is added either.
TEST(GameExplosions, TheSecondDebrisEffectNeedsTheFirst) {
    Flight flight = tick_test::game_flight(
        {game_enemy("base:target", record({{value::explosion, 6}}), [](auto&) {})});
    World& world = flight.world;
    place(world, "base:target", 100, 60, 0);
    // Room for the main blast and one flare: the flare's partner and the
    // later flares do not fit.
    world.visual_effects.assign(98, simulation::VisualEffect::at({0, 0}, 9));
    flight.tick();
    ASSERT_EQ(world.effects.size(), 2u);
    EXPECT_EQ(world.effects[0].kind, EffectKind::LargeAir);
    EXPECT_EQ(world.effects[1].kind, EffectKind::Flare);
}

// A type 8 explosion first drops salvage, base:itembuy6, and then the definition's drop,
// test:medkit. The field holds at most 12 pickups. Salvage also needs fewer than 10 salvage
// pickups already present: 10 salvage pickups block the salvage but leave room for the medkit.
// Eleven other pickups let the salvage in, which fills the field against the medkit.
TEST(GameDrops, SalvageFirstThenTheDropWhileTheFieldHasRoom) {
    struct Case {
        std::string name;
        std::size_t pickups;  // already on the field
        std::size_t salvage;  // of them salvage
        std::vector<std::string> dropped;
    };
    const std::vector<Case> cases{
        {"empty field", 0, 0, {"base:itembuy6", "test:medkit"}},
        {"eleven pickups", 11, 0, {"base:itembuy6"}},
        {"twelve pickups", 12, 0, {}},
        {"ten salvage pickups", 10, 10, {"test:medkit"}},
        {"nine salvage pickups", 9, 9, {"base:itembuy6", "test:medkit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flight flight = tick_test::game_flight({game_enemy(
            "base:carrier", record({{value::explosion, 8}}), [](auto& def) { def.drop = id("test:medkit"); })});
        World& world = flight.world;
        place(world, "base:carrier", 100, 60, 0);
        for (std::size_t i = 0; i < c.pickups; ++i) {
            simulation::Pickup pickup;
            // The first c.salvage pickups are salvage and the rest are another item, so the two
            // limits can be tested apart.
            pickup.item = id(i < c.salvage ? "base:itembuy6" : "test:charm");
            world.pickups.push_back(pickup);
        }
        LegacyRng rng = world.rng;
        // The drops' draws come after the explosion sound's pitch, in the same rng sequence.
        rng.next();  // the explosion sound's pitch
        flight.tick();
        std::vector<std::string> dropped;
        // New pickups are appended, so the ones from index c.pickups onward are this tick's drops,
        // in the order they were dropped.
        for (std::size_t i = c.pickups; i < world.pickups.size(); ++i) {
            const simulation::Pickup& pickup = world.pickups[i];
            dropped.push_back(pickup.item.str());
            ASSERT_TRUE(pickup.legacy.has_value());
            // Each drop draws its starting step on its 16-point circle from the low four bits of
            // one rng value.
            const auto position = static_cast<std::size_t>(rng.next() & 15);
            EXPECT_EQ(pickup.legacy->position, position);
            // Dropped with its circle's centre at (116, 60), it takes its first
            // step of the circle in the pickup phase of the same tick.
            EXPECT_EQ((Point{pickup.legacy->x, pickup.legacy->y}), (Point{116, 61}));
            // The drawn point is the circle offset for that step plus (108, 52).
            EXPECT_EQ((Point{pickup.x, pickup.y}),
                      (Point{simulation::circle_x[position] + 108, simulation::circle_y[position] + 52}));
        }
        EXPECT_EQ(dropped, c.dropped);
        // The drops make no draws beyond one per pickup.
        EXPECT_EQ(world.rng, rng);
    }
}

// A boss placed at 49 of its 200 health smokes on two ticks out of every four. The effect counts
// 0, 1, 2, 2, 2, 3, 4, 4 show new SmallAir smoke on the second, third, sixth and seventh ticks.
// Raised to 50, a quarter of 200, it no longer smokes on the ninth or tenth tick.
TEST(GameBosses, SmokeTwoTicksOutOfFourOnceBadlyHurt) {
    Flight flight = tick_test::game_flight({game_enemy("base:boss", record({}), [](auto& def) {
        def.boss = true;
        def.health = 200;
    })});
    World& world = flight.world;
    place(world, "base:boss", 100, 60, 49);
    std::vector<std::size_t> effects;
    for (int t = 0; t < 8; ++t) {
        flight.tick();
        effects.push_back(world.effects.size());
    }
    EXPECT_EQ(effects, (std::vector<std::size_t>{0, 1, 2, 2, 2, 3, 4, 4}));
    EXPECT_EQ(world.effects[0].kind, EffectKind::SmallAir);

    world.enemies[0].health = 50;
    flight.tick();
    flight.tick();  // tick 9: would smoke, but the boss is not hurt enough
    EXPECT_EQ(world.effects.size(), 4u);
}

// An enemy placed at (150, 165) overlaps the craft and rams it during the tick. The enemy loses 16
// health, from 40 to 24, and the shield loses 8, from 100 to 92. Two sounds play, 144 then 119.
// One SmallAir spark appears at (156, 172) plus the low three bits of the two draws that follow
// the hit sound's pitch.
TEST(GameRamming, SparksAndTheCrashFollowTheHit) {
    Flight flight = tick_test::game_flight({game_enemy("base:rammer", record({}), [](auto& def) { def.health = 40; })});
    World& world = flight.world;
    place(world, "base:rammer", 150, 165, 40);
    LegacyRng rng = world.rng;
    rng.next();  // the hit sound's pitch
    const std::int32_t d1 = rng.next();
    const std::int32_t d2 = rng.next();
    flight.tick();
    EXPECT_EQ(world.enemies[0].health, 24);
    EXPECT_EQ(world.player.shield, 92);  // max(32, 32) >> 2
    EXPECT_EQ(world.sounds, (std::vector<std::uint32_t>{144, 119}));
    ASSERT_EQ(world.effects.size(), 1u);
    EXPECT_EQ((Point{world.effects[0].x, world.effects[0].y}), (Point{156 + (d1 & 7), 172 + (d2 & 7)}));
    EXPECT_EQ(world.effects[0].kind, EffectKind::SmallAir);
    EXPECT_EQ(world.rng, rng);
}

}  // namespace
