/*
 * Tests what a flight does at the end of a tick: shield recharge, how content missions and game
 * levels end, the fly-out steering, the loss of a craft, item loss when the shield falls, and how
 * overflows are written back into item counts. Most cases build a Flight, set World fields
 * directly and drive one phase through flight_test::run, with an optional lambda that edits the
 * TickContext. The longer cases step the whole world tick by tick and check timers, sounds,
 * generator draws and hook events along the way.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flight_fixture.hpp"

namespace {

using flight_test::run;
using simulation::Hook;
using simulation::Outcome;
using simulation::TickContext;
using simulation::World;
using tick_test::Flight;
using tick_test::id;
namespace phase = simulation::phase;

// One recharge case: the difficulty, whether the tick fired, and the quiet-tick count and shield
// before and after.
struct Recharge {
    std::uint32_t difficulty;
    bool fired;
    std::uint32_t count;
    bool end_timer;
    std::int32_t shield;
    std::uint32_t count_after;
    std::int32_t shield_after;
};

// A count of 96 goes to 0 and adds one unit, so the unit comes on the 97th quiet tick, while a
// count of 95 only becomes 96. Difficulty 3 leaves count and shield alone. A firing tick and a
// running end timer both send a count of 96 back to 0 with no unit.
TEST(ShieldRecharge, GivesOneUnitAfter97QuietTicks) {
    const std::vector<Recharge> cases{
        {3, false, 200, false, 50, 200, 50},  // never at the hardest difficulty
        {3, true, 200, false, 50, 200, 50},
        {1, false, 95, false, 50, 96, 50},
        {1, false, 96, false, 50, 0, 51},
        {0, false, 96, false, 50, 0, 51},
        {2, false, 96, true, 50, 0, 50},  // the count restarts, but no energy while the end timer runs
        {2, true, 96, false, 50, 0, 50},  // firing restarts the count
    };
    for (const Recharge& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " count " << c.count
                                        << (c.fired ? " fired" : "") << (c.end_timer ? " ending" : ""));
        Flight flight;
        World& world = flight.world;
        world.difficulty = c.difficulty;
        world.shield_recharge_ticks = c.count;
        world.player.shield = c.shield;
        if (c.end_timer) world.end_timer = 30;
        // The lambda sets the tick's fired flag, which the recharge phase then reads.
        run(flight, phase::shield_recharge, [&c](TickContext& tick) { tick.fired = c.fired; });
        EXPECT_EQ(world.shield_recharge_ticks, c.count_after);
        EXPECT_EQ(world.player.shield, c.shield_after);
    }
}

TEST(ShieldRecharge, NeedsTheGamesEnergyItem) {
    content::Registry registry = tick_test::registry();
    // With the energy item's legacy number changed, the count still restarts from 96 but no unit
    // is added, so the unit depends on that item keeping its game number.
    registry.items.at(id("base:energy")).legacy = 17;
    Flight flight(registry, tick_test::content_mission);
    flight.world.player.shield = 50;
    flight.world.shield_recharge_ticks = 96;
    run(flight, phase::shield_recharge);
    EXPECT_EQ(flight.world.shield_recharge_ticks, 0u);
    EXPECT_EQ(flight.world.player.shield, 50);
}

// One content-mission end case. The tick is the value before close_tick increments it, so with a
// duration of 5 only a tick of 4 reaches the end.
struct ContentEnd {
    const char* what;
    std::int32_t shield;
    bool auto_complete;
    std::uint64_t tick;  // before the increment; the mission lasts 5 ticks
    bool spawns_left;
    const char* enemy;  // on the field, or null
    Outcome outcome;
};

// close_tick increments the tick and settles the outcome. A shield of 0 fails at once, even
// without auto_complete. Completion needs auto_complete, the duration reached, no spawn left and
// no boss on the field. mission_hooks then queues an OnTick event, and also an OnMissionEnd event
// when the mission is finished.
TEST(MissionEnd, ContentMissionsEndAtOnce) {
    const std::vector<ContentEnd> cases{
        {"lost", 0, false, 0, true, nullptr, Outcome::Failed},
        {"over", 50, true, 4, false, nullptr, Outcome::Complete},
        {"not over yet", 50, true, 3, false, nullptr, Outcome::Playing},
        {"a spawn to come", 50, true, 4, true, nullptr, Outcome::Playing},
        {"ordinary enemies do not hold it", 50, true, 4, false, "test:drone", Outcome::Complete},
        {"a boss does", 50, true, 9, false, "test:boss", Outcome::Playing},
        {"no automatic end", 50, false, 99, false, nullptr, Outcome::Playing},
    };
    for (const ContentEnd& c : cases) {
        SCOPED_TRACE(c.what);
        content::Registry registry = tick_test::registry();
        content::MissionDef& mission = registry.missions.at(tick_test::content_mission);
        mission.duration = 5;
        mission.auto_complete = c.auto_complete;
        // The single spawn is pending when spawn_cursor is 0 and used up when it is 1.
        mission.spawns.push_back(content::SpawnDef{0, id("test:drone"), 0, 0, 0});
        // A copy of the drone flagged as a boss, registered with an owner like the rest of the
        // test content.
        content::EnemyDef boss = registry.enemies.at(id("test:drone"));
        boss.id = id("test:boss");
        boss.boss = true;
        registry.enemies.emplace(boss.id, boss);
        registry.owners.emplace(boss.id, "test");
        Flight flight(registry, tick_test::content_mission);
        World& world = flight.world;
        world.player.shield = c.shield;
        world.tick = c.tick;
        world.spawn_cursor = c.spawns_left ? 0 : 1;
        if (c.enemy != nullptr) world.spawn(id(c.enemy), 0, 0, flight.registry);
        world.hook_events.clear();
        run(flight, phase::close_tick);
        EXPECT_EQ(world.outcome, c.outcome);
        EXPECT_EQ(world.tick, c.tick + 1);

        run(flight, phase::mission_hooks);
        ASSERT_EQ(world.hook_events.size(), c.outcome == Outcome::Playing ? 1u : 2u);
        EXPECT_EQ(world.hook_events[0].hook, Hook::OnTick);
        EXPECT_EQ(world.hook_events[0].source, tick_test::content_mission);
        EXPECT_EQ(world.hook_events[0].payload,
                  tick_test::object({{"tick", c.tick + 1},
                                     {"player_x", 144},
                                     {"player_y", 160},
                                     {"enemies", c.enemy != nullptr ? 1 : 0}}));
        if (c.outcome == Outcome::Playing) continue;
        EXPECT_EQ(world.hook_events[1].hook, Hook::OnMissionEnd);
        EXPECT_EQ(world.hook_events[1].payload,
                  tick_test::object({{"success", c.outcome == Outcome::Complete}, {"tick", c.tick + 1}}));
    }
}

// Only a tick that is odd and at least 3 after the increment (3 and 5 here) draws once from the
// generator and sets palette_blue to whether that draw is a multiple of 3. Other ticks draw
// nothing and leave palette_blue true.
TEST(MissionEnd, GameLevelsFlickerOnOddTicksFromTheThird) {
    for (const std::uint64_t before : {0u, 1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(before);
        Flight flight(flight_test::registry(1, {}), tick_test::game_level);
        World& world = flight.world;
        world.tick = before;
        world.palette_blue = true;
        // A copy of the generator predicts the single draw. Comparing the whole generators
        // afterwards also shows that no extra draw happened.
        simulation::LegacyRng expected = world.rng;
        const std::uint64_t after = before + 1;
        const bool draws = after >= 3 && after % 2 == 1;
        const bool blue = draws ? expected.next() % 3 == 0 : true;
        run(flight, phase::close_tick);
        EXPECT_EQ(world.rng, expected);
        EXPECT_EQ(world.palette_blue, blue);
    }
}

struct FlyOut {
    std::int32_t x;
    std::int32_t dx;
};

// With the end timer at 39, an x below 152 steers right by 8, an x above 168 steers left by 8, and
// the band between keeps x. Every case climbs 4, so y goes from 160 to 156, and bank is 2, 3 or 4
// for right, straight and left.
TEST(MissionEnd, TheFlyOutSteersIntoTheMiddleBand) {
    for (const FlyOut& c : std::vector<FlyOut>{{100, 8}, {151, 8}, {152, 0}, {160, 0}, {168, 0}, {169, -8}, {200, -8}}) {
        SCOPED_TRACE(c.x);
        Flight flight(flight_test::registry(1, {}), tick_test::game_level);
        World& world = flight.world;
        world.end_timer = 39;
        world.player.x = c.x;
        run(flight, phase::close_tick);
        EXPECT_EQ(world.departure_delta, (simulation::Point{c.dx, -4}));
        EXPECT_EQ(world.player.x, c.x + c.dx);
        EXPECT_EQ(world.player.y, 156);
        EXPECT_EQ(world.player.bank, c.dx > 0 ? 2 : c.dx < 0 ? 4 : 3);
    }
    // A replayed recording keeps flying itself.
    Flight flight(flight_test::registry(1, {}), tick_test::game_level);
    flight.world.end_timer = 39;
    // With a recorded bank the delta is still worked out ({8, -4} from x 144), but the craft
    // itself is not moved.
    run(flight, phase::close_tick, [](TickContext& tick) { tick.recorded_bank = true; });
    EXPECT_EQ(flight.world.player.x, 144);
    EXPECT_EQ(flight.world.departure_delta, (simulation::Point{8, -4}));
}

// Follows a game level with nothing to fight from the first step to the end. The timer reads 60
// after step 1 and falls by one per tick, so it reads 40 after step 21 and 0 at tick 61.
TEST(MissionEnd, AClearedGameLevelFliesOutAndCompletes) {
    Flight flight;  // the game level has neither spawns nor enemies
    flight.world = World::create(tick_test::game_level, tick_test::pilot(), flight.registry);
    World& world = flight.world;
    world.step({}, flight.registry);
    EXPECT_EQ(world.end_timer, 60u);
    for (int tick = 2; tick <= 20; ++tick) world.step({}, flight.registry);
    EXPECT_FALSE(world.control_paused);
    world.step({}, flight.registry);  // the timer shows 40
    EXPECT_TRUE(world.control_paused);
    EXPECT_EQ(world.departure_delta, (simulation::Point{0, 0}));
    EXPECT_EQ(world.sounds, std::vector<std::uint32_t>{129});
    // The pause moves the craft by the last step, then the fly-out moves it
    // again: twice per tick.
    const std::vector<simulation::Point> path{{152, 156}, {160, 148}, {160, 140}};
    simulation::Input fire;
    fire.fire = true;
    for (const simulation::Point& at : path) {
        world.step(fire, flight.registry);
        EXPECT_EQ((simulation::Point{world.player.x, world.player.y}), at);
    }
    EXPECT_TRUE(world.projectiles.empty());  // the controls are ignored
    while (world.tick < 61) world.step({}, flight.registry);
    EXPECT_EQ(world.end_timer, 0u);
    EXPECT_EQ(world.outcome, Outcome::Playing);
    world.step({}, flight.registry);
    EXPECT_EQ(world.end_timer, std::nullopt);
    EXPECT_EQ(world.outcome, Outcome::Complete);
    const World finished = world;
    world.step({}, flight.registry);
    EXPECT_EQ(world.tick, finished.tick);  // a finished world does not step
}

// Runs a craft with shield 0 twice, once with room for effects and once with all 100 effect slots
// taken. The first tick starts the 60-tick timer with four draws, and the burst at timer 24 makes
// the same 1032 draws in both runs. A full list therefore changes only which effects are added,
// not the generator sequence.
TEST(MissionEnd, ALostCraftBurstsAndFailsEvenUnderAFullEffectCap) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full cap" : "room");
        Flight flight(flight_test::registry(1, {}), tick_test::game_level);
        World& world = flight.world;
        world.player.shield = 0;
        if (full) world.effects.assign(100, simulation::Effect::at(0, 0, simulation::EffectKind::GroundBlast, false));
        const std::int32_t seed = world.rng.seed;
        flight.tick();
        EXPECT_EQ(world.end_timer, 60u);
        EXPECT_TRUE(world.sounds.empty());
        EXPECT_EQ(flight_test::draws_between(seed, world.rng.seed), 4u);
        EXPECT_EQ(world.effects.size(), full ? 100u : 2u);

        flight.tick();  // 59: an explosion to one side
        ASSERT_EQ(world.sound_events.size(), 1u);
        EXPECT_EQ(world.sound_events[0].asset, 104u);
        EXPECT_TRUE(world.sound_events[0].pan == 30 || world.sound_events[0].pan == 225);

        while (world.tick < 36) flight.tick();
        EXPECT_TRUE(world.draw_player);
        const std::int32_t before = world.rng.seed;
        flight.tick();  // 24: the craft bursts
        EXPECT_FALSE(world.draw_player);
        EXPECT_EQ(world.sounds, (std::vector<std::uint32_t>{104, 109, 109}));
        // Four explosion draws, three pitches, 1024 for the burst and one for
        // the flicker of an odd tick.
        EXPECT_EQ(flight_test::draws_between(before, world.rng.seed), 1032u);
        // The burst fills whatever room is left, so in both runs the two lists end at 100
        // together.
        EXPECT_EQ(world.effects.size() + world.visual_effects.size(), 100u);

        while (world.tick < 61) flight.tick();
        EXPECT_EQ(world.outcome, Outcome::Playing);
        flight.tick();
        EXPECT_EQ(world.outcome, Outcome::Failed);
        ASSERT_GE(world.hook_events.size(), 2u);
        EXPECT_EQ(world.hook_events.back().hook, Hook::OnMissionEnd);
        // The failure is reported at tick 62, one tick after the timer reached 0.
        EXPECT_EQ(world.hook_events.back().payload, tick_test::object({{"success", false}, {"tick", 62}}));
    }
}

// One item-loss case: the shield now and at the last tick, the super shield, the items held, an
// optional selection, the item expected to be lost, and whether sound 119 plays.
struct Loss {
    const char* what;
    std::int32_t shield, previous, super_shield;
    std::vector<const char*> held;
    std::optional<const char*> selected;
    std::optional<const char*> lost;
    bool crash;
};

// An item is lost only when the shield falls from above 10 to 10 or below with no super shield
// running. The selected special goes first; otherwise the held item with the highest game number
// goes, and a tie goes to the greater id. Weapon 0 and the shields are kept, but the sound still
// plays. In every case previous_shield ends equal to the shield.
TEST(MissionEnd, ALowShieldCostsAnItem) {
    const std::vector<Loss> cases{
        {"the selected special", 10, 20, 0, {"base:dumb_missile", "base:mini_gun"}, "base:dumb_missile",
         "base:dumb_missile", true},
        {"else the highest game number", 10, 20, 0, {"base:plasma_guns", "base:itembuy6", "base:energy"}, "test:nothing",
         "base:itembuy6", true},
        {"weapon 0 and the shields are kept", 10, 20, 0, {"base:forward_guns", "base:super_shield"}, std::nullopt,
         std::nullopt, true},
        {"a tie goes to the greater id", 10, 20, 0, {"base:turret", "test:turret"}, std::nullopt, "test:turret", true},
        {"shield 11 is enough", 11, 20, 0, {"base:plasma_guns"}, std::nullopt, std::nullopt, false},
        {"the shield must fall", 10, 10, 0, {"base:plasma_guns"}, std::nullopt, std::nullopt, false},
        {"a super shield protects", 10, 20, 5, {"base:plasma_guns"}, std::nullopt, std::nullopt, false},
    };
    for (const Loss& c : cases) {
        SCOPED_TRACE(c.what);
        content::Registry registry = tick_test::registry();
        // test:turret copies base:turret, so the two tie on game number and differ only in their
        // ids.
        content::ItemDef copy = registry.items.at(id("base:turret"));
        copy.id = id("test:turret");
        registry.items.emplace(copy.id, copy);
        Flight flight(registry, tick_test::content_mission);
        World& world = flight.world;
        world.player.shield = c.shield;
        world.previous_shield = c.previous;
        world.player.super_shield = c.super_shield;
        world.player.inventory.clear();
        for (const char* item : c.held) world.player.inventory[id(item)] = 1;
        if (c.selected) world.player.selected = id(*c.selected);
        run(flight, phase::close_tick);
        for (const char* item : c.held) {
            EXPECT_EQ(world.player.inventory.contains(id(item)), c.lost != std::optional<std::string>(item)) << item;
        }
        EXPECT_EQ(world.sounds, c.crash ? std::vector<std::uint32_t>{119} : std::vector<std::uint32_t>{});
        EXPECT_EQ(world.previous_shield, c.shield);
        // A lost selected special hands the selection on.
        if (c.selected && c.lost == std::optional<std::string>(*c.selected)) {
            EXPECT_EQ(world.player.selected, id("base:mini_gun"));
        }
    }
}

// The overflows and held items going in, the counts that result (nullopt when an item is not
// held), and the super shield overflow afterwards.
struct Counts {
    std::uint32_t energy_overflow, super_shield_overflow;
    bool holds_energy, holds_super_shield;
    std::optional<std::uint32_t> energy, super_shield;
    std::uint32_t super_shield_overflow_after;
};

// With overflows set, the energy count becomes shield plus overflow (40 + 150 = 190) and the super
// shield count takes its overflow of 30; zero overflows leave both counts at 7. Without the items,
// the energy overflow is kept but the super shield overflow is cleared.
TEST(MissionEnd, TheCountsCarryTheOverflows) {
    // Shield 40, super shield -5.
    const std::vector<Counts> cases{
        {150, 30, true, true, 190, 30, 30},
        {150, 0, true, true, 190, 7, 0},
        {0, 0, true, true, 7, 7, 0},
        {150, 30, false, false, std::nullopt, std::nullopt, 0},  // the energy overflow stays; the other is cleared
    };
    for (const Counts& c : cases) {
        SCOPED_TRACE(testing::Message() << c.energy_overflow << " / " << c.super_shield_overflow);
        Flight flight;
        World& world = flight.world;
        world.player.inventory.clear();
        if (c.holds_energy) world.player.inventory[id("base:energy")] = 7;
        if (c.holds_super_shield) world.player.inventory[id("base:super_shield")] = 7;
        world.player.shield = 40;
        world.previous_shield = 40;
        world.player.super_shield = -5;
        world.energy_overflow = c.energy_overflow;
        world.super_shield_overflow = c.super_shield_overflow;
        run(flight, phase::close_tick);
        const auto count = [&world](const char* item) -> std::optional<std::uint32_t> {
            const auto found = world.player.inventory.find(id(item));
            return found == world.player.inventory.end() ? std::nullopt : std::optional<std::uint32_t>(found->second);
        };
        EXPECT_EQ(count("base:energy"), c.energy);
        EXPECT_EQ(count("base:super_shield"), c.super_shield);
        EXPECT_EQ(world.energy_overflow, c.energy_overflow);
        EXPECT_EQ(world.super_shield_overflow, c.super_shield_overflow_after);
    }
}

}  // namespace
