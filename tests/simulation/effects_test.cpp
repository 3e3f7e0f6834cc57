/*
 * Tests the simulation's effect bookkeeping through World and the free functions of the effects
 * header. Sound events are panned and faded relative to a listener, and named sounds are queued
 * with a draw from the world's generator for only some names. Explosion and visual effects share
 * one cap and age out after lifetimes set per kind. Visual effects and lightning arcs follow the
 * entities they are anchored to. Each test fills a bare World's vectors directly, calls
 * age_effects, update_lightning_arcs or play_sound, and reads the vectors back, so no full tick is
 * involved.
 */
#include "simulation/effects.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "assets/catalog_names.hpp"
#include "simulation/world.hpp"

namespace {

using simulation::Effect;
using simulation::EffectKind;
using simulation::SoundEvent;
using simulation::VisualEffect;
using simulation::World;

// One case: the source's offset from the listener, the event's volume before positioning, and the
// pan and volume expected after. The table fits pan = 127 + dx held to 1..255, and a volume of
// volume × scale / 127 rounded down, for example 100 × 83 / 127 = 65 and 50 × 28 / 127 = 11.
struct Positioned {
    std::int32_t dx, dy, volume;
    std::int32_t pan, scaled_volume;
};

TEST(PositionSound, PansByOffsetAndFadesWithDistance) {
    // The cases sit on each side of the points the table marks: where the fade starts, where it
    // reaches 500, and past it.
    const std::vector<Positioned> cases{
        {0, 0, 100, 127, 100},      // at the listener
        {-200, 0, 100, 1, 65},      // pan floor, scale 83
        {200, 0, 100, 255, 65},     // pan ceiling
        {39, 0, 127, 166, 127},     // still full
        {40, 0, 127, 167, 127},     // the fade starts here
        {30, 40, 100, 157, 96},     // d = 70 - 15 = 55, scale 123
        {-499, 0, 127, 1, 1},       // scale 1
        {-500, 0, 127, 1, 0},       // exactly 500 silences
        {-501, 0, 127, 1, 1},       // past 500 the floor of 1 again
        {0, -400, 50, 127, 11},     // scale 127 - 99 = 28
        {300, 300, 127, 255, 14},   // d = 600 - 150 = 450, scale 127 - 113
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "dx " << c.dx << " dy " << c.dy);
        // The event fields run asset, pan, pitch, volume, priority. A decoy comes first to show
        // that only the back of the list is positioned, and the positioned event's pitch and
        // priority must pass through unchanged.
        std::vector<SoundEvent> events{SoundEvent{7, 127, 128, 99, 1}, SoundEvent{5, 127, 120, c.volume, 3}};
        // The listener is at (1000, -50) and the source at that point plus (dx, dy), so only the
        // offset matters.
        simulation::position_sound(events, 1000 + c.dx, -50 + c.dy, 1000, -50);
        EXPECT_EQ(events.back().pan, c.pan);
        EXPECT_EQ(events.back().volume, c.scaled_volume);
        EXPECT_EQ(events.back().pitch, 120);
        EXPECT_EQ(events.back().priority, 3);
        EXPECT_EQ(events.front(), (SoundEvent{7, 127, 128, 99, 1}));  // only the last one moves
    }
}

