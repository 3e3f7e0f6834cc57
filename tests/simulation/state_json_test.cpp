/*
 * Pins the world's serialised state. The fresh world's compact JSON must match a fixed text byte
 * for byte, and its digest must be the SHA-256 hex of exactly that text. Further tests cover the
 * trailing overflow fields, which appear only when non-zero, and record fields in declaration
 * order. They also cover nullable and nested entity state, string escaping, and which members are
 * left out of the digest. Finally they check that the sorted value form and the reference_state
 * trace line have a fixed shape and order.
 */
#include "simulation/state_json.hpp"

#include <string>

#include <gtest/gtest.h>

#include "core/json_writer.hpp"
#include "core/sha256.hpp"
#include "fixture.hpp"
#include "simulation/world.hpp"

namespace {

using simulation::World;
using simulation_test::id;

// The fixture pilot: 100 energy, two reserves, difficulty 1, no special.
const std::string fresh_world =
    R"({"tick":0,"mission":"test:mission_3","player":{"x":144,"y":160,"px":144,"py":160,"bank":3,)"
    R"("shield":100,"super_shield":0,"super_shield_reserves":[20,30],"credits":5,)"
    R"("inventory":{"base:energy":100,"base:forward_guns":1},"selected":null,"vx":0,"vy":0},)"
    R"("enemies":[],"projectiles":[],"pickups":[],"effects":[],"terrain_health":[5,9,9,5],)"
    R"("terrain_dead":[false,false,false,false],"terrain_settled":[false,false,false,false],)"
    R"("terrain_delays":[],"rng":{"seed":2048},"difficulty":1,"outcome":"Playing","end_timer":null,)"
    R"("legacy_transition":false,"draw_player":true,"control_paused":false,"departure_delta":[0,0],)"
    R"("scroll":0,"objectives":{},"sounds":[],"sound_events":[],"mod_sounds":[],"cooldowns":{},)"
    R"("next_entity":1,"spawn_cursor":0,"cycle_held":false,"bomb_held":false,"palette_blue":false,)"
    R"("special_held":false,"player_flash":false,"previous_shield":-1,"shield_recharge_ticks":7})";

// The same mission, pilot and registry every time, so each test starts from the state written out
// above.
World fresh() {
    return World::create(id("test:mission_3"), simulation_test::pilot(), simulation_test::registry());
}

TEST(StateJson, FreshWorldByteForByte) {
    const World world = fresh();
    // Any change to field order, spacing or defaults breaks this byte-for-byte match and the
    // digest below.
    EXPECT_EQ(world.compact_json(), fresh_world);
    // SHA-256 of exactly that text, nothing before or after.
    EXPECT_EQ(world.digest(), "6d9266e9c982fc64657cb36e2b018c9b46a21830f0b37fff73cfaeca17acd5fe");
    EXPECT_EQ(world.digest(), core::sha256_hex(fresh_world));
}

TEST(StateJson, OverflowsAppearOnlyWhenNotZero) {
    struct Case {
        std::uint32_t energy, super_shield;
        const char* tail;
    };
    // Energy overflow comes before super-shield overflow, and both come after
    // shield_recharge_ticks only when non-zero.
    for (const Case c : {Case{0, 0, R"("shield_recharge_ticks":7})"},
                         Case{150, 0, R"("shield_recharge_ticks":7,"energy_overflow":150})"},
                         Case{0, 30, R"("shield_recharge_ticks":7,"super_shield_overflow":30})"},
                         Case{1, 2, R"("shield_recharge_ticks":7,"energy_overflow":1,"super_shield_overflow":2})"}}) {
        World world = fresh();
        world.energy_overflow = c.energy;
        world.super_shield_overflow = c.super_shield;
        const std::string text = world.compact_json();
        // On failure, the last 90 characters are printed to show what the tail actually was.
        EXPECT_TRUE(text.ends_with(std::string(",") + c.tail)) << text.substr(text.size() - 90);
    }
}

// Records keep their declaration order, not sorted keys. Effect::at copies x and y into px and py
// and starts age at 0.
TEST(StateJson, RecordsInDeclarationOrder) {
    EXPECT_EQ(simulation::to_compact_json(simulation::SoundEvent{5, 127, 128, 127, 1}),
              R"({"asset":5,"pan":127,"pitch":128,"volume":127,"priority":1})");
    EXPECT_EQ(simulation::to_compact_json(simulation::LegacyRng{-1024}), R"({"seed":-1024})");
    EXPECT_EQ(simulation::to_compact_json(simulation::TerrainDelay{37, 10}), R"({"position":37,"frames":10})");
    EXPECT_EQ(simulation::to_compact_json(simulation::Effect::at(10, 20, simulation::EffectKind::SmallAir, false)),
              R"({"x":10,"y":20,"px":10,"py":20,"age":0,"kind":"SmallAir","ground":false})");

    simulation::Pickup pickup{9, id("base:itembuy6"), -4, 5, simulation::LegacyPickup{1, 2, 15, 3, 4, std::nullopt, std::nullopt, 0}};
    EXPECT_EQ(simulation::to_compact_json(pickup),
              R"({"entity":9,"item":"base:itembuy6","x":-4,"y":5,"legacy":{"x":1,"y":2,"position":15,)"
              R"("frame":3,"art_frame":4,"countdown":null}})");
}

// next_entity starts at 1, so the spawned drone is entity 1 and the projectile entity 2.
TEST(StateJson, EntitiesWithNullsAndNestedState) {
    const auto registry = simulation_test::registry();
    World world = fresh();
    world.spawn(id("test:drone"), 50, -20, registry);
    world.projectile(id("test:gun"), 1, 2, 0, -8, false);
    // The drone's movement runs from y -20 to 280, so dy is 300 and remaining is dy + 1 = 301
    // steps.
    EXPECT_EQ(simulation::to_compact_json(world.enemies[0]),
              R"({"entity":1,"definition":"test:drone","x":50,"y":-20,"px":50,"py":-20,"sx":50,"sy":-20,)"
              R"("width":32,"height":32,"health":10,"age":0,"cooldown":0,"path_index":1,"reversed":false,)"
              R"("movement":{"x":50,"y":-20,"tx":50,"ty":280,"dx":0,"dy":300,"ax":1,"ay":1,"error":0,)"
              R"("remaining":301,"done":false},"frame":0,"art_frame":0,"pinned_art_frame":null,)"
              R"("animation_on":true,"animation_frames":1,"multi":0,"frame_timer":0,"countdown":0,)"
              R"("shoot_on":false,"shootagain":-1,"shootcount":1,"shootflag":0,"energy_resistance":0,)"
              R"("shoot_disabled":false,"kami":0,"vx":0,"vy":0})");
    EXPECT_EQ(simulation::to_compact_json(world.projectiles[0]),
              R"({"entity":2,"weapon":"test:gun","x":1,"y":2,"px":1,"py":2,"vx":0,"vy":-8,"hostile":false,)"
              R"("age":0,"legacy":null,"legacy_enemy":null})");

    simulation::Projectile& shot = world.projectiles[0];
    // between(0, 0, 2, 1) gives dx 2, dy 1 and remaining 3, which is the larger delta plus one.
    shot.legacy = simulation::LegacyProjectile{simulation::LineMove::between(0, 0, 2, 1), 4, 1, 0, true, false, {160, 176}};
    shot.legacy_enemy = simulation::EnemyProjectile{};
    shot.legacy_enemy->kind = -1;
    // The maximum uint64 is written as all its digits, not rounded through a double.
    shot.legacy_enemy->enemy = 18446744073709551615u;
    EXPECT_EQ(simulation::to_compact_json(shot),
              R"({"entity":2,"weapon":"test:gun","x":1,"y":2,"px":1,"py":2,"vx":0,"vy":-8,"hostile":false,)"
              R"("age":0,"legacy":{"movement":{"x":0,"y":0,"tx":2,"ty":1,"dx":2,"dy":1,"ax":1,"ay":1,)"
              R"("error":0,"remaining":3,"done":false},"speed":4,"frame":1,"art_frame":0,"delay":true,)"
              R"("hit":false,"start":[160,176]},"legacy_enemy":{"movement":{"x":0,"y":0,"tx":0,"ty":0,)"
              R"("dx":0,"dy":0,"ax":1,"ay":1,"error":0,"remaining":0,"done":false},"kind":-1,"asset":0,)"
              R"("frames":0,"frame":0,"art_frame":0,"speed":0,"maximum_speed":0,"damage":0,"position":0,)"
              R"("enemy":18446744073709551615,"gun":0}})");
}

TEST(StateJson, WorldFieldsOfAFlownMission) {
    World world = fresh();
    world.end_timer = 60;
    world.objectives["tab\there \"quoted\""] = -3;
    world.objectives[std::string("unit\x1f/sep\x7f\xc3\xa9")] = 4;
    world.sounds = {144};
    world.sound_events = {simulation::SoundEvent{144, 30, 130, 30, 10}};
    world.mod_sounds = {id("mod:boom")};
    world.cooldowns[id("test:gun")] = 3;
    world.terrain_delays = {simulation::TerrainDelay{2, -1}};
    world.departure_delta = {-8, -4};
    world.player.selected = id("base:forward_guns");
    const std::string text = world.compact_json();
    const auto contains = [&text](const std::string& part) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    };
    contains(R"("selected":"base:forward_guns")");
    contains(R"("terrain_delays":[{"position":2,"frames":-1}])");
    contains(R"("end_timer":60,)");
    contains(R"("departure_delta":[-8,-4])");
    contains("\"objectives\":{\"tab\\there \\\"quoted\\\"\":-3,\"unit\\u001f/sep\x7f\xc3\xa9\":4}");
    contains(R"("sounds":[144],"sound_events":[{"asset":144,"pan":30,"pitch":130,"volume":30,"priority":10}],)"
             R"("mod_sounds":["mod:boom"],"cooldowns":{"test:gun":3})");
}

