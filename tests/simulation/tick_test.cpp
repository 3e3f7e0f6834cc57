/*
 * Checks that advancing a flight is deterministic. A registry with gunners and drones spawning
 * over time, a pilot stocked with weapons and super-shield reserves, and a fixed input pattern are
 * flown tick by tick, and the world digest is recorded after each tick. Two runs with the same
 * inputs must match digest for digest. Flipping one input must leave every earlier digest equal
 * and change every later one. A second test clears the registry's missions and expects the tick to
 * throw.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tick_fixture.hpp"

namespace {

using simulation::Input;
using tick_test::Flight;
using tick_test::id;

// A busy mission: gunners and drones arrive over time while the craft weaves,
// fires, cycles and uses its specials.
content::Registry busy_registry() {
    // Starts from the shared test registry and adds a gunner whose four-point path repeats; the
    // spawns below use both it and the fixture's drone.
    content::Registry registry = tick_test::registry();
    tick_test::add_enemy(registry, "test:gunner", [](content::EnemyDef& gunner) {
        gunner.health = 30;
        gunner.speed = 2;
        gunner.cooldown = 6;
        gunner.weapon = id("test:enemy_gun");
        gunner.path = {{0, 0}, {60, 40}, {-40, 80}, {20, 120}};
        gunner.repeat = true;
        gunner.drop = id("test:medkit");
        gunner.reward = 15;
        gunner.art = tick_test::art(24, 24);
    });
    auto& spawns = registry.missions[tick_test::content_mission].spawns;
    // t runs 0, 17, …, 187, giving 12 spawns; because 17 is odd, gunners (even t) and drones
    // alternate. For t = 34 the x is 40 + 238 % 220 = 58.
    for (std::uint64_t t = 0; t < 200; t += 17) {
        content::SpawnDef spawn;
        spawn.tick = t;
        spawn.enemy = id(t % 2 == 0 ? "test:gunner" : "test:drone");
        spawn.x = static_cast<std::int32_t>(40 + (t * 7) % 220);
        spawn.y = -20;
        spawns.push_back(spawn);
    }
    return registry;
}

persistence::Pilot armed_pilot() {
    persistence::Pilot pilot = tick_test::pilot();
    for (const char* item : {"base:forward_guns", "base:mini_gun", "base:turret", "base:missile_pods", "test:medkit"}) {
        pilot.inventory[id(item)] = 2;
    }
    // Both the inventory count and a reserve entry are set, so the run starts with super shield
    // available.
    pilot.inventory[id("base:super_shield")] = 40;
    pilot.super_shield_reserves = {60};
    return pilot;
}

Input input_at(std::uint64_t t) {
    Input input;
    // Each axis steps through -1, 0, 1, holding each value for 9 ticks (horizontal) or 13 ticks
    // (vertical); for t = 20, 20 / 9 = 2 and 2 % 3 = 2 gives 1.
    input.horizontal = static_cast<std::int32_t>(t / 9 % 3) - 1;
    input.vertical = static_cast<std::int32_t>(t / 13 % 3) - 1;
    // Fires on 4 of every 5 ticks, uses the special on 3 of every 7, and cycles on every 11th
    // tick, so all actions happen often.
    input.fire = t % 5 != 0;
    input.special = t % 7 < 3;
    input.cycle = t % 11 == 0;
    return input;
}

std::vector<std::string> fly(const std::vector<Input>& inputs) {
    // Builds a fresh flight on each call, so two runs share no state and any digest difference
    // comes only from the inputs.
    Flight flight(busy_registry(), tick_test::content_mission, armed_pilot());
    std::vector<std::string> digests;
    for (const Input& input : inputs) {
        flight.tick(input);
        digests.push_back(flight.world.digest());
    }
    return digests;
}

TEST(Advance, TheSameMissionAndInputsGiveTheSameDigestAtEveryTick) {
    std::vector<Input> inputs;
    for (std::uint64_t t = 0; t < 300; ++t) inputs.push_back(input_at(t));
    const std::vector<std::string> first = fly(inputs);
    EXPECT_EQ(fly(inputs), first);

    // The run is not idle: enemies came, shots flew, things died.
    Flight flight(busy_registry(), tick_test::content_mission, armed_pilot());
    bool enemies = false;
    for (const Input& input : inputs) {
        flight.tick(input);
        // Records whether enemies were ever on screen, because at the end they may all be gone.
        enemies = enemies || !flight.world.enemies.empty();
    }
    EXPECT_TRUE(enemies);
    EXPECT_GT(flight.world.player.credits, 0u);
    EXPECT_LT(flight.world.player.super_shield + flight.world.player.shield, 140);

    // One changed input changes every digest from that tick on.
    inputs[120].horizontal = inputs[120].horizontal == 1 ? -1 : 1;
    const std::vector<std::string> changed = fly(inputs);
    for (std::size_t t = 0; t < inputs.size(); ++t) {
        if (t < 120) {
            EXPECT_EQ(changed[t], first[t]) << "tick " << t;
        } else {
            EXPECT_NE(changed[t], first[t]) << "tick " << t;
        }
    }
}

TEST(Advance, AWorldWhoseMissionTheRegistryLacksFailsTheTick) {
    Flight flight;
    flight.registry.missions.clear();
    // With no mission in the registry, even a tick with default input must throw core::Error
    // instead of running.
    EXPECT_THROW(flight.tick(), core::Error);
}

}  // namespace