TEST(PlayLegacySound, QueuesTheRowAndDrawsOnlyForRandomPitch) {
    namespace names = assets::names;
    struct Case {
        std::string_view name;
        std::int32_t seed;
        std::optional<SoundEvent> queued;
        std::int32_t seed_after;
    };
    // The expected seed after the call tells whether a draw happened: an unchanged seed means the
    // sound's pitch is fixed. Unknown names, including one that differs only in case, queue
    // nothing and leave the seed alone.
    const std::vector<Case> cases{
        {names::sound_gun, 0, SoundEvent{144, 127, 105, 30, 10}, 12345},  // draw 0: -20
        {names::sound_gun, 12345, SoundEvent{144, 127, 133, 30, 10}, -740551042},  // draw 21468: +8
        {names::sound_menu, 0, SoundEvent{164, 127, 128, 127, 1}, 0},  // the cycle sound never varies
        {names::sound_enemy_plasma, 0, SoundEvent{189, 127, 107, 127, 2}, 12345},
        {names::sound_cannot_fire, 0, SoundEvent{189, 127, 254, 40, 2}, 0},
        {"NOSUCH.SND", 0, std::nullopt, 0},
        {"gun.snd", 0, std::nullopt, 0},  // names match byte for byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world per case, so queued events and recorded assets start empty.
        World world;
        world.rng.seed = c.seed;
        world.play_sound(c.name);
        EXPECT_EQ(world.rng.seed, c.seed_after);
        if (c.queued) {
            ASSERT_EQ(world.sound_events.size(), 1u);
            EXPECT_EQ(world.sound_events[0], *c.queued);
            // sounds keeps only the asset number, one entry per queued event.
            EXPECT_EQ(world.sounds, std::vector<std::uint32_t>{c.queued->asset});
        } else {
            EXPECT_TRUE(world.sound_events.empty());
            EXPECT_TRUE(world.sounds.empty());
        }
    }
}

TEST(PositionSound, EmptyListIsLeftAlone) {
    std::vector<SoundEvent> events;
    simulation::position_sound(events, 0, 0, 500, 500);
    EXPECT_TRUE(events.empty());
}

// Fills the world with `effects` explosion effects and `visuals` visual effects.
World crowded(std::size_t effects, std::size_t visuals) {
    World world;
    // The copies are identical because only the counts matter to the cap.
    world.effects.assign(effects, Effect::at(0, 0, EffectKind::SmallAir, false));
    world.visual_effects.assign(visuals, VisualEffect::at({0, 0}, 1));
    return world;
}

TEST(EffectCap, SharedByEffectsAndVisualEffects) {
    struct Case {
        std::size_t effects, visuals;
        bool room;
    };
    // There is room only while effects plus visual effects total under 100: 50 + 49 leaves room,
    // 50 + 50 does not, and lists already past the cap, as 120 + 3, gain nothing.
    for (const Case c : {Case{0, 0, true}, Case{99, 0, true}, Case{0, 99, true}, Case{50, 49, true},
                         Case{50, 50, false}, Case{100, 0, false}, Case{0, 100, false}, Case{120, 3, false}}) {
        SCOPED_TRACE(testing::Message() << c.effects << " effects, " << c.visuals << " visual effects");
        World world = crowded(c.effects, c.visuals);
        // original_effect is given the visual count separately because the cap spans both lists.
        simulation::original_effect(world.visual_effects.size(), world.effects,
                                    Effect::at(1, 2, EffectKind::Flare, true));
        EXPECT_EQ(world.effects.size(), c.effects + (c.room ? 1 : 0));
        // Rebuilt so the explosion added above does not count against the visual effect.
        world = crowded(c.effects, c.visuals);
        world.add_visual_effect(VisualEffect::at({1, 2}, 3));
        EXPECT_EQ(world.visual_effects.size(), c.visuals + (c.room ? 1 : 0));
    }
}

TEST(EffectAgeing, EachKindLivesItsLifetime) {
    const std::vector<std::pair<EffectKind, std::uint32_t>> lifetimes{
        {EffectKind::GroundBlast, 42}, {EffectKind::SmallGround, 35}, {EffectKind::LargeAir, 12},
        {EffectKind::MediumAir, 13},   {EffectKind::SmallAir, 14},    {EffectKind::AirBlast, 16},
        {EffectKind::Energy, 12},      {EffectKind::Person, 7},       {EffectKind::Platoon, 10},
        {EffectKind::Flare, 26},       {EffectKind::Sparkle, 17},
    };
    // An effect is present after passes 1 to lifetime and gone after the next, so a GroundBlast
    // takes 43 passes. The 100-pass guard turns an effect that never expires into a failure
    // instead of a hang.
    for (const auto& [kind, lifetime] : lifetimes) {
        SCOPED_TRACE(simulation::variant_name(kind));
        World world;
        world.effects.push_back(Effect::at(0, 0, kind, false));
        std::uint32_t passes = 0;
        while (!world.effects.empty() && passes < 100) {
            world.age_effects(false);
            ++passes;
        }
        // Seen with ages 1 to the lifetime, gone in the pass after.
        EXPECT_EQ(passes, lifetime + 1);
    }
}

