/*
 * Checks terrain damage, tile lookup, scrolling and destruction for a content mission and a game
 * level, each built over a small grid layout. A content tile is destroyed the moment its health
 * reaches zero. A game tile only drops below zero and waits for the tick's destruction pass. That
 * pass destroys tiles in the visible window, damages their neighbours, and queues countdown
 * delays. When a delay fires it settles its cell, hits the cells above and may add spark or smoke
 * effects, driven by two counters.
 */
#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "flight_fixture.hpp"

namespace {

using simulation::EffectKind;
using simulation::TerrainDelay;
using simulation::VisualEffect;
using tick_test::content_mission;
using tick_test::Flight;
using tick_test::game_level;

// Content grid of 2 x 3 cells over a bare cell 3; game grid of 2 x 10 cells
// over a bare cell 6.
const std::vector<std::uint64_t> small_layout{0, 0, 0, 1, 0, 0};
// Twenty cells at two per row make ten rows; the bare cell 6 is row 3, column 0, the tile that the
// game-level lookup at y = -24 misses.
std::vector<std::uint64_t> tall_layout() {
    std::vector<std::uint64_t> layout(20, 0);
    layout[6] = 1;
    return layout;
}

TEST(Terrain, DamageDestroysContentTilesAtOnceAndGameTilesLater) {
    struct Case {
        content::ContentId mission;
        std::size_t cell;
        bool dead;
        std::int32_t amount;
        std::int32_t health;
        bool dead_after, settled_after;
        std::uint32_t credits;
    };
    // Content tiles start at health 5: damage 3 leaves 2, damage 5 reaches 0 and destroys the tile
    // for 20 credits, and damage 9 overshoots to -4. Game tiles take the same damage but stay
    // standing below zero, and game cell 3 still drops from 0 to -5.
    const std::vector<Case> cases{
        {content_mission, 2, false, 3, 2, false, false, 0},
        {content_mission, 2, false, 5, 0, true, true, 20},
        {content_mission, 2, false, 9, -4, true, true, 20},
        {content_mission, 3, false, 5, 0, false, false, 0},  // no health: indestructible
        {content_mission, 2, true, 5, 5, true, false, 0},    // dead cells are left alone
        {game_level, 2, false, 8, -3, false, false, 0},      // waits for the destruction pass
        {game_level, 3, false, 5, -5, false, false, 0},
        {game_level, 2, true, 5, 5, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mission.str() << " cell " << c.cell << " amount " << c.amount);
        Flight flight(flight_test::registry(2, small_layout), c.mission);
        auto& world = flight.world;
        // A cell marked dead first keeps its health of 5 and pays nothing.
        world.terrain_dead[c.cell] = c.dead;
        world.damage_terrain(c.cell, c.amount, flight.registry);
        EXPECT_EQ(world.terrain_health[c.cell], c.health);
        EXPECT_EQ(world.terrain_dead[c.cell], c.dead_after);
        EXPECT_EQ(world.terrain_settled[c.cell], c.settled_after);
        EXPECT_EQ(world.player.credits, c.credits);
        // Credits are paid only on an immediate destruction, so they also stand for the one effect
        // and one sound that go with it.
        const bool destroyed = c.credits != 0;
        ASSERT_EQ(world.effects.size(), destroyed ? 1u : 0u);
        ASSERT_EQ(world.sound_events.size(), destroyed ? 1u : 0u);
        if (!destroyed) continue;
        // Cell 2 is column 0 of row 1: centre x 32, y 32 - 96 + 216.
        EXPECT_EQ(world.effects[0], simulation::Effect::at(32, 152, EffectKind::GroundBlast, true));
        // Heard from (16, 152) by the craft at (144, 176).
        EXPECT_EQ(world.sound_events[0].asset, 139u);
        EXPECT_EQ(world.sound_events[0].pan, 1);
        EXPECT_EQ(world.sound_events[0].volume, 100);
    }
}

TEST(Terrain, TileHitFindsTheCellUnderAPoint) {
    struct Case {
        content::ContentId mission;
        std::int32_t scroll, x, y;
        std::optional<std::uint64_t> cell;
    };
    // Content rows start at y = 104 + 32 r at scroll 0. The game level's
    // window holds rows 2 to 9, its first one at y = -56.
    const std::vector<Case> cases{
        {content_mission, 0, 16, 104, 0},
        {content_mission, 0, 15, 104, std::nullopt},
        {content_mission, 0, 47, 199, 4},
        {content_mission, 0, 48, 199, 5},
        {content_mission, 0, 80, 104, std::nullopt},
        {content_mission, 0, 16, 103, std::nullopt},
        {content_mission, 0, 16, 200, std::nullopt},
        {content_mission, 0, 48, 136, std::nullopt},  // no health
        {content_mission, 32, 16, 136, 0},
        {game_level, 0, 16, -56, 4},
        {game_level, 0, 16, -57, std::nullopt},
        {game_level, 0, 16, 199, 18},
        {game_level, 0, 48, 199, std::nullopt},  // the window's bottom-right cell is never hit
        {game_level, 0, 16, 200, std::nullopt},
        {game_level, 0, 16, -24, std::nullopt},  // no destroyed artwork
        {game_level, 0, 48, -24, 7},
        {game_level, 57, 16, -31, 2},  // the window has climbed a row
    };
    // Columns are 32 wide from x 16, so content rows cover x 16 to 79 and y 104 to 199. The point
    // (47, 199) falls in row 2, column 0, which is cell 4, and (48, 199) falls in cell 5. A scroll
    // of 32 moves row 0 down to y 136. In the game window, row 9 ends at y 199, and a scroll of 57
    // puts row 1's top at y -31.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mission.str() << " at " << c.x << ", " << c.y << " scroll " << c.scroll);
        const bool content = c.mission == content_mission;
        Flight flight(flight_test::registry(2, content ? small_layout : tall_layout()), c.mission);
        flight.world.scroll = c.scroll;
        EXPECT_EQ(flight.world.legacy_tile_hit(c.x, c.y, flight.registry), c.cell);
        if (!c.cell) continue;
        // Once the found cell is dead, the same point must miss.
        flight.world.terrain_dead[*c.cell] = true;
        EXPECT_EQ(flight.world.legacy_tile_hit(c.x, c.y, flight.registry), std::nullopt);
    }
}

