/*
 * Tests how pickups are granted and how they move. add_energy is checked on its own; the other
 * cases put pickups into a Flight built on pickup_registry and call tick(). Content pickups, which
 * have no legacy motion, fall one pixel per tick and are taken silently, even by a craft with
 * shield 0. Game pickups follow their legacy motion, need a live craft and play a sound. Each
 * collection queues an OnPickup event, which falls between the hits of game shots and those of
 * content shots.
 */
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simulation/rules.hpp"
#include "tick_fixture.hpp"

namespace {

using simulation::Hook;
using simulation::LegacyPickup;
using simulation::Pickup;
using simulation::Player;
using simulation::World;
using tick_test::Flight;
using tick_test::id;

// The two items whose counts add_energy reads and rewrites.
const content::ContentId energy = id("base:energy");
const content::ContentId super_shield = id("base:super_shield");

// One add_energy case: the shields and held items going in, the amount, and the shields and item
// counts expected afterwards.
struct Energy {
    std::int32_t shield, super_shield;
    bool holds_energy, holds_super_shield;
    std::int32_t amount;
    std::int32_t shield_after, super_shield_after;
    std::optional<std::uint32_t> energy_count, super_shield_count;
};

// Below a full shield the amount is added and clamped to 0..100 (95 + 10 gives 100), and the
// energy count becomes the shield plus the overflow of 5. At a full shield, a running super shield
// gets the amount shifted right by 2 (25 gives 6, so 60 becomes 66), capped at 100, and its count
// becomes the super shield plus 30.
TEST(AddEnergy, RaisesTheShieldOrTopsUpARunningSuperShield) {
    // Overflows of 5 (energy) and 30 (super shield) ride on the counts.
    const std::vector<Energy> cases{
        {50, 0, false, false, 10, 50, 0, std::nullopt, std::nullopt},  // no energy held: nothing
        {50, 0, true, false, 10, 60, 0, 65, std::nullopt},
        {95, 0, true, false, 10, 100, 0, 105, std::nullopt},
        {10, 0, true, false, -20, 0, 0, 5, std::nullopt},
        {100, 60, true, true, 25, 100, 66, 100, 96},
        {100, 98, true, true, 25, 100, 100, 100, 130},
        {100, 60, true, true, -8, 100, 58, 100, 88},  // an arithmetic shift
        {100, 0, true, true, 25, 100, 0, 100, 7},      // no super shield running
        {100, 60, true, false, 25, 100, 60, 100, std::nullopt},
    };
    for (const Energy& c : cases) {
        SCOPED_TRACE(testing::Message() << "shield " << c.shield << " super " << c.super_shield << " +" << c.amount);
        Player player;
        player.shield = c.shield;
        player.super_shield = c.super_shield;
        if (c.holds_energy) player.inventory[energy] = 100;
        if (c.holds_super_shield) player.inventory[super_shield] = 7;
        // The last two arguments are the energy and super shield overflows that are added onto the
        // counts.
        simulation::add_energy(player, c.amount, 5, 30);
        EXPECT_EQ(player.shield, c.shield_after);
        EXPECT_EQ(player.super_shield, c.super_shield_after);
        const auto count = [&player](const content::ContentId& item) -> std::optional<std::uint32_t> {
            const auto found = player.inventory.find(item);
            return found == player.inventory.end() ? std::nullopt : std::optional<std::uint32_t>(found->second);
        };
        EXPECT_EQ(count(energy), c.energy_count);
        EXPECT_EQ(count(super_shield), c.super_shield_count);
    }
}

// The test registry with items for every kind of grant.
content::Registry pickup_registry() {
    content::Registry registry = tick_test::registry();
    registry.items.at(energy).initial_count = 25;
    registry.items.at(super_shield).initial_count = 130;
    content::ItemDef ammo;
    ammo.id = id("test:ammo");
    ammo.name = "Ammo";
    ammo.initial_count = 2;
    ammo.max_count = 5;
    ammo.shield = -30;
    ammo.art = tick_test::art(8, 8);
    ammo.art->frames = 4;
    registry.items.emplace(ammo.id, ammo);
    content::ItemDef gold = ammo;
    gold.id = id("test:gold");
    gold.credits = 50;
    gold.shield = 0;
    registry.items.emplace(gold.id, gold);
    // Gives every item the test owner; emplace leaves any owner already set alone.
    for (const auto& [key, _] : registry.items) registry.owners.emplace(key, "test");
    return registry;
}

// A content pickup that the craft at (144, 160) collects in the next tick.
Pickup at_craft(const content::ContentId& item) { return Pickup{900, item, 144, 159, std::nullopt}; }

// One grant case: the item collected, a set-up applied to the world before the tick, and the
// checks run after it.
struct Grant {
    const char* what;
    content::ContentId item;
    std::function<void(World&)> before;
    std::function<void(const World&)> after;
};

// Each kind is granted its own way. Energy goes through the shield rules. A first super shield
// charges to 100 and keeps 30 of its 130 as overflow, while a further one waits as a reserve.
// Ordinary items count up to their maximum. A special becomes the selection only when there is
// none. Credits stop at 4294967295 (4294967290 + 50).
TEST(Pickups, CollectedItemsGrantByKind) {
    const auto count = [](const World& world, const char* item) { return world.player.inventory.at(id(item)); };
    const std::vector<Grant> cases{
        {"energy raises the shield", energy, [](World& w) { w.player.shield = 50; },
         [](const World& w) { EXPECT_EQ(w.player.shield, 75); }},
        {"energy with a full shield feeds the super shield", energy,
         [](World& w) {
             w.player.inventory[super_shield] = 60;
             w.player.super_shield = 60;
         },
         [](const World& w) { EXPECT_EQ(w.player.super_shield, 66); }},
        {"a first super shield charges at once", super_shield, [](World&) {},
         [](const World& w) {
             EXPECT_EQ(w.player.super_shield, 100);
             EXPECT_EQ(w.super_shield_overflow, 30u);
             EXPECT_EQ(w.player.inventory.at(super_shield), 130u);
             EXPECT_EQ(w.player.shield, 100);  // no shield of its own
         }},
        {"a second super shield waits in reserve", super_shield,
         [](World& w) { w.player.inventory[super_shield] = 5; },
         [](const World& w) {
             EXPECT_EQ(w.player.super_shield_reserves, std::vector<std::uint32_t>{130});
             EXPECT_EQ(w.player.inventory.at(super_shield), 5u);
         }},
        {"no room for a reserve", super_shield,
         [](World& w) {
             for (int i = 0; i < 18; ++i) w.player.inventory[id(("test:junk" + std::to_string(i)).c_str())] = 1;
             w.player.inventory[super_shield] = 5;  // 20 kinds with energy
         },
         [](const World& w) { EXPECT_TRUE(w.player.super_shield_reserves.empty()); }},
        {"a new kind is counted in", id("test:ammo"), [](World&) {},
         [&count](const World& w) {
             EXPECT_EQ(count(w, "test:ammo"), 2u);
             EXPECT_EQ(w.player.shield, 70);  // -30
         }},
        {"counts stop at the maximum", id("test:ammo"), [](World& w) { w.player.inventory[id("test:ammo")] = 4; },
         [&count](const World& w) { EXPECT_EQ(count(w, "test:ammo"), 5u); }},
        {"counts above the maximum stay", id("test:ammo"),
         [](World& w) { w.player.inventory[id("test:ammo")] = 9; },
         [&count](const World& w) { EXPECT_EQ(count(w, "test:ammo"), 9u); }},
        {"no room for a new kind", id("test:ammo"),
         [](World& w) {
             for (int i = 0; i < 18; ++i) w.player.inventory[id(("test:junk" + std::to_string(i)).c_str())] = 1;
             // With the 18 junk kinds and energy, one existing reserve is enough to leave no room
             // for a new kind.
             w.player.super_shield_reserves = {1};
         },
         [](const World& w) { EXPECT_FALSE(w.player.inventory.contains(id("test:ammo"))); }},
        {"a special is selected when none is", id("test:charm"), [](World&) {},
         [](const World& w) { EXPECT_EQ(w.player.selected, id("test:charm")); }},
        {"a special leaves another selection", id("test:charm"),
         [](World& w) { w.player.selected = id("test:medkit"); },
         [](const World& w) { EXPECT_EQ(w.player.selected, id("test:medkit")); }},
        {"credits pay but stay out of the inventory", id("test:gold"), [](World& w) { w.player.credits = 4294967290u; },
         [](const World& w) {
             EXPECT_EQ(w.player.credits, 4294967295u);
             EXPECT_FALSE(w.player.inventory.contains(id("test:gold")));
         }},
    };
    for (const Grant& c : cases) {
        SCOPED_TRACE(c.what);
        Flight flight(pickup_registry(), tick_test::content_mission);
        c.before(flight.world);
        flight.world.pickups = {at_craft(c.item)};
        flight.tick();
        EXPECT_TRUE(flight.world.pickups.empty());
        c.after(flight.world);
        ASSERT_FALSE(flight.world.hook_events.empty());
        EXPECT_EQ(flight.world.hook_events[0].hook, Hook::OnPickup);
        EXPECT_EQ(flight.world.hook_events[0].source, c.item);
        // The event's entity is the pickup's own number, 900.
        EXPECT_EQ(flight.world.hook_events[0].payload, tick_test::object({{"entity", 900}}));
        EXPECT_TRUE(flight.world.sounds.empty());  // content pickups are silent
    }
}

// The pickup at (0, 218) falls to 219 and stays. The one at (167, 136) falls to 137, which is 23
// off the craft at (144, 160) on both axes, and it is taken although the shield is 0. The first
// pickup is gone after the second tick.
TEST(Pickups, ContentPickupsFallAndAreCollectedEvenByALostCraft) {
    Flight flight(pickup_registry(), tick_test::content_mission);
    auto& world = flight.world;
    world.pickups = {Pickup{1, id("test:ammo"), 0, 218, std::nullopt}, Pickup{2, id("test:ammo"), 167, 136, std::nullopt}};
    world.player.shield = 0;
    flight.tick();
    // The second one, 23 pixels off on both axes once it fell, was collected.
    ASSERT_EQ(world.pickups.size(), 1u);
    EXPECT_EQ(world.pickups[0].y, 219);
    EXPECT_EQ(world.player.inventory.at(id("test:ammo")), 2u);
    flight.tick();
    EXPECT_TRUE(world.pickups.empty());
}

// A game pickup: its motion starts at x and y, while its drawn x and y start at 0 for the tick to
// fill in.
Pickup game_pickup(const char* item, std::int32_t x, std::int32_t y) {
    LegacyPickup motion;
    motion.x = x;
    motion.y = y;
    return Pickup{7, id(item), 0, 0, motion};
}

// The motion's y grows by one each tick (51 + i), and the drawn point circles around it. For
// example, the first tick draws (91, 39) around (100, 51).
TEST(Pickups, GamePickupsCircleAndAdvanceOnOddTicks) {
    Flight flight(pickup_registry(), tick_test::content_mission);
    auto& world = flight.world;
    world.pickups = {game_pickup("test:ammo", 100, 50)};
    struct Step {
        std::int32_t x, y;
        std::uint64_t position;
        std::uint32_t frame, art_frame;
    };
    // Drawn from the position before the advance, which comes on odd ticks.
    const std::vector<Step> steps{{91, 39, 0, 0, 0}, {91, 40, 1, 1, 0}, {92, 41, 1, 1, 1}, {92, 42, 2, 2, 1}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        flight.tick();
        ASSERT_EQ(world.pickups.size(), 1u);
        const Pickup& pickup = world.pickups[0];
        EXPECT_EQ(pickup.x, steps[i].x);
        EXPECT_EQ(pickup.y, steps[i].y);
        EXPECT_EQ(pickup.legacy->position, steps[i].position);
        EXPECT_EQ(pickup.legacy->frame, steps[i].frame);
        EXPECT_EQ(pickup.legacy->art_frame, steps[i].art_frame);
        EXPECT_EQ(pickup.legacy->y, 51 + static_cast<std::int32_t>(i));
    }
    // Gone once its centre is 8 pixels past the bottom.
    world.pickups[0].legacy->y = 208;
    flight.tick();
    EXPECT_TRUE(world.pickups.empty());
}

// An item at (150, 169) is taken only with shield 1, which also plays sound 114; with shield 0 it
// stays and nothing is added.
TEST(Pickups, GamePickupsNeedALiveCraftAndRingTheBonus) {
    for (const std::int32_t shield : {0, 1}) {
        SCOPED_TRACE(shield);
        Flight flight(pickup_registry(), tick_test::content_mission);
        auto& world = flight.world;
        world.player.shield = shield;
        world.pickups = {game_pickup("base:itembuy6", 150, 169)};  // the centre moves to 170, inside the craft
        flight.tick();
        EXPECT_EQ(world.pickups.empty(), shield == 1);
        EXPECT_EQ(world.player.inventory.contains(id("base:itembuy6")), shield == 1);
        EXPECT_EQ(world.sounds, shield == 1 ? std::vector<std::uint32_t>{114} : std::vector<std::uint32_t>{});
    }
}

// Taking the gold pays 50 at once and starts a countdown of 49 that falls by one per tick. The
// tick after the countdown reaches 1 removes the item, and the credits are not paid again while it
// shows.
TEST(Pickups, AGameCreditsItemShowsFor50TicksAndPaysOnce) {
    Flight flight(pickup_registry(), tick_test::content_mission);
    auto& world = flight.world;
    world.player.y = 0;  // high up, so the item does not leave the bottom first
    world.pickups = {game_pickup("test:gold", 150, 10)};
    flight.tick();
    EXPECT_EQ(world.player.credits, 50u);
    ASSERT_EQ(world.pickups.size(), 1u);
    EXPECT_EQ(world.pickups[0].legacy->countdown, 49u);
    for (int tick = 2; tick <= 49; ++tick) flight.tick();
    ASSERT_EQ(world.pickups.size(), 1u);
    EXPECT_EQ(world.pickups[0].legacy->countdown, 1u);
    flight.tick();
    EXPECT_TRUE(world.pickups.empty());
    EXPECT_EQ(world.player.credits, 50u);
}

// Fixes the order of one tick's hook events: both drones' OnTick, then the game shot's hit (the
// drone, then the shot), then the pickup, then the content shot's hit, and the mission's OnTick
// last.
TEST(Pickups, HeldEventsFollowTheShotPhases) {
    Flight flight;
    auto& world = flight.world;
    const auto a = world.spawn(id("test:drone"), 100, 50, flight.registry);
    const auto b = world.spawn(id("test:drone"), 200, 50, flight.registry);
    // A game shot into drone a and a content shot into drone b, which both
    // move a pixel down first.
    world.projectile(id("base:forward_guns"), 108, 60, 0, -8, false);
    // Giving this shot legacy data, a line move and speed 8 makes it a game shot; the second
    // projectile stays a content shot.
    auto& shot = world.projectiles.back().legacy.emplace();
    shot.movement = simulation::LineMove::between(108, 60, 108, 0);
    shot.speed = 8;
    world.projectile(id("test:blaster"), 208, 64, 0, -4, false);
    world.pickups = {at_craft(id("base:itembuy6"))};
    world.hook_events.clear();
    flight.tick();

    std::vector<std::pair<Hook, std::string>> events;
    for (const auto& event : world.hook_events) events.emplace_back(event.hook, event.source.str());
    const std::vector<std::pair<Hook, std::string>> expected{
        {Hook::OnTick, "test:drone"}, {Hook::OnTick, "test:drone"},  {Hook::OnHit, "test:drone"},
        {Hook::OnHit, "base:forward_guns"}, {Hook::OnPickup, "base:itembuy6"}, {Hook::OnHit, "test:drone"},
        {Hook::OnHit, "test:blaster"}, {Hook::OnTick, "test:mission_1"},
    };
    EXPECT_EQ(events, expected);
    // The entity in each drone's OnHit payload is the id that spawn() returned, so the game shot
    // hit drone a and the content shot hit drone b.
    EXPECT_EQ(world.hook_events[2].payload.find("entity")->as_u64(), a);
    EXPECT_EQ(world.hook_events[5].payload.find("entity")->as_u64(), b);
}

}  // namespace