// Visual effects, lightning arcs, hook events and the settle counters don't reach the digest. One
// generator draw does, since it changes the seed.
TEST(StateJson, DigestIgnoresWhatIsNotSerialised) {
    World world = fresh();
    const std::string digest = world.digest();
    world.visual_effects.push_back(simulation::VisualEffect::at({1, 2}, 3));
    world.lightning_arcs.emplace_back();
    world.hook_events.clear();
    world.settle_count_a = 2;
    world.settle_count_b = 4;
    EXPECT_EQ(world.digest(), digest);
    world.rng.next();
    EXPECT_NE(world.digest(), digest);
}

// to_value sorts keys alphabetically, unlike compact_json's declaration order.
TEST(StateJson, ValueFormsSortTheirKeys) {
    World world = fresh();
    world.player.selected = id("base:forward_guns");
    std::string text;
    core::json::Writer(text).value(simulation::to_value(world.player));
    EXPECT_EQ(text,
              R"({"bank":3,"credits":5,"inventory":{"base:energy":100,"base:forward_guns":1},"px":144,"py":160,)"
              R"("selected":"base:forward_guns","shield":100,"super_shield":0,"super_shield_reserves":[20,30],)"
              R"("vx":0,"vy":0,"x":144,"y":160})");
}

// Writes the reference_state value in the writer's default style as one trace line.
std::string trace_line(const World& world, const content::Registry& registry) {
    std::string text;
    core::json::Writer(text).value(world.reference_state(registry));
    return text;
}