TEST(Terrain, NeighboursAreLeftUpAndRightNeverBelow) {
    struct Case {
        content::ContentId mission;
        std::vector<std::uint64_t> layout;
        std::uint64_t cell;
        std::set<std::size_t> damaged;
    };
    // Nine cells in three columns. Cell 3, at the left edge of row 1, has no left neighbour, and
    // cell 0, on the top row, has nothing above it.
    const std::vector<std::uint64_t> soft(9, 0);
    const std::vector<std::uint64_t> bare_left{0, 0, 0, 1, 0, 0, 0, 0, 0};
    const std::vector<Case> cases{
        {content_mission, soft, 3, {0, 4}},
        {content_mission, soft, 5, {2, 4}},
        {content_mission, soft, 4, {1, 3, 5}},
        {content_mission, soft, 0, {1}},
        {content_mission, bare_left, 4, {1, 5}},  // no health
        {game_level, bare_left, 4, {1, 5}},       // no destroyed artwork
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mission.str() << " cell " << c.cell);
        Flight flight(flight_test::registry(3, c.layout), c.mission);
        const std::vector<std::int32_t> before = flight.world.terrain_health;
        // Every cell whose health changed counts as damaged, so the cell below (cell 7 for cell 4)
        // must stay untouched.
        flight.world.terrain_damage_neighbors(c.cell, 1, flight.registry);
        std::set<std::size_t> damaged;
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (flight.world.terrain_health[i] != before[i]) damaged.insert(i);
        }
        EXPECT_EQ(damaged, c.damaged);
    }
}

