#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "assets/catalog.hpp"
#include "content/registry.hpp"
#include "desktop/host/host.hpp"
#include "persistence/pilot.hpp"
#include "simulation/world.hpp"
#include "synthetic/demo_campaign.hpp"
#include "synthetic/demo_tiles.hpp"
#include "synthetic/game_data_set.hpp"

// The campaign of the synthetic data set, the one scripts/run flies without
// the player's game data: its first mission is won by a ship that only holds
// its fire, every mission ends once its enemies are gone, later missions are
// harder, and wins pay for more of the supply room.
namespace {

using content::ContentId;
using simulation::Outcome;
using simulation::World;

const content::Registry& demo() {
    static const content::Registry registry = [] {
        const auto data = synthetic::GameDataSet::complete().write();
        return content::Registry::base(data.open());
    }();
    return registry;
}

ContentId mission_id(std::size_t sector, std::size_t wave) {
    return ContentId(fmt::format("base:sector_{}_wave_{}", sector, wave));
}

persistence::Pilot pilot_at(std::uint32_t difficulty) {
    persistence::Pilot pilot = persistence::Pilot::make_default();
    pilot.difficulty = difficulty;
    return pilot;
}

// Flies with fire held and nothing else, as the command line's headless run
// does, until the mission ends or `ticks` have passed.
World fly_holding_fire(const ContentId& mission, const persistence::Pilot& pilot, std::uint64_t ticks) {
    World world = World::create(mission, pilot, demo());
    simulation::Input input;
    input.fire = true;
    while (world.outcome == Outcome::Playing && world.tick < ticks) world.step(input, demo());
    return world;
}

bool boss_alive(const World& world) {
    return std::any_of(world.enemies.begin(), world.enemies.end(),
                       [](const simulation::Enemy& e) { return demo().enemies.at(e.definition).boss; });
}

TEST(DemoCampaign, FirstMissionIsWonByHoldingFireAtEveryDifficulty) {
    // The command line's default run is 500 ticks.
    for (std::uint32_t difficulty = 0; difficulty <= 3; ++difficulty) {
        SCOPED_TRACE(difficulty);
        const World world = fly_holding_fire(mission_id(1, 1), pilot_at(difficulty), 500);
        EXPECT_EQ(world.outcome, Outcome::Complete);
        EXPECT_GT(world.player.shield, 50);
        EXPECT_GE(world.player.credits, 15000u);
    }
}

TEST(DemoCampaign, EveryMissionEndsOnceItsEnemiesAreGone) {
    // Behind super shields, with a mega bomb thrown now and then at a boss
    // only: an enemy that stayed for good would keep the mission going.
    persistence::Pilot pilot = pilot_at(2);
    pilot.inventory[ContentId("base:mega_bomb")] = 40;
    pilot.inventory[ContentId("base:super_shield")] = 100;
    pilot.super_shield_reserves.assign(19, 100);
    for (std::size_t sector = 1; sector <= 3; ++sector) {
        for (std::size_t wave = 1; wave <= 9; ++wave) {
            const ContentId mission = mission_id(sector, wave);
            SCOPED_TRACE(mission.str());
            World world = World::create(mission, pilot, demo());
            simulation::Input input;
            input.fire = true;
            while (world.outcome == Outcome::Playing && world.tick < 4700) {
                input.bomb = world.tick % 50 == 0 && boss_alive(world);
                world.step(input, demo());
            }
            EXPECT_EQ(world.outcome, Outcome::Complete);
            EXPECT_EQ(world.spawn_cursor, demo().missions.at(mission).spawns.size());
        }
    }
}

// The arrivals a difficulty meets, by the game's codes.
std::size_t arrivals(const ContentId& mission, std::uint32_t difficulty) {
    const auto& spawns = demo().missions.at(mission).spawns;
    return static_cast<std::size_t>(std::count_if(spawns.begin(), spawns.end(), [&](const content::SpawnDef& s) {
        return s.difficulty == 3 || (s.difficulty == 4 && difficulty >= 2) || (s.difficulty == 5 && difficulty >= 3);
    }));
}

TEST(DemoCampaign, LaterMissionsAreHarder) {
    for (std::size_t sector = 1; sector <= 3; ++sector) {
        SCOPED_TRACE(sector);
        for (std::size_t wave = 2; wave <= 9; ++wave) {
            EXPECT_GT(arrivals(mission_id(sector, wave), 2), arrivals(mission_id(sector, wave - 1), 2)) << wave;
        }
        // The harder difficulties meet more.
        const ContentId last = mission_id(sector, 9);
        EXPECT_LT(arrivals(last, 0), arrivals(last, 2));
        EXPECT_LT(arrivals(last, 2), arrivals(last, 3));
        // A ship that does not steer is lost in the sector's last mission.
        EXPECT_EQ(fly_holding_fire(last, pilot_at(2), 6000).outcome, Outcome::Failed);
    }
    // Each sector's kinds are tougher and better paid than the last's.
    for (std::size_t library = 1; library < 3; ++library) {
        for (std::size_t record = 0; record < synthetic::roster_size; ++record) {
            const auto& earlier = demo().enemies.at(ContentId(fmt::format("base:enemy_{}_{}", library - 1, record)));
            const auto& later = demo().enemies.at(ContentId(fmt::format("base:enemy_{}_{}", library, record)));
            EXPECT_GT(later.health, earlier.health) << later.id.str();
            EXPECT_GT(later.reward, earlier.reward) << later.id.str();
        }
    }
}

// What the supply room offers that the pilot could buy now.
std::set<ContentId> affordable(const persistence::Pilot& pilot) {
    std::set<ContentId> items;
    for (const ContentId& id : desktop::shop_items(demo())) {
        persistence::Pilot trial = pilot;
        try {
            trial.buy(id, demo());
            items.insert(id);
        } catch (const core::Error&) {
        }
    }
    return items;
}

TEST(DemoCampaign, WinsPayForMoreOfTheShop) {
    // A new pilot of the hangar: 10000 credits, three quarters of the shield.
    persistence::Pilot pilot = pilot_at(2);
    pilot.credits = 10000;
    pilot.inventory[ContentId("base:energy")] = 75;
    const std::set<ContentId> at_first = affordable(pilot);
    for (const std::size_t wave : {1, 2}) {
        const World world = fly_holding_fire(pilot.mission, pilot, 6000);
        ASSERT_EQ(world.outcome, Outcome::Complete) << wave;
        pilot = world.pilot(pilot);
        pilot.complete_mission(demo());
        EXPECT_EQ(pilot.mission, mission_id(1, wave + 1));
    }
    // The first two bounties keep what was in reach and add the mega bomb.
    const std::set<ContentId> after = affordable(pilot);
    EXPECT_TRUE(std::includes(after.begin(), after.end(), at_first.begin(), at_first.end()));
    std::vector<ContentId> gained;
    std::set_difference(after.begin(), after.end(), at_first.begin(), at_first.end(), std::back_inserter(gained));
    EXPECT_EQ(gained, std::vector<ContentId>{ContentId("base:mega_bomb")});
}

TEST(DemoCampaign, RecordsGiveTheirKindsSizesAndStructures) {
    const synthetic::GameDataSet set = synthetic::GameDataSet::complete();
    for (std::size_t n = 1; n <= set.libraries.size(); ++n) {
        for (std::size_t p = 0; p < set.libraries[n - 1]->size(); ++p) {
            const synthetic::EnemyRecord& record = set.libraries[n - 1]->at(p);
            const content::EnemyDef& enemy = demo().enemies.at(ContentId(fmt::format("base:enemy_{}_{}", n - 1, p)));
            SCOPED_TRACE(enemy.id.str());
            const auto kind = synthetic::enemy_kind(record);
            ASSERT_TRUE(kind.has_value());
            // The picture is drawn at the size the record gives: the box in flight.
            EXPECT_EQ(enemy.art->logical_width, static_cast<std::uint32_t>(record.values[synthetic::demo_value::width]));
            EXPECT_EQ(enemy.art->logical_height, static_cast<std::uint32_t>(record.values[synthetic::demo_value::height]));
            using K = synthetic::EnemyKind;
            EXPECT_EQ(enemy.ground, *kind == K::tank || *kind == K::turret);
            EXPECT_EQ(enemy.boss, *kind == K::boss);
            EXPECT_EQ(enemy.boss, n == synthetic::boss_library);
        }
    }
    for (std::size_t sector = 1; sector <= 3; ++sector) {
        for (std::size_t wave = 1; wave <= 9; ++wave) {
            const content::MissionDef& mission = demo().missions.at(mission_id(sector, wave));
            SCOPED_TRACE(mission.id.str());
            // Every arrival names an enemy of the libraries.
            EXPECT_EQ(mission.spawns.size(), set.levels.at({sector, wave}).spawns.size());
            // Structures stand on the ground and fall for a reward.
            std::size_t structures = 0;
            for (const content::TileDef& tile : mission.tiles) {
                if (!tile.destroyed) {
                    EXPECT_EQ(tile.health, 0);
                    continue;
                }
                ++structures;
                EXPECT_GT(tile.health, 0);
                EXPECT_GT(tile.reward, 0u);
            }
            EXPECT_GE(structures, 2u);
        }
    }
    // A ruin is never laid out, only shown where its structure fell; its own
    // record names itself, so it could not fall again.
    const std::vector<synthetic::TileRecord> records =
        synthetic::demo_tile_records(synthetic::tiles::installations_tileset);
    std::size_t ruins = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const auto ruin = static_cast<std::size_t>(records[k].destroyed);
        if (ruin == k) continue;
        ++ruins;
        ASSERT_LT(ruin, records.size());
        EXPECT_EQ(records[ruin].destroyed, records[k].destroyed) << "the ruin of tile " << k;
    }
    EXPECT_EQ(ruins, synthetic::tiles::structure_count);
}

}  // namespace
