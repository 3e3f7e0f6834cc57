/*
 * Checks how one simulation tick turns player input into craft motion, lean and per-tick state,
 * plus the end-timer countdown. The helpers `direction` and `pointer` build the two kinds of
 * `Input`. Each test sets fields on a `Flight` fixture's world, calls `tick` once or more, and
 * reads back `world.player` or world flags. Box clamping, banking and firing all depend on whether
 * the input carries a recorded `bank`, whether `end_timer` runs and whether `control_paused` is
 * set.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simulation/tick.hpp"
#include "tick_fixture.hpp"

namespace {

using simulation::Input;
using simulation::Point;
using tick_test::Flight;
using tick_test::id;

// Sets only the two axes; every other field of the input keeps its default, so no fire, no pointer
// and no recorded bank.
Input direction(std::int32_t horizontal, std::int32_t vertical) {
    Input input;
    input.horizontal = horizontal;
    input.vertical = vertical;
    return input;
}

// A pointer input names the absolute spot for the craft. Passing `bank` marks it as a recorded
// input, which the tests below show lifting the box clamp, replacing the computed lean and keeping
// control during a pause.
Input pointer(std::int32_t x, std::int32_t y, std::optional<std::int32_t> bank = std::nullopt) {
    Input input;
    input.pointer = Point{x, y};
    input.bank = bank;
    return input;
}

TEST(PlayerMovement, DirectionPressesAccelerateAndReleasesHalveTheSpeed) {
    struct Case {
        std::string name;
        std::int32_t start_vx;
        std::vector<std::int32_t> presses;  // horizontal input per tick
        std::vector<std::int32_t> speeds;   // vx after each tick
    };
    // Worked numbers: the first press from rest gives 2, each further press adds 1 up to 10. A
    // release halves with truncation toward zero (10, 5, 2, 1, 0 and -3, -1, 0). Pressing against
    // the motion restarts at -2 rather than slowing, and only the sign of the input counts.
    const std::vector<Case> cases{
        {"held right from rest", 0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {2, 3, 4, 5, 6, 7, 8, 9, 10, 10}},
        {"release from 10", 10, {0, 0, 0, 0}, {5, 2, 1, 0}},
        {"left against the motion", 10, {-1, -1}, {-2, -3}},
        {"a value of 5 counts as 1", 0, {5, 5}, {2, 3}},
        {"release from -3 truncates", -3, {0, 0}, {-1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flight flight;
        flight.world.player.x = 100;
        flight.world.player.vx = c.start_vx;
        // Tracks the expected position as the running sum of the expected speeds, compared through
        // the horizontal bounds 5 and 282.
        std::int32_t x = 100;
        for (std::size_t i = 0; i < c.presses.size(); ++i) {
            flight.tick(direction(c.presses[i], 0));
            x += c.speeds[i];
            EXPECT_EQ(flight.world.player.vx, c.speeds[i]) << "tick " << i;
            EXPECT_EQ(flight.world.player.x, std::clamp(x, 5, 282)) << "tick " << i;
        }
    }

    // Nine downward presses would reach 10 on the horizontal rule, but vertical speed stops at 8.
    Flight down;
    for (int i = 0; i < 9; ++i) down.tick(direction(0, 1));
    EXPECT_EQ(down.world.player.vy, 8);  // the vertical limit
}

TEST(PlayerMovement, TheBoxHoldsTheCraftUnlessItIsLeaving) {
    struct Case {
        std::string name;
        Input input;
        bool exit_flight;
        Point expected;
    };
    // From (6, 160), x 5 and y 160 are the box's edges: a pointer at (0, 300) lands on them unless
    // the shot is a recorded one or the exit flight runs. In exit flight the first-tick speed of 2
    // moves the craft to (4, 162).
    const std::vector<Case> cases{
        {"pointer clamped", pointer(0, 300), false, {5, 160}},
        {"pointer with a recorded bank", pointer(0, 300, 3), false, {0, 300}},
        {"pointer during exit flight", pointer(0, 300), true, {0, 300}},
        {"direction at the edge", direction(-1, 1), false, {5, 160}},
        {"direction during exit flight", direction(-1, 1), true, {4, 162}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flight flight(tick_test::game_level);
        flight.world.player.x = 6;
        flight.world.player.y = 160;
        // A set `end_timer` is what marks the exit flight here.
        if (c.exit_flight) flight.world.end_timer = 50;
        flight.tick(c.input);
        EXPECT_EQ((Point{flight.world.player.x, flight.world.player.y}), c.expected);
    }
}

TEST(PlayerBank, LeansWithTheMoveAndLevelsOutAtRest) {
    struct Case {
        std::int32_t bank;
        std::int32_t dx;
        std::int32_t expected;
    };
    // The cases fit a rule where a move of dx pixels allows a lean of |dx| / 4, truncated, around
    // the rest level 3. Moving left raises the bank and moving right lowers it, one step per call.
    // For example bank 3 moved -12 allows 3, so the bound is 6 and the result is 4.
    const std::vector<Case> cases{
        {3, -12, 4}, {4, -12, 5}, {5, -12, 6}, {6, -12, 6},  // 12 pixels allow a lean of 3
        {0, -2, 1},  {2, -2, 3},  {3, -2, 3},                // a slow move only levels out
        {3, -4, 4},  {4, -4, 4},                             // 4 pixels allow a lean of 1
        {3, 8, 2},   {2, 8, 1},   {1, 8, 1},                 // 8 pixels allow a lean of 2
        {6, 0, 5},   {0, 0, 1},   {3, 0, 3},                 // at rest it returns one step
        {6, -1, 6},                                          // beyond the bound it stays
    };
    for (const Case& c : cases) {
        EXPECT_EQ(simulation::follow_bank(c.bank, c.dx), c.expected) << c.bank << " moved " << c.dx;
    }
}

TEST(PlayerBank, RecordedBankReplacesTheRuleClamped) {
    // A recorded bank bypasses the rule but is still held to 0..6: 9 gives 6 and -1 gives 0.
    const std::vector<std::pair<std::int32_t, std::int32_t>> cases{{9, 6}, {-1, 0}, {2, 2}};
    for (const auto& [recorded, expected] : cases) {
        Flight flight;
        flight.tick(pointer(50, 50, recorded));
        EXPECT_EQ(flight.world.player.bank, expected);
    }
    // The clamped move decides the lean: against the wall nothing moves.
    Flight wall;
    // At x 5 a left press is clamped to no move, so the lean is the at-rest value rather than a
    // left lean.
    wall.world.player.x = 5;
    wall.tick(direction(-1, 0));
    EXPECT_EQ(wall.world.player.bank, 3);
}

TEST(PlayerMovement, ControlPauseFliesTheDepartureAndIgnoresTheButtons) {
    Flight flight(tick_test::game_level);
    auto& world = flight.world;
    world.player.inventory[id("base:forward_guns")] = 1;
    // During a pause the craft moves by `departure_delta` each tick, and `vx` and the fire and
    // special buttons are left untouched. From the fixture's (144, 160) this gives (152, 156).
    world.control_paused = true;
    world.departure_delta = {8, -4};
    world.player.vx = 7;
    Input input = direction(-1, 0);
    input.fire = true;
    input.special = true;
    flight.tick(input);
    EXPECT_EQ(world.player.x, 152);
    EXPECT_EQ(world.player.y, 156);
    EXPECT_EQ(world.player.vx, 7);
    EXPECT_TRUE(world.projectiles.empty());
    EXPECT_FALSE(world.special_held);

    // A replayed recording keeps control.
    input.bank = 3;
    flight.tick(input);
    EXPECT_FALSE(world.projectiles.empty());
}

// Stale sounds, sound events, mod sounds and the flash must be cleared at the start of the tick.
// `px` and `py` are expected to hold the fixture's start (144, 160) rather than the pointer's (60,
// 70).
TEST(TickOutputs, EachTickStartsWithEmptySoundsAndNoFlash) {
    Flight flight;
    auto& world = flight.world;
    world.sounds = {1};
    world.sound_events = {simulation::SoundEvent{}};
    world.mod_sounds = {id("test:sound")};
    world.player_flash = true;
    flight.tick(pointer(60, 70));
    EXPECT_TRUE(world.sounds.empty());
    EXPECT_TRUE(world.sound_events.empty());
    EXPECT_TRUE(world.mod_sounds.empty());
    EXPECT_FALSE(world.player_flash);
    EXPECT_EQ(world.player.px, 144);
    EXPECT_EQ(world.player.py, 160);
}

TEST(EndTimer, CountsDownOnGameLevelsAndExpiresAtZero) {
    struct Step {
        std::optional<std::uint32_t> before;
        std::optional<std::uint32_t> after;
        bool expired;
    };
    // 2 and 1 count down without expiring. 0 becomes empty and raises `end_timer_expired` for that
    // tick only. An empty timer stays empty.
    const std::vector<Step> steps{
        {2, 1, false}, {1, 0, false}, {0, std::nullopt, true}, {std::nullopt, std::nullopt, false}};
    for (const Step& step : steps) {
        simulation::World world;
        world.legacy_transition = true;
        world.end_timer = step.before;
        const Input input;
        const content::Registry registry;
        content::MissionDef mission;
        // Calls the phase directly with a context built from an empty registry and mission, so no
        // other phase runs.
        simulation::TickContext tick(input, registry, mission);
        simulation::phase::count_down_end_timer(world, tick);
        EXPECT_EQ(world.end_timer, step.after);
        EXPECT_EQ(tick.end_timer_expired, step.expired);
    }

    // Other missions leave it alone.
    Flight content;
    content.world.end_timer = 0;
    // A full tick on the default fixture's mission leaves even a zero timer in place.
    content.tick();
    EXPECT_EQ(content.world.end_timer, 0u);
}

}  // namespace