// Top-level keys are sorted and rng is the bare seed. The player is an array of x, y, bank,
// shield, super shield and credits, with credits above the int32 range kept whole. Art is -1 when
// a shot has no picture. An enemy shot with its own picture uses it (189) over the weapon's 77.
// Hostile shots, marked 1, come before friendly ones, and each group keeps spawn order. Enemy
// health can be negative, shown here as -4.
TEST(ReplayTrace, LineShapeAndOrder) {
    const auto registry = simulation_test::registry();
    World world = fresh();
    world.spawn(id("test:painted"), 100, 10, registry);  // catalog art 321
    world.spawn(id("test:strip"), 0, 0, registry);       // package art only: 0
    world.enemies[0].frame = 2;
    world.enemies[1].health = -4;
    world.projectile(id("test:gun"), 1, 1, 0, 0, false);        // A: weapon art 77
    world.projectile(id("test:bare_gun"), 2, 2, 0, 0, true);    // B: no art, -1
    world.projectile(id("test:strip_gun"), 3, 3, 0, 0, false);  // C: package art, -1
    world.projectile(id("test:gun"), 4, 4, 0, 0, true);         // D: the enemy shot's own picture
    world.projectiles[3].legacy_enemy = simulation::EnemyProjectile{};
    world.projectiles[3].legacy_enemy->asset = 189;
    world.player.credits = 4000000000u;
    world.tick = 12;

    EXPECT_EQ(trace_line(world, registry),
              R"({"enemies":[[321,100,10,10,2,100,10],[0,0,0,-4,0,0,0]],)"
              R"("player":[144,160,3,100,0,4000000000],)"
              R"("projectiles":[[-1,2,2,1],[189,4,4,1],[77,1,1,0],[-1,3,3,0]],"rng":2048,"tick":12})");
}

}  // namespace
