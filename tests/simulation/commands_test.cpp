/*
 * Tests simulation::apply_commands, which applies a list of mod commands to a World against a
 * content registry. Each test builds a Field and sends it lists through apply, which returns the
 * thrown error text or "applied". The tests pin down exact refusal texts and check that a refused
 * list leaves the world's JSON and hook events unchanged. They also cover inclusive bounds,
 * counter clamping, and how moves, despawns and item changes reach arcs, paths, shields and
 * inventory.
 */
#include "simulation/commands.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "simulation/state_json.hpp"
#include "tick_fixture.hpp"

namespace {

namespace c = modding::command;
using modding::Command;
using simulation::Hook;
using simulation::World;
using tick_test::id;

// Builds an Arc with a default lifetime of 3 ticks. The optional ids name entities for its start
// and end, and the DespawnAndMove test shows an anchored start following its entity.
c::Arc arc(std::int32_t x, std::int32_t y, std::int32_t to_x, std::int32_t to_y, std::uint32_t ticks = 3,
          std::optional<std::uint64_t> anchor = {}, std::optional<std::uint64_t> to_anchor = {}) {
    return c::Arc{x, y, to_x, to_y, ticks, anchor, to_anchor};
}

// Turns any core::Error from apply_commands into its message, so refusals compare as plain
// strings.
std::string refusal(World& world, const std::vector<Command>& commands, const content::Registry& registry) {
    try {
        simulation::apply_commands(world, commands, registry);
    } catch (const core::Error& error) {
        return error.what();
    }
    return "applied";
}

// A flight with one drone (entity 1), one tank (entity 2) and one player shot
// (entity 3), a mod sound and a content enemy without artwork.
struct Field : tick_test::Flight {
    // The tests rely on the drone being entity 1, the tank 2 and the shot 3. The hook events
    // raised by these spawns are cleared, so each test sees only events from its own commands.
    Field() : tick_test::Flight(adjusted(), tick_test::content_mission) {
        world.spawn(id("test:drone"), 100, 50, registry);
        world.spawn(id("test:tank"), 200, 60, registry);
        world.projectile(id("test:blaster"), 10, 10, 0, -4, false);
        world.hook_events.clear();
    }
    // Adds the mod:zap sound and test:bare, which has no artwork. It raises energy's maximum to
    // 1000 so that 130 can be given, and sets charm and medkit to 5.
    static content::Registry adjusted() {
        content::Registry registry = tick_test::registry();
        content::SoundDef sound;
        sound.id = id("mod:zap");
        registry.sounds.emplace(sound.id, sound);
        content::EnemyDef bare;
        bare.id = id("test:bare");
        registry.enemies.emplace(bare.id, bare);
        registry.owners.emplace(bare.id, "test");
        registry.items.at(id("base:energy")).max_count = 1000;
        registry.items.at(id("test:charm")).max_count = 5;
        registry.items.at(id("test:medkit")).max_count = 5;
        return registry;
    }
    std::string apply(std::vector<Command> commands) { return refusal(world, commands, registry); }
};

struct Refused {
    const char* name;
    Command command;
    const char* message;
};

TEST(ApplyCommands, RefusalsCarryTheirExactTextsAndChangeNothing) {
    // Each value lies just past its bound: positions past ±32768, speeds past 128, damage and
    // shield above 100000, arc lifetimes outside 1 to 12, keys over 128 characters.
    // BoundsAreInclusive applies the values on the bounds.
    const Refused cases[] = {
        {"spawn out of bounds", c::Spawn{"test:drone", 32769, 0}, "spawn position exceeds world bounds"},
        {"spawn bad id", c::Spawn{"drone", 0, 0}, "content IDs require namespace:name"},
        {"spawn unknown", c::Spawn{"test:nothing", 0, 0}, "unknown enemy"},
        {"projectile unknown weapon", c::Projectile{"test:nothing", 0, 0, 0, 0, false}, "invalid projectile command"},
        {"projectile fast", c::Projectile{"test:blaster", 0, 0, 129, 0, false}, "invalid projectile command"},
        {"projectile far", c::Projectile{"test:blaster", 0, -32769, 0, 0, false}, "invalid projectile command"},
        {"damage negative", c::Damage{1, -1}, "invalid damage"},
        {"damage huge", c::Damage{1, 100001}, "invalid damage"},
        {"damage nobody", c::Damage{99, 1}, "damage target does not exist"},
        {"damage a shot", c::Damage{3, 1}, "damage target does not exist"},
        {"despawn player", c::Despawn{0}, "despawn target does not exist"},
        {"move far", c::Move{1, 0, 40000}, "invalid position"},
        {"move nobody", c::Move{3, 0, 0}, "move target does not exist"},
        {"velocity fast", c::Velocity{1, 0, -129}, "invalid velocity"},
        {"velocity nobody", c::Velocity{9, 0, 0}, "velocity target does not exist"},
        {"animation nobody", c::Animation{9, {}}, "animation target does not exist"},
        {"animation frame", c::Animation{1, 1}, "animation frame exceeds declared artwork frames"},
        {"give unknown", c::GiveItem{"test:nothing", 1}, "unknown item"},
        {"give bad id", c::GiveItem{"Test:X", 1}, "invalid content ID Test:X"},
        {"consume unowned", c::ConsumeItem{"test:charm", 1}, "item is not owned"},
        {"consume too many", c::ConsumeItem{"base:energy", 101}, "insufficient item quantity"},
        {"shield", c::Shield{100001}, "invalid shield adjustment"},
        {"effect far", c::Effect{32769, 0, {}}, "effect position exceeds world bounds"},
        {"arc far", arc(0, 0, 0, -32769), "arc position exceeds world bounds"},
        {"arc 0 ticks", arc(0, 0, 1, 1, 0), "arc lifetime must be 1–12 ticks"},
        {"arc 13 ticks", arc(0, 0, 1, 1, 13), "arc lifetime must be 1–12 ticks"},
        {"arc anchor", arc(0, 0, 1, 1, 3, 1, 77), "arc anchor does not exist"},
        {"sound missing", c::PlaySound{"mod:boom"}, "sound mod:boom is unavailable"},
        {"objective key", c::Objective{std::string(129, 'k'), 1}, "invalid objective key"},
    };
    for (const Refused& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh Field for each case, so no refusal depends on an earlier one.
        Field field;
        const std::string before = field.world.compact_json();
        // Earlier commands of the list leave no trace either.
        EXPECT_EQ(field.apply({c::Credits{5}, c::Damage{1, 3}, c::Sound{7}, test.command}), test.message);
        EXPECT_EQ(field.world.compact_json(), before);
        EXPECT_TRUE(field.world.hook_events.empty());
    }
}

TEST(ApplyCommands, AnimationNeedsANonlegacyEnemyWithArtwork) {
    Field field;
    field.world.spawn(id("test:bare"), 0, 0, field.registry);  // entity 4
    EXPECT_EQ(field.apply({c::Animation{4, {}}}), "animation target has no artwork");
    field.registry.enemies.at(id("test:bare")).legacy = assets::LegacyEnemy{};
    // With legacy set, the same command is refused for being legacy instead of for lacking
    // artwork.
    EXPECT_EQ(field.apply({c::Animation{4, {}}}), "scripted animation requires a nonlegacy enemy");

    // A frame index pins the drone's art frame, and an empty frame clears the pin again.
    ASSERT_EQ(field.apply({c::Animation{1, 0}}), "applied");
    EXPECT_EQ(field.world.find_enemy(1)->pinned_art_frame, 0u);
    field.world.find_enemy(1)->frame = 0;
    ASSERT_EQ(field.apply({c::Animation{1, {}}}), "applied");
    EXPECT_EQ(field.world.find_enemy(1)->pinned_art_frame, std::nullopt);
}

TEST(ApplyCommands, BoundsAreInclusive) {
    Field field;
    // Each value sits on a bound: x 32768, y -32768, damage 100000 and 0, shield -100000,
    // lifetimes 1 and 12, a 128-character key and the empty key.
    EXPECT_EQ(field.apply({c::Spawn{"test:drone", 32768, -32768}, c::Damage{1, 100000}, c::Damage{1, 0},
                           c::Shield{-100000}, arc(0, 0, 1, 1, 1), arc(0, 0, 1, 1, 12),
                           c::Objective{std::string(128, 'k'), 1}, c::Objective{"", 2}}),
              "applied");
    EXPECT_EQ(field.world.enemies.back().x, 32768);
    const auto& hit = field.world.hook_events;
    ASSERT_EQ(hit.size(), 3u);  // on_spawn, then two on_hit
    EXPECT_EQ(hit[2].hook, Hook::OnHit);
    // The zero-damage hit still raises on_hit, carrying damage 0, the drone's health after both
    // hits, and scripted true.
    EXPECT_EQ(*hit[2].payload.find("damage"), core::json::Value(0));
    EXPECT_EQ(*hit[2].payload.find("health"), core::json::Value(field.world.find_enemy(1)->health));
    EXPECT_EQ(*hit[2].payload.find("scripted"), core::json::Value(true));
}

TEST(ApplyCommands, AnArcEndTooFarFromItsAnchorIsRefused) {
    Field field;
    field.world.find_enemy(1)->x = std::numeric_limits<std::int32_t>::min();
    // The offset is taken from the anchor at i32 min. -1 - (-2147483648) = 2147483647 is the
    // largest i32, while 32768 - (-2147483648) is past it.
    EXPECT_EQ(field.apply({arc(32768, 0, 1, 1, 3, 1)}), "arc anchor offset overflow");
    EXPECT_EQ(field.apply({arc(-1, 0, 1, 1, 3, 1)}), "applied");  // just fits
}

TEST(ApplyCommands, DamageBringsHealthDownToTheLowestValueAndNoFurther) {
    Field field;
    // Starting 5 above the i32 minimum, damage of 100 would pass it, so health stops at the
    // minimum.
    field.world.find_enemy(1)->health = std::numeric_limits<std::int32_t>::min() + 5;
    ASSERT_EQ(field.apply({c::Damage{1, 100}}), "applied");
    EXPECT_EQ(field.world.find_enemy(1)->health, std::numeric_limits<std::int32_t>::min());
}

TEST(ApplyCommands, DamageToThePlayerGoesThroughTheShieldRules) {
    Field field;
    const std::int32_t shield = field.world.player.shield;
    // Entity 0 is the player. The damage lowers the shield and, unlike damage to an enemy, raises
    // no hook event.
    ASSERT_EQ(field.apply({c::Damage{0, 10}}), "applied");
    EXPECT_LT(field.world.player.shield, shield);
    EXPECT_TRUE(field.world.hook_events.empty());
}

TEST(ApplyCommands, DespawnAndMoveKeepArcsAndPaths) {
    Field field;
    World& world = field.world;
    simulation::Enemy& drone = *world.find_enemy(1);
    const std::int32_t path_dx = drone.movement.tx - drone.x;
    const std::int32_t path_dy = drone.movement.ty - drone.y;
    ASSERT_EQ(field.apply({arc(110, 60, 210, 70, 5, 1, 2)}), "applied");
    ASSERT_EQ(field.apply({c::Move{1, 300, -20}}), "applied");
    const simulation::Enemy& moved = *world.find_enemy(1);
    EXPECT_EQ(moved.movement.tx - moved.x, path_dx);
    EXPECT_EQ(moved.movement.ty - moved.y, path_dy);
    EXPECT_EQ(moved.movement.x, 300);
    const simulation::LightningArc& arc = world.lightning_arcs.at(0);
    // The arc's start was 10, 10 from the drone at 100, 50. After the move to 300, -20 it is at
    // 310, -10, and the path target keeps its offset in the same way.
    EXPECT_EQ(arc.x, 310);
    EXPECT_EQ(arc.y, -10);

    ASSERT_EQ(field.apply({c::Despawn{2}, c::Despawn{3}}), "applied");
    EXPECT_EQ(world.enemies.size(), 1u);
    EXPECT_TRUE(world.projectiles.empty());
    // Despawning the tank, the end anchor, drops the anchor but keeps the end at 210. Despawn 3
    // removes the player shot.
    EXPECT_EQ(world.lightning_arcs.at(0).to_anchor, std::nullopt);
    EXPECT_EQ(world.lightning_arcs.at(0).to_x, 210);
    // A pickup is never a target.
    world.pickups.push_back(simulation::Pickup{50, id("test:charm"), 0, 0, {}});
    EXPECT_EQ(field.apply({c::Despawn{50}}), "despawn target does not exist");
}

TEST(ApplyCommands, ArcLimitAndSeed) {
    Field field;
    World& world = field.world;
    world.tick = (std::uint64_t{3} << 32) | 5;
    std::vector<Command> arcs(256, arc(0, 0, 1, 1));
    ASSERT_EQ(field.apply(arcs), "applied");
    // The expected seed uses the tick's high half 3 and low half 5.
    EXPECT_EQ(world.lightning_arcs[1].seed, 0x9E3779B9u ^ 3u ^ (5u * 0x165667B1u));
    // 256 arcs were accepted, so the 257th is refused.
    EXPECT_EQ(field.apply({arc(0, 0, 1, 1)}), "too many lightning arcs");
}

TEST(ApplyCommands, ItemsAndShields) {
    Field field;
    World& world = field.world;
    simulation::Player& player = world.player;
    ASSERT_EQ(player.inventory.at(id("base:energy")), 100u);
    // Energy beyond a full shield becomes overflow.
    player.inventory[id("base:energy")] = 0;
    // Giving 130 fills the shield to 100 and records 30 as overflow. Consuming 130 then empties
    // inventory, shield and overflow alike.
    ASSERT_EQ(field.apply({c::GiveItem{"base:energy", 130}}), "applied");
    EXPECT_EQ(player.shield, 100);
    EXPECT_EQ(world.energy_overflow, 30u);
    ASSERT_EQ(field.apply({c::ConsumeItem{"base:energy", 130}}), "applied");
    EXPECT_EQ(player.inventory.at(id("base:energy")), 0u);
    EXPECT_EQ(player.shield, 0);
    EXPECT_EQ(world.energy_overflow, 0u);

    // Counts never fall, not even above the maximum.
    player.inventory[id("test:charm")] = 9;
    // 9 is above the charm's maximum of 5, which adjusted set.
    ASSERT_EQ(field.apply({c::GiveItem{"test:charm", 1}}), "applied");
    EXPECT_EQ(player.inventory.at(id("test:charm")), 9u);

    // Using up the selected special selects the next one, or none.
    player.inventory[id("test:medkit")] = 1;
    player.selected = id("test:medkit");
    // The last medkit's entry is removed and the selection moves to the charm. After all 9 charms
    // are used, nothing is selected.
    ASSERT_EQ(field.apply({c::ConsumeItem{"test:medkit", 1}}), "applied");
    EXPECT_FALSE(player.inventory.contains(id("test:medkit")));
    EXPECT_EQ(player.selected, id("test:charm"));
    ASSERT_EQ(field.apply({c::ConsumeItem{"test:charm", 9}}), "applied");
    EXPECT_EQ(player.selected, std::nullopt);

    // Twenty slots at most, reserves included: a new kind finds none free
    // when all twenty are taken, and the twentieth when nineteen are.
    player.super_shield_reserves.assign(20 - player.inventory.size(), 1);
    EXPECT_EQ(field.apply({c::GiveItem{"test:charm", 1}}), "inventory capacity exceeded");
    player.super_shield_reserves.pop_back();
    EXPECT_EQ(field.apply({c::GiveItem{"test:charm", 0}}), "applied");
    EXPECT_EQ(player.inventory.at(id("test:charm")), 0u);
}

TEST(ApplyCommands, CreditsShieldSoundsAndObjectivesClamp) {
    Field field;
    World& world = field.world;
    world.player.credits = 3;
    // Credits clamp at 0 from 3 - 5 and at the u32 maximum from 4294967290 + 10. The shield clamps
    // to 0 from -150 and to 100 from +150.
    ASSERT_EQ(field.apply({c::Credits{-5}}), "applied");
    EXPECT_EQ(world.player.credits, 0u);
    world.player.credits = 4294967290u;
    ASSERT_EQ(field.apply({c::Credits{10}, c::Shield{-150}}), "applied");
    EXPECT_EQ(world.player.credits, 4294967295u);
    EXPECT_EQ(world.player.shield, 0);
    ASSERT_EQ(field.apply({c::Shield{150}, c::Sound{9}, c::PlaySound{"mod:zap"}}), "applied");
    EXPECT_EQ(world.player.shield, 100);
    EXPECT_EQ(simulation::to_compact_json(world.sound_events.back()),
              R"({"asset":9,"pan":127,"pitch":128,"volume":127,"priority":1})");
    // A named mod sound goes into mod_sounds, apart from the numbered sound events.
    EXPECT_EQ(world.mod_sounds.back(), id("mod:zap"));
    world.mod_sounds.assign(1024, id("mod:zap"));
    // 1024 queued mod sounds fill the tick.
    EXPECT_EQ(field.apply({c::PlaySound{"mod:zap"}}), "too many sounds in one tick");

    for (int i = 0; i < 1024; ++i) world.objectives.emplace(fmt::format("k{}", i), 0);
    // With 1024 objectives an existing key can still change, but a new key is refused with the
    // same text as an overlong key.
    EXPECT_EQ(field.apply({c::Objective{"k5", 9}}), "applied");
    EXPECT_EQ(world.objectives.at("k5"), 9);
    EXPECT_EQ(field.apply({c::Objective{"new", 1}}), "invalid objective key");

    world.effects.assign(4096, simulation::Effect{});
    EXPECT_EQ(field.apply({c::Effect{0, 0, {}}}), "too many effects");
    world.effects.clear();
    ASSERT_EQ(field.apply({c::Effect{1, 2, modding::ScriptEffectKind::MediumAir}}), "applied");
    // A script effect starts with its position as both current and previous, age 0 and ground
    // true.
    EXPECT_EQ(simulation::to_compact_json(world.effects.back()),
              R"({"x":1,"y":2,"px":1,"py":2,"age":0,"kind":"MediumAir","ground":true})");
}

TEST(ApplyCommands, TheFirstMissionEndWins) {
    Field field;
    World& world = field.world;
    ASSERT_EQ(field.apply({}), "applied");
    EXPECT_TRUE(world.hook_events.empty());
    // Fail then Complete in one list leaves Failed and raises one on_mission_end with success
    // false, so the later Complete changes nothing.
    ASSERT_EQ(field.apply({c::Fail{}, c::Complete{}}), "applied");
    EXPECT_EQ(world.outcome, simulation::Outcome::Failed);
    ASSERT_EQ(world.hook_events.size(), 1u);
    EXPECT_EQ(world.hook_events[0].hook, Hook::OnMissionEnd);
    EXPECT_EQ(*world.hook_events[0].payload.find("success"), core::json::Value(false));
}

}  // namespace