TEST(Terrain, ScrollRisesEveryTickAndStopsAtTheTopOfAGameLevel) {
    struct Case {
        content::ContentId mission;
        std::int32_t before, after;
    };
    // Ten rows: the game level's first row is in view at 2 * 32 + 56.
    for (const Case& c : std::vector<Case>{{content_mission, 0, 1},
                                           {content_mission, 120, 121},
                                           {game_level, 119, 120},
                                           {game_level, 120, 120}}) {
        // A content mission goes on climbing past 120; a game level at 119 rises once to 120 and
        // then holds there.
        Flight flight = flight_test::flight(c.mission, 2, 10);
        flight.world.scroll = c.before;
        flight.tick();
        EXPECT_EQ(flight.world.scroll, c.after) << c.mission.str() << " from " << c.before;
    }
}

TEST(Terrain, GameTilesBelowZeroBlowUpInTheNextPassAndSpread) {
    // Three columns by four rows. The pass walks the cells in index order: cell 4 blows up and
    // pushes cell 5 below zero before cell 5 is reached, but it pushes cell 3 only after cell 3
    // has been passed.
    Flight flight = flight_test::flight(game_level, 3, 4);
    auto& world = flight.world;
    world.terrain_health[3] = 4;   // pushed below zero by cell 4: goes next tick
    world.terrain_health[4] = -1;  // damaged by a shot in an earlier tick
    world.terrain_health[5] = 3;   // pushed below zero: its turn is still to come
    flight.tick();
    EXPECT_TRUE(world.terrain_dead[4]);
    EXPECT_TRUE(world.terrain_dead[5]);
    EXPECT_FALSE(world.terrain_dead[3]);
    // Cell 4's blast takes 5 from each neighbour: cell 3 falls from 4 to -1, and cell 5 falls from
    // 3 to -2.
    EXPECT_EQ(world.terrain_health[3], -1);
    EXPECT_EQ(world.terrain_health[1], 0);  // not below zero
    EXPECT_EQ(world.terrain_health[2], 0);
    EXPECT_EQ(world.player.credits, 40u);
    // Each destroyed cell queues a delay starting at 9, in the order of destruction; every later
    // tick lowers it by one.
    EXPECT_EQ(world.terrain_delays, (std::vector<TerrainDelay>{{4, 9}, {5, 9}}));
    EXPECT_EQ(world.sounds, (std::vector<std::uint32_t>{139, 139}));
    ASSERT_EQ(world.effects.size(), 2u);
    EXPECT_EQ(world.effects[0].kind, EffectKind::GroundBlast);
    // Column 1 of window row 1: x 64, y (1 - 56 + 32) + 16, aged once without
    // drifting.
    EXPECT_EQ(world.effects[0].x, 64);
    EXPECT_EQ(world.effects[0].y, -7);

    flight.tick();
    EXPECT_TRUE(world.terrain_dead[3]);
    // Cell 3's new delay goes behind the older ones, which have counted down to 8.
    EXPECT_EQ(world.terrain_delays, (std::vector<TerrainDelay>{{4, 8}, {5, 8}, {3, 9}}));

    // The delays made in the first tick fire in the twelfth, settling their
    // cells and hitting the cells above hard.
    for (int tick = 3; tick <= 11; ++tick) flight.tick();
    EXPECT_FALSE(world.terrain_settled[4]);
    // After eleven ticks cell 4's delay has reached -1 without firing; it fires on the next tick
    // and is removed.
    EXPECT_EQ(world.terrain_delays.front(), (TerrainDelay{4, -1}));
    flight.tick();
    EXPECT_TRUE(world.terrain_settled[4]);
    EXPECT_TRUE(world.terrain_settled[5]);
    EXPECT_FALSE(world.terrain_settled[3]);
    // Cell 3's delay, one tick younger, is left at -1 and fires a tick later.
    EXPECT_EQ(world.terrain_delays, (std::vector<TerrainDelay>{{3, -1}}));
    // Cells 1 and 2, above cells 4 and 5, each drop from 0 to -20.
    EXPECT_EQ(world.terrain_health[1], -20);
    EXPECT_EQ(world.terrain_health[2], -20);
}

