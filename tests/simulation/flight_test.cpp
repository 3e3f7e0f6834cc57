#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/catalog.hpp"
#include "flight_fixture.hpp"
#include "headless.hpp"
#include "persistence/pilot.hpp"
#include "support/odd_game_data.hpp"
#include "synthetic/game_data_set.hpp"

// Whole missions flown headless: content missions to their end, game levels
// of the synthetic game data through their end timer, and pinned digests.
namespace {

using simulation::Outcome;
using simulation::World;
using tick_test::id;

const content::ContentId run_mission = id("golden:run_2");
const content::ContentId ambush_mission = id("golden:ambush_1");

// Two content missions over tick_test's registry: a short run past raiders
// that shoot and drop energy, crawlers and a brute that rams the craft; and
// an ambush by a gunship that cannot be brought down.
content::Registry golden_registry() {
    content::Registry registry = tick_test::registry();
    const auto add = [&registry](auto& kind, auto def) {
        registry.owners.emplace(def.id, "golden");
        kind.emplace(def.id, std::move(def));
    };

    content::WeaponDef pellet;
    pellet.id = id("golden:pellet");
    pellet.name = "Pellet";
    pellet.damage = 4;
    pellet.speed = 3;
    add(registry.weapons, pellet);

    content::EnemyDef raider;
    raider.id = id("golden:raider");
    raider.name = "Raider";
    raider.health = 6;
    raider.speed = 2;
    raider.path = {{0, 120}, {100, 160}, {-60, 220}};
    raider.weapon = pellet.id;
    raider.cooldown = 25;
    raider.reward = 15;
    raider.drop = id("base:energy");
    raider.art = tick_test::art(24, 16);
    add(registry.enemies, raider);
    content::EnemyDef crawler;
    crawler.id = id("golden:crawler");
    crawler.name = "Crawler";
    crawler.health = 20;
    crawler.speed = 1;
    crawler.ground = true;
    crawler.reward = 40;
    crawler.art = tick_test::art(32, 32);
    add(registry.enemies, crawler);
    content::EnemyDef brute;
    brute.id = id("golden:brute");
    brute.name = "Brute";
    brute.health = 40;
    brute.speed = 1;
    brute.path = {{0, 400}};
    brute.reward = 100;
    brute.art = tick_test::art(48, 48);
    add(registry.enemies, brute);
    content::WeaponDef cannon = pellet;
    cannon.id = id("golden:cannon");
    cannon.name = "Cannon";
    cannon.damage = 25;
    add(registry.weapons, cannon);
    content::EnemyDef gunship = raider;
    gunship.id = id("golden:gunship");
    gunship.name = "Gunship";
    gunship.health = 100000;
    gunship.speed = 0;
    gunship.weapon = cannon.id;
    gunship.cooldown = 5;
    add(registry.enemies, gunship);

    content::MissionDef run;
    run.id = run_mission;
    run.name = "Run";
    run.duration = 400;
    run.columns = 4;
    for (std::uint64_t cell = 0; cell < 40; ++cell) run.layout.push_back(cell % 7 == 3 ? 1 : cell % 5 == 0 ? 2 : 0);
    run.tiles = flight_test::tiles();
    run.spawns = {
        {0, raider.id, 40, -20, 0},    {0, raider.id, 200, -40, 0},     {30, id("test:drone"), 150, -16, 0},
        {60, crawler.id, 100, -32, 0}, {90, raider.id, 120, -20, 1},    {150, brute.id, 140, -30, 0},
        {200, id("test:drone"), 160, -16, 3},  // too hard for the pilot: skipped
        {240, raider.id, 230, -20, 0},
    };
    add(registry.missions, run);

    content::MissionDef ambush = run;
    ambush.id = ambush_mission;
    ambush.name = "Ambush";
    ambush.spawns = {{0, raider.id, 150, -30, 0}, {10, gunship.id, 140, 20, 0}};
    add(registry.missions, ambush);
    return registry;
}

// A pilot with the game's forward guns and a content blaster.
persistence::Pilot golden_pilot() {
    persistence::Pilot pilot = tick_test::pilot();
    pilot.inventory[id("base:forward_guns")] = 1;
    pilot.inventory[id("test:blaster")] = 1;
    return pilot;
}

simulation::Input fire_held() {
    simulation::Input input;
    input.fire = true;
    return input;
}

TEST(Flight, ContentMissionsFlyToTheirEnd) {
    struct Case {
        content::ContentId mission;
        Outcome outcome;
        std::uint64_t tick;
    };
    const content::Registry registry = golden_registry();
    for (const Case& c : std::vector<Case>{{run_mission, Outcome::Complete, 400}, {ambush_mission, Outcome::Failed, 72}}) {
        SCOPED_TRACE(c.mission.str());
        World world = World::create(c.mission, golden_pilot(), registry);
        while (world.outcome == Outcome::Playing && world.tick < 1000) world.step(fire_held(), registry);
        EXPECT_EQ(world.outcome, c.outcome);
        EXPECT_EQ(world.tick, c.tick);
    }
}

// The base content over the synthetic game data set: its demo campaign,
// or the records at the edges of the game data.
content::Registry base_registry() {
    const auto data = synthetic::GameDataSet::complete().write();
    return content::Registry::base(data.open());
}

content::Registry odd_registry() {
    const auto data = odd_game_data::set().write();
    return content::Registry::base(data.open());
}

const content::ContentId game_level = id("base:sector_1_wave_1");

// Golden runs: digests after so many ticks with fire held, the same on every
// build. A change of the flight rules, or of the synthetic game data for the
// game level, changes them; check the new flight before pinning new lines.
TEST(Flight, PinnedDigests) {
    struct Case {
        content::ContentId mission;
        std::uint64_t ticks;
        std::string line;
    };
    const std::vector<Case> content_runs{
        {run_mission, 1,
         "tick=1 outcome=Playing enemies=2 credits=0 digest="
         "e1a5357402aee0463f2bbda32869f2066a2fba99d7579ba5ce8c3691af5b6699"},
        {run_mission, 50,
         "tick=50 outcome=Playing enemies=2 credits=0 digest="
         "2b8f846f8aa08b9dd8c42d7773accd8a41ef96a135101d5e99dfd20aba78ac95"},
        {run_mission, 200,
         "tick=200 outcome=Playing enemies=1 credits=145 digest="
         "3a7f7eb132217ccc85605431bca71d2591fd5349451ce406a36a5f1125d127dc"},
        {run_mission, 400,
         "tick=400 outcome=Complete enemies=1 credits=145 digest="
         "6740029550760c5562bd4fad7e11653273a82e0d3d2c47776d5301d68195b7cc"},
        {ambush_mission, 72,
         "tick=72 outcome=Failed enemies=1 credits=15 digest="
         "c0aff014bf0f23ee8762e62880b35f8bc0c0f1160a0becea1a5ed9d47c7f3f93"},
    };
    // The demo campaign's first mission, won at tick 415 with the bounties
    // of the enemies that cross the ship's line; the base beside the road
    // stands out of it (the command line's headless run prints the same
    // lines).
    const std::vector<Case> game_runs{
        {game_level, 100,
         "tick=100 outcome=Playing enemies=5 credits=3600 digest="
         "084c90e7e2fe64dd85ef18f855aecf938924a99b8a7099b09e991a3c791aabfb"},
        {game_level, 300,
         "tick=300 outcome=Playing enemies=5 credits=11550 digest="
         "73bff8c115995c1764db68cef679f0738a771812f0bd7ffcc71fe7cc1151db09"},
        {game_level, 415,
         "tick=415 outcome=Complete enemies=0 credits=17550 digest="
         "4142a13c7850fd8279ed2e20edd687fe9b2bb5b025c695d4308b3b20998f0cad"},
    };
    const content::Registry golden = golden_registry();
    const content::Registry base = base_registry();
    for (const auto* runs : {&content_runs, &game_runs}) {
        const content::Registry& registry = runs == &content_runs ? golden : base;
        const persistence::Pilot pilot = runs == &content_runs ? golden_pilot() : persistence::Pilot::make_default();
        std::optional<World> world;
        for (const Case& c : *runs) {
            if (!world || world->mission != c.mission) world = World::create(c.mission, pilot, registry);
            EXPECT_EQ(headless_test::fly(*world, registry, c.ticks - world->tick), c.line);
        }
    }
}

// A pilot who clears the level with mega bombs, thrown every 70 ticks, behind
// a super shield with reserves.
persistence::Pilot bomber() {
    persistence::Pilot pilot = persistence::Pilot::make_default();
    pilot.inventory[id("base:mega_bomb")] = 40;
    pilot.inventory[id("base:super_shield")] = 100;
    pilot.super_shield_reserves.assign(20, 100);
    return pilot;
}

TEST(Flight, AClearedGameLevelFliesOutAndCompletes) {
    const content::Registry registry = base_registry();
    World world = World::create(game_level, bomber(), registry);
    simulation::Input input = fire_held();
    std::optional<std::uint64_t> timer_started, fly_out;
    while (world.outcome == Outcome::Playing && world.tick < 6000) {
        input.bomb = world.tick % 70 == 0;
        world.step(input, registry);
        if (world.end_timer == 60u && !timer_started) timer_started = world.tick;
        if (world.control_paused && !fly_out) {
            fly_out = world.tick;
            EXPECT_EQ(world.end_timer, 40u);
            EXPECT_TRUE(std::find(world.sounds.begin(), world.sounds.end(), 129u) != world.sounds.end());
        }
    }
    EXPECT_EQ(world.outcome, Outcome::Complete);
    ASSERT_TRUE(timer_started && fly_out);
    EXPECT_EQ(*fly_out, *timer_started + 20);
    EXPECT_EQ(world.tick, *timer_started + 61);
    EXPECT_LT(world.player.y, 0);  // flown out of the top
    EXPECT_EQ(world.spawn_cursor, registry.missions.at(game_level).spawns.size());
    EXPECT_TRUE(world.enemies.empty());
}

TEST(Flight, ALostGameLevelCraftBurstsWithEveryDrawUnderAFullCap) {
    // The repeating gunner of the odd records wears the motionless craft down.
    const content::Registry registry = odd_registry();
    World world = World::create(game_level, persistence::Pilot::make_default(), registry);
    while (!(world.end_timer == 25u && world.player.shield <= 0)) {
        ASSERT_TRUE(world.outcome == Outcome::Playing && world.tick < 1000u);
        world.step(fire_held(), registry);
    }
    // Fresh flares fill the cap for the whole tick.
    World full = world;
    full.visual_effects.clear();
    full.effects.assign(100, simulation::Effect::at(0, 0, simulation::EffectKind::Flare, false));
    const std::int32_t before = world.rng.seed;
    world.step(fire_held(), registry);
    full.step(fire_held(), registry);
    for (const World* burst : {&world, &full}) {
        EXPECT_FALSE(burst->draw_player);
        EXPECT_EQ(burst->end_timer, 24u);
    }
    // Whatever the cap lets in, the draws are the same: at least 1024 for
    // the burst, three for its sounds and four for the tick's explosions.
    EXPECT_EQ(full.rng, world.rng);
    EXPECT_GE(flight_test::draws_between(before, world.rng.seed), 1031u);
    EXPECT_EQ(full.effects.size(), 100u);
    EXPECT_EQ(world.effects.size() + world.visual_effects.size(), 100u);  // the burst fills the cap
    while (world.outcome == Outcome::Playing) world.step(fire_held(), registry);
    EXPECT_EQ(world.outcome, Outcome::Failed);
    EXPECT_EQ(world.tick, 477u);
}

}  // namespace