TEST(EffectAgeing, VisualKindsLiveTheirLifetime) {
    // Indexed by visual kind, 0 to 14.
    const std::vector<std::uint32_t> lifetimes{4, 14, 35, 9, 9, 17, 26, 5, 4, 9, 9, 14, 4, 4, 4};
    for (std::uint8_t kind = 0; kind < lifetimes.size(); ++kind) {
        SCOPED_TRACE(testing::Message() << "visual kind " << int{kind});
        World world;
        world.visual_effects.push_back(VisualEffect::at({0, 0}, kind));
        std::uint32_t passes = 0;
        while (!world.visual_effects.empty() && passes < 100) {
            world.age_effects(true);
            ++passes;
        }
        EXPECT_EQ(passes, lifetimes[kind] + 1);
    }
}

TEST(EffectAgeing, GroundEffectsFollowTheScrollFromTheirSecondTick) {
    // age_effects takes whether the ground scrolled in this pass. The first effect is flagged
    // ground, the second air.
    World world;
    world.effects.push_back(Effect::at(10, 20, EffectKind::GroundBlast, true));
    world.effects.push_back(Effect::at(10, 20, EffectKind::GroundBlast, false));
    world.age_effects(true);  // age 1: stays
    EXPECT_EQ(world.effects[0].y, 20);
    world.age_effects(false);  // the scroll stood still
    EXPECT_EQ(world.effects[0].y, 20);
    // Only a scrolled pass after the first moves a ground effect, one pixel down.
    world.age_effects(true);
    EXPECT_EQ(world.effects[0].y, 21);
    EXPECT_EQ(world.effects[0].py, 20);  // where it was before the move
    EXPECT_EQ(world.effects[1].y, 20);   // air effects never drift
    EXPECT_EQ(world.effects[0].age, 3u);
}

TEST(EffectAgeing, VisualEffectsFollowAnchorsAndDrift) {
    World world;
    world.player.x = 100;
    world.player.y = 50;
    simulation::Enemy enemy;
    enemy.entity = 7;
    enemy.movement.x = 200;
    enemy.movement.y = 30;
    world.enemies.push_back(enemy);
    // An anchored effect's position is anchor plus offset. The player's anchor adds 16 on each
    // axis, 100 + 3 + 16 = 119, while an enemy's uses its movement point with nothing added, 200 +
    // 1 = 201.
    world.visual_effects = {
        VisualEffect::at({3, 4}, 12, simulation::player_entity),  // on the player
        VisualEffect::at({1, 1}, 11, 7),                          // on the enemy's path point
        VisualEffect::at({1, 1}, 11, 99),                         // enemy long gone
        VisualEffect::at({40, 60}, 7),                            // smoke drifting down
        VisualEffect::at({40, 60}, 8),                            // smoke drifting up
        VisualEffect::at({40, 60}, 3),                            // moves with the scroll
    };
    world.age_effects(true);
    const auto& v = world.visual_effects;
    EXPECT_EQ(v[0].position, (simulation::Point{119, 70}));
    EXPECT_EQ(v[0].previous, v[0].position);  // a new effect has no trail
    EXPECT_EQ(v[1].position, (simulation::Point{201, 31}));
    // With its anchor not found, the effect sits at its bare offset and keeps the anchor id.
    EXPECT_EQ(v[2].position, (simulation::Point{1, 1}));
    EXPECT_EQ(v[2].anchor, 99u);
    // Kinds 7 and 8 move their offset two pixels down and up per pass, and kind 3 one pixel with
    // the scroll.
    EXPECT_EQ(v[3].offset.y, 62);
    EXPECT_EQ(v[4].offset.y, 58);
    EXPECT_EQ(v[5].offset.y, 61);

    // Moving the player ten to the left moves its effect with it, and previous holds the last
    // pass's position.
    world.player.x = 90;
    world.age_effects(false);
    EXPECT_EQ(v[0].position, (simulation::Point{109, 70}));
    EXPECT_EQ(v[0].previous, (simulation::Point{119, 70}));
    EXPECT_EQ(v[3].position, (simulation::Point{40, 62}));
    EXPECT_EQ(v[5].offset.y, 61);  // no scroll, no drift
}