TEST(Terrain, OnlyTheVisibleWindowIsDestroyed) {
    Flight flight = flight_test::flight(game_level, 1, 10);
    flight.world.terrain_health[1] = -1;  // above the window of rows 2 to 9
    flight.world.terrain_health[9] = -1;
    // With one column, cell n is row n, so cell 9 lies inside the window and cell 1 lies above it.
    flight.tick();
    EXPECT_FALSE(flight.world.terrain_dead[1]);
    EXPECT_TRUE(flight.world.terrain_dead[9]);
}

TEST(Terrain, DelaysFarBelowTheWindowAreDropped) {
    Flight flight = flight_test::flight(game_level, 2, 12);
    auto& world = flight.world;
    world.scroll = 152;  // 153 after the scroll: the window is rows 0 to 7
    world.terrain_delays = {{17, 5}, {16, 5}, {1, 5}};
    flight.tick();
    // Cell 17 is dropped while cell 16, in the same row 8, is kept, so the cut falls by cell
    // index. The kept delays count down from 5 to 4 and keep their order.
    EXPECT_EQ(world.terrain_delays, (std::vector<TerrainDelay>{{16, 4}, {1, 4}}));
}

// Keeps only kinds 5 and 6, so the kind-7 effects a test puts in beforehand are ignored.
std::vector<std::uint8_t> settle_kinds(const simulation::World& world) {
    std::vector<std::uint8_t> kinds;
    for (const VisualEffect& effect : world.visual_effects) {
        if (effect.kind == 5 || effect.kind == 6) kinds.push_back(effect.kind);
    }
    return kinds;
}

TEST(Terrain, EveryThirdBlastSparksAndEveryFifthSmokesAcrossTicks) {
    Flight flight = flight_test::flight(game_level, 3, 3);
    auto& world = flight.world;
    const std::int32_t seed = world.rng.seed;
    // Five delays already at -1 all fire in this tick, one blast for each of cells 0 to 4.
    world.terrain_delays = {{0, -1}, {1, -1}, {2, -1}, {3, -1}, {4, -1}};
    flight.tick();
    EXPECT_EQ(flight_test::draws_between(seed, world.rng.seed), 5u);  // one draw per blast
    // Five blasts give a spark (kind 5) at the third and a smoke (kind 6) at the fifth. Counter a
    // is left at 5 mod 3 = 2 and counter b at 5 mod 5 = 0.
    EXPECT_EQ(settle_kinds(world), (std::vector<std::uint8_t>{5, 6}));
    EXPECT_EQ(world.settle_count_a, 2u);
    EXPECT_EQ(world.settle_count_b, 0u);
    // The third blast, of cell 2 in window row 0: x 64 + 24 + (r mod 8),
    // y 0 + 1 - 30.
    const VisualEffect& spark = world.visual_effects.front();
    EXPECT_GE(spark.position.x, 88);
    EXPECT_LE(spark.position.x, 95);
    EXPECT_EQ(spark.position.y, -29);
    EXPECT_TRUE(std::all_of(world.terrain_settled.begin(), world.terrain_settled.begin() + 5, [](bool s) { return s; }));

    world.terrain_delays = {{5, -1}};
    flight.tick();
    // The sixth blast across both ticks brings counter a to 3, which adds another spark and
    // restarts the counter at 0.
    EXPECT_EQ(settle_kinds(world), (std::vector<std::uint8_t>{5, 6, 5}));
    EXPECT_EQ(world.settle_count_a, 0u);
}

TEST(Terrain, SettleCountsRestartEvenWhenTheCapRefuses) {
    Flight flight = flight_test::flight(game_level, 3, 3);
    auto& world = flight.world;
    // With 100 effects already held, no spark or smoke is added, yet both counters end exactly as
    // in the uncapped run.
    world.visual_effects.assign(100, VisualEffect::at({0, 0}, 7));
    world.terrain_delays = {{0, -1}, {1, -1}, {2, -1}, {3, -1}, {4, -1}};
    flight.tick();
    EXPECT_TRUE(settle_kinds(world).empty());
    EXPECT_EQ(world.settle_count_a, 2u);
    EXPECT_EQ(world.settle_count_b, 0u);
}

}  // namespace
