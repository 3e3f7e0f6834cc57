/*
 * Tests the special-item controls. This covers next_special's ordering, the cycle button, the
 * special button for weaponless items and for weapon specials, and the mega bomb button. It also
 * covers the fired flag a TickContext carries after the opening phases. Cycle, weaponless-special
 * and bomb presses act only on the tick a button goes down, so tests release the button for a tick
 * before pressing again. A weapon special instead fires on every held tick, subject to its
 * cooldown. Most tests run whole ticks through Flight, while fired runs just the first seven
 * phases.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/catalog_names.hpp"
#include "simulation/rules.hpp"
#include "simulation/tick.hpp"
#include "tick_fixture.hpp"

namespace {

using simulation::Hook;
using simulation::Input;
using tick_test::Flight;
using tick_test::id;

// Only the three named buttons are set; fire and the rest keep their defaults.
Input buttons(bool special, bool cycle = false, bool bomb = false) {
    Input input;
    input.special = special;
    input.cycle = cycle;
    input.bomb = bomb;
    return input;
}

// Owned specials are ordered by game number, then specials without a number by id, and zero counts
// and non-specials are skipped. A selected item that isn't owned, or isn't a special, still fixes
// the starting point. Pulse cannon, number 12, is past air missile's 7, so the next is the
// numberless charm.
TEST(NextSpecial, StepsThroughOwnedSpecialsByNumberThenIdAndWraps) {
    content::Registry registry = tick_test::registry();
    // Specials of game numbers 5 and 7 and a mod special without a number.
    registry.items[id("test:charm")].special = true;
    simulation::Player player;
    player.inventory = {{id("base:turret"), 1}, {id("base:air_missile"), 1}, {id("test:charm"), 1},
                        {id("base:dumb_missile"), 0}, {id("test:blaster"), 1}};
    struct Case {
        std::optional<std::string> selected;
        std::optional<std::string> next;
    };
    const std::vector<Case> cases{
        {std::nullopt, "base:turret"},
        {"base:turret", "base:air_missile"},
        {"base:air_missile", "test:charm"},
        {"test:charm", "base:turret"},         // wraps around
        {"base:dumb_missile", "base:turret"},  // number 3, not owned: the next after it
        {"base:pulse_cannon", "test:charm"},   // number 12, not owned
        {"test:unknown", "base:turret"},       // unknown sorts last, then wraps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected.value_or("none"));
        player.selected = c.selected ? std::optional(id(*c.selected)) : std::nullopt;
        const auto next = simulation::next_special(player, registry);
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->str(), *c.next);
    }

    // A single owned special cycles to itself, and an empty inventory gives nullopt.
    simulation::Player only;
    only.inventory = {{id("base:turret"), 1}};
    only.selected = id("base:turret");
    EXPECT_EQ(simulation::next_special(only, registry), id("base:turret"));
    only.inventory.clear();
    EXPECT_EQ(simulation::next_special(only, registry), std::nullopt);
}

TEST(CycleSpecial, ActsOnThePressWithTheCycleSound) {
    Flight flight;
    auto& world = flight.world;
    world.player.inventory = {{id("base:energy"), 100}, {id("base:turret"), 1}, {id("base:bomb"), 1}};
    // The press both selects and plays the cycle sound; with no specials at all, the sound still
    // plays.
    flight.tick(buttons(false, true));
    EXPECT_EQ(world.player.selected, id("base:turret"));
    EXPECT_EQ(world.sounds, std::vector<std::uint32_t>{164});
    flight.tick(buttons(false, true));  // still held: nothing
    EXPECT_EQ(world.player.selected, id("base:turret"));
    EXPECT_TRUE(world.sounds.empty());
    // A tick with the button up is needed before the next press counts.
    flight.tick(buttons(false, false));
    flight.tick(buttons(false, true));
    EXPECT_EQ(world.player.selected, id("base:bomb"));

    Flight none;
    none.tick(buttons(false, true));
    EXPECT_EQ(none.world.player.selected, std::nullopt);
    EXPECT_EQ(none.world.sounds, std::vector<std::uint32_t>{164});
}

// Using the item drops its count from 1 to 0 but keeps the entry, and clears the selection. It
// raises the shield from 95 to the cap of 100 and adds credits without wrapping past the uint32
// maximum. Its OnUse payload gives the craft position (144, 160) and has no hostile field.
TEST(SpecialInput, UsesAWeaponlessSpecialOnceOnThePress) {
    Flight flight;
    auto& world = flight.world;
    world.player.inventory[id("test:medkit")] = 1;
    world.player.selected = id("test:medkit");
    world.player.shield = 95;
    world.player.credits = 4294967293u;
    flight.tick(buttons(true));
    EXPECT_EQ(world.player.inventory[id("test:medkit")], 0u);  // the entry stays
    EXPECT_EQ(world.player.selected, std::nullopt);
    EXPECT_EQ(world.player.shield, 100);
    EXPECT_EQ(world.player.credits, 4294967295u);  // saturates
    ASSERT_EQ(world.hook_events.size(), 2u);  // the use, then the mission's tick
    const auto& event = world.hook_events[0];
    EXPECT_EQ(event.hook, Hook::OnUse);
    EXPECT_EQ(event.source, id("test:medkit"));
    EXPECT_EQ(event.payload, tick_test::object({{"entity", 0}, {"x", 144}, {"y", 160}, {"tick", 0}}));

    // Reselecting and refilling to 3 while the button stays down proves the held state survives
    // the selection change.
    world.hook_events.clear();
    world.player.selected = id("test:medkit");
    world.player.inventory[id("test:medkit")] = 3;
    flight.tick(buttons(true));  // held since the last tick: no second use
    EXPECT_EQ(world.player.inventory[id("test:medkit")], 3u);
    EXPECT_EQ(tick_test::hooks(world), std::vector<Hook>{Hook::OnTick});
}

TEST(SpecialInput, ShieldOfTheItemIsClampedToTheGauge) {
    // Each case gets its own registry because the item's shield change is altered. 95 + 10 clamps
    // to 100, 20 - 30 clamps to 0, and 40 + 5 stays 45.
    for (const auto& [shield, change, expected] :
         std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t>>{{95, 10, 100}, {20, -30, 0}, {40, 5, 45}}) {
        content::Registry registry = tick_test::registry();
        registry.items[id("test:medkit")].shield = change;
        Flight flight(registry, tick_test::content_mission);
        flight.world.player.inventory[id("test:medkit")] = 2;
        flight.world.player.selected = id("test:medkit");
        flight.world.player.shield = shield;
        flight.tick(buttons(true));
        EXPECT_EQ(flight.world.player.shield, expected);
    }
}

TEST(SpecialInput, ASpecialWithAWeaponFiresOnEveryHeldTick) {
    Flight flight;
    auto& world = flight.world;
    world.player.inventory[id("base:bomb")] = 1;
    world.player.selected = id("base:bomb");
    // Two held ticks give two bombs; nothing about holding blocks a weapon special.
    flight.tick(buttons(true));
    flight.tick(buttons(true));
    EXPECT_EQ(world.projectiles.size(), 2u);

    // Fire and special together: the fire list fires it first and the
    // special input finds it cooling down.
    flight.registry.weapons[id("base:bomb")].cooldown = 1;
    Input both = buttons(true);
    both.fire = true;
    flight.tick(both);
    EXPECT_EQ(world.projectiles.size(), 3u);
}

// A press fires one bomb toward (160, 75) and takes one from the count. A later press inside the
// 5-tick cooldown fires nothing and keeps the count, and the fire button alone never launches it.
TEST(MegaBomb, APressFiresOneBombAndOnlyAShotConsumesIt) {
    Flight flight;
    auto& world = flight.world;
    flight.registry.weapons[id("base:mega_bomb")].cooldown = 5;
    world.player.inventory[id("base:mega_bomb")] = 2;
    flight.tick(buttons(false, false, true));
    EXPECT_EQ(world.player.inventory[id("base:mega_bomb")], 1u);
    ASSERT_EQ(world.projectiles.size(), 1u);
    EXPECT_EQ(world.projectiles[0].weapon, id("base:mega_bomb"));
    EXPECT_EQ(world.projectiles[0].legacy->movement.tx, 160);
    EXPECT_EQ(world.projectiles[0].legacy->movement.ty, 75);

    flight.tick(buttons(false, false, false));
    flight.tick(buttons(false, false, true));  // cooling down: nothing fires, nothing is used
    EXPECT_EQ(world.player.inventory[id("base:mega_bomb")], 1u);
    EXPECT_EQ(world.projectiles.size(), 1u);

    // The fire button never throws the bomb.
    Input fire;
    fire.fire = true;
    flight.tick(fire);
    EXPECT_EQ(world.projectiles.size(), 1u);
}

// Runs the opening phases and reports whether the tick counts as firing.
bool fired(Flight& flight, const Input& input) {
    simulation::TickContext tick(input, flight.registry, flight.registry.missions.at(flight.world.mission));
    for (std::size_t i = 0; i < 7; ++i) simulation::phase::order[i](flight.world, tick);
    return tick.fired;
}

// fired is set by the fire list spawning something, by using a special that has a count, and by a
// bomb press. Zero counts or nothing owned leave it false.
TEST(FiredThisTick, FollowsTheFireListUsesAndBombPresses) {
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::uint32_t>> inventory;
        std::optional<std::string> selected;
        Input input;
        bool expected;
    };
    Input fire;
    fire.fire = true;
    const std::vector<Case> cases{
        {"fire with a gun", {{"base:forward_guns", 1}}, std::nullopt, fire, true},
        {"fire with nothing to fire", {}, std::nullopt, fire, false},
        {"fire with only a spent gun", {{"base:forward_guns", 0}}, std::nullopt, fire, false},
        {"a used special", {{"test:medkit", 1}}, "test:medkit", buttons(true), true},
        {"a special without count", {{"test:medkit", 0}}, "test:medkit", buttons(true), false},
        {"a bomb press", {{"base:mega_bomb", 1}}, std::nullopt, buttons(false, false, true), true},
        {"a bomb press without a bomb", {}, std::nullopt, buttons(false, false, true), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flight flight;
        for (const auto& [item, count] : c.inventory) flight.world.player.inventory[id(item)] = count;
        if (c.selected) flight.world.player.selected = id(*c.selected);
        EXPECT_EQ(fired(flight, c.input), c.expected);
    }

    // A bomb press while the bomb cools down consumes nothing but still fires.
    Flight cooling;
    cooling.world.player.inventory[id("base:mega_bomb")] = 1;
    cooling.world.cooldowns[id("base:mega_bomb")] = 3;
    EXPECT_TRUE(fired(cooling, buttons(false, false, true)));
    EXPECT_EQ(cooling.world.player.inventory[id("base:mega_bomb")], 1u);
}

}  // namespace