// The ends start at (-1, -1) and (5, 6), so a test can tell which end update_lightning_arcs moved.
simulation::LightningArc arc(std::optional<simulation::EntityId> anchor, simulation::Point offset,
                             std::uint32_t lifetime = 12) {
    simulation::LightningArc a;
    a.anchor = anchor;
    a.offset = offset;
    a.x = -1;
    a.y = -1;
    a.to_x = 5;
    a.to_y = 6;
    a.lifetime = lifetime;
    return a;
}

TEST(LightningArcs, AgeOutAfterTheirLifetime) {
    for (std::uint32_t lifetime : {1u, 5u, 12u}) {
        World world;
        world.lightning_arcs.push_back(arc(std::nullopt, {}, lifetime));
        std::uint32_t passes = 0;
        // Unlike explosion effects, an arc is gone after exactly lifetime passes. This loop has no
        // guard, so an arc that never expired would hang it.
        while (!world.lightning_arcs.empty()) {
            world.age_effects(false);
            ++passes;
        }
        EXPECT_EQ(passes, lifetime);
    }
}

TEST(LightningArcs, EndsFollowTheirAnchors) {
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    World world;
    world.player.x = 10;
    world.player.y = 20;
    simulation::Enemy enemy;
    enemy.entity = 4;
    enemy.x = 300;
    enemy.y = -40;
    world.enemies.push_back(enemy);
    world.lightning_arcs = {
        arc(simulation::player_entity, {5, -5}),
        arc(4, {1, 2}),
        arc(std::nullopt, {100, 100}),   // unanchored: untouched
        arc(4, {40000, -40000}),         // clamped to the world bounds
        arc(simulation::player_entity, {max, 0}),  // saturates, not wraps
    };
    world.lightning_arcs[1].to_anchor = simulation::player_entity;
    world.lightning_arcs[1].to_offset = {0, 1};
    world.update_lightning_arcs();
    const auto& a = world.lightning_arcs;
    // Arcs add the offset to the entity's x and y without the 16 used for visual effects: 10 + 5 =
    // 15, 300 + 1 = 301. to_anchor moves the far end the same way, 10 + 0 and 20 + 1.
    EXPECT_EQ(std::pair(a[0].x, a[0].y), std::pair(15, 15));
    EXPECT_EQ(std::pair(a[1].x, a[1].y), std::pair(301, -38));
    EXPECT_EQ(std::pair(a[1].to_x, a[1].to_y), std::pair(10, 21));
    EXPECT_EQ(std::pair(a[2].x, a[2].y), std::pair(-1, -1));
    // 300 + 40000 is held at 32768 and -40 - 40000 at -32768.
    EXPECT_EQ(std::pair(a[3].x, a[3].y), std::pair(32768, -32768));
    EXPECT_EQ(a[4].x, 32768);
}

TEST(LightningArcs, LoseAGoneEnemyForGood) {
    World world;
    simulation::Enemy enemy;
    enemy.entity = 4;
    enemy.x = 50;
    enemy.y = 60;
    world.enemies.push_back(enemy);
    world.lightning_arcs = {arc(4, {1, 1})};
    world.update_lightning_arcs();
    world.enemies.clear();
    world.update_lightning_arcs();
    // An anchor that is not found is dropped, and the end stays at its last position, 50 + 1 and
    // 60 + 1.
    EXPECT_FALSE(world.lightning_arcs[0].anchor);
    EXPECT_EQ(std::pair(world.lightning_arcs[0].x, world.lightning_arcs[0].y), std::pair(51, 61));
    enemy.x = 0;
    world.enemies.push_back(enemy);  // the same id again: the end stays put
    world.update_lightning_arcs();
    EXPECT_EQ(world.lightning_arcs[0].x, 51);
}

}  // namespace
