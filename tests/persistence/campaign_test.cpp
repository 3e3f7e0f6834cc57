/*
 * Tests Pilot::advance_mission, Pilot::complete_mission and its tolerant form, and Pilot::demo.
 * Each advance case sets up a default pilot and copies it as the expected result. The copy gets
 * the mission added to completed, then the case's own changes, and the whole pilot is compared
 * after one advance. Missions named like game waves with a game level follow the game's sector
 * rules and update legacy_progress. Other missions follow their own next, then their campaign's
 * list, and otherwise stay where they are. The demo tests check each sector's fixed loadout and
 * how the demo's items are found.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/error.hpp"
#include "persistence/pilot.hpp"
#include "pilot_fixture.hpp"
#include "support/failure.hpp"

namespace {

using persistence::LegacyProgress;
using persistence::Pilot;
using pilot_test::game_mission;
using pilot_test::id;

// The game's campaign beside two mod campaigns, m:main (m:one, m:two,
// m:three) and m:a_side (m:three, m:two), whose id comes first; m:jump
// leads to a game mission; missions named like game missions without a level.
content::Registry campaign_registry() {
    content::Registry registry = pilot_test::game_registry();
    // Adds a mission under mod m, with an optional next mission.
    const auto mission = [&](const char* text, std::optional<content::ContentId> next = std::nullopt) {
        content::MissionDef def;
        def.id = id(text);
        def.next = std::move(next);
        pilot_test::add_mission(registry, std::move(def), "m");
    };
    // These names look like game waves but have sector 4, wave 10, an empty sector or a signed
    // sector. As mod missions without a level, they take the general path.
    for (const char* text : {"m:one", "m:two", "m:three", "m:alone", "base:sector_4_wave_1", "base:sector_1_wave_10",
                             "base:sector__wave_1", "base:sector_+2_wave_1"}) {
        mission(text);
    }
    mission("m:jump", id("base:sector_3_wave_9"));
    // game_mission(2, 2) is overwritten by a plain def, so the game's entry loses its level.
    content::MissionDef unmapped;
    unmapped.id = id(game_mission(2, 2).c_str());
    registry.missions.insert_or_assign(unmapped.id, unmapped);  // no game level behind it
    content::CampaignDef main;
    main.id = id("m:main");
    main.missions = {id("m:one"), id("m:two"), id("m:three")};
    content::CampaignDef earlier;
    earlier.id = id("m:a_side");
    earlier.missions = {id("m:three"), id("m:two")};
    registry.campaigns.emplace(main.id, main);
    // Both campaigns list m:three and m:two. m:a_side has the smaller id, so its order decides for
    // those two missions.
    registry.campaigns.emplace(earlier.id, earlier);
    return registry;
}

struct AdvanceCase {
    const char* name;
    // before sets up the starting pilot.
    std::function<void(Pilot&)> before;
    std::function<void(Pilot&)> after;  // the change expected besides the completed entry
};

const std::vector<AdvanceCase> advance_cases = {
    {"a game wave without progress starts it",
     [](Pilot& p) { p.mission = id("base:sector_2_wave_3"); },
     [](Pilot& p) {
         p.legacy_progress = LegacyProgress{0, 1, {0, 3, 0}, {2, 2, 2, 2}, false, false};
         p.mission = id("base:sector_2_wave_4");
     }},
    {"a wave takes the sector's difficulty from the pilot",
     [](Pilot& p) {
         p.mission = id("base:sector_1_wave_5");
         p.difficulty = 1;
         p.legacy_progress = LegacyProgress{4, 2, {4, 0, 6}, {3, 0, 2, 3}, true, false};
     },
     [](Pilot& p) {
         p.legacy_progress = LegacyProgress{4, 0, {5, 0, 6}, {1, 0, 2, 3}, true, false};
         p.mission = id("base:sector_1_wave_6");
     }},
    {"the third sector's last wave leads back to the first",
     [](Pilot& p) {
         p.mission = id("base:sector_3_wave_9");
         p.legacy_progress = LegacyProgress{0, 2, {0, 8, 8}, {1, 2, 2, 2}, false, false};
     },
     [](Pilot& p) {
         p.legacy_progress = LegacyProgress{0, 0, {0, 8, 0}, {1, 2, 3, 2}, false, false};
         // Leaving sector 3's last wave sets difficulty to 1 and restarts at sector 1 wave 1.
         p.difficulty = 1;
         p.mission = id("base:sector_1_wave_1");
     }},
    {"the first sector's last wave leads to the second, resuming its waves",
     [](Pilot& p) {
         p.mission = id("base:sector_1_wave_9");
         p.legacy_progress = LegacyProgress{0, 0, {8, 4, 0}, {2, 0, 2, 2}, false, false};
     },
     [](Pilot& p) {
         p.legacy_progress = LegacyProgress{0, 1, {0, 4, 0}, {3, 0, 2, 2}, false, false};
         // From sector 1 wave 9 the pilot moves to sector 2 wave 5, with difficulty 0.
         p.difficulty = 0;
         p.mission = id("base:sector_2_wave_5");
     }},
    {"the highest difficulty stays capped",
     [](Pilot& p) {
         p.mission = id("base:sector_2_wave_9");
         p.difficulty = 3;
     },
     [](Pilot& p) {
         // Difficulty 3 is not changed, so only legacy_progress and the mission differ.
         p.legacy_progress = LegacyProgress{0, 2, {0, 0, 0}, {3, 3, 3, 3}, false, false};
         p.mission = id("base:sector_3_wave_1");
     }},
    {"training ends after four waves, once",
     [](Pilot& p) {
         p.mission = id("base:sector_1_wave_4");
         p.difficulty = 0;
         p.credits = 5;
         p.inventory = {{id("base:turret"), 1}, {id("base:super_shield"), 70}, {id("base:energy"), 20},
                        {id("gone:gun"), 2}, {id("base:forward_guns"), 9}};
         p.super_shield_reserves = {100};
         p.shield_recharge_ticks = 50;
         p.selected = id("base:turret");
         p.legacy_progress = LegacyProgress{0, 0, {3, 2, 0}, {0, 0, 2, 0}, true, false};
     },
     [](Pilot& p) {
         // Ending training at difficulty 0 resets the pilot. Credits become 10000, and the
         // inventory becomes 75 energy and one forward_guns, while gone:gun, which the registry
         // lacks, stays. The super shield reserves and recharge ticks are cleared, the turret
         // selection is dropped, difficulty becomes 1 and the mission returns to sector 1 wave 1.
         p.credits = 10000;
         p.inventory = {{id("base:energy"), 75}, {id("base:forward_guns"), 1}, {id("gone:gun"), 2}};
         p.super_shield_reserves.clear();
         p.shield_recharge_ticks = 0;
         p.selected.reset();
         p.difficulty = 1;
         p.legacy_progress = LegacyProgress{0, 0, {0, 0, 0}, {1, 1, 2, 1}, true, true};
         p.mission = id("base:sector_1_wave_1");
     }},
    {"training's end keeps a selected special of content that is not active",
     [](Pilot& p) {
         p.mission = id("base:sector_3_wave_7");
         p.difficulty = 0;
         p.inventory = {{id("gone:gun"), 2}, {id("base:energy"), 100}};
         // The selected item is missing from the registry, and unlike base:turret above, it
         // survives the reset.
         p.selected = id("gone:gun");
     },
     [](Pilot& p) {
         p.credits = 10000;
         p.inventory = {{id("base:energy"), 75}, {id("base:forward_guns"), 1}, {id("gone:gun"), 2}};
         p.difficulty = 1;
         p.legacy_progress = LegacyProgress{0, 0, {0, 0, 0}, {1, 1, 1, 1}, false, true};
         p.mission = id("base:sector_1_wave_1");
     }},
    {"training already completed skips the reset",
     [](Pilot& p) {
         p.mission = id("base:sector_1_wave_4");
         p.difficulty = 0;
         p.credits = 5;
         p.legacy_progress = LegacyProgress{0, 0, {3, 2, 1}, {0, 0, 0, 0}, false, true};
     },
     [](Pilot& p) {
         // Credits and inventory stay as they were; only legacy_progress, difficulty 1 and the
         // move to sector 1 wave 1 change.
         p.legacy_progress = LegacyProgress{0, 0, {0, 0, 0}, {1, 0, 0, 0}, false, true};
         p.difficulty = 1;
         p.mission = id("base:sector_1_wave_1");
     }},
    {"a mission's next wins, even towards the game campaign",
     [](Pilot& p) { p.mission = id("m:jump"); }, [](Pilot& p) { p.mission = id("base:sector_3_wave_9"); }},
    {"the next entry of the campaign", [](Pilot& p) { p.mission = id("m:one"); },
     [](Pilot& p) { p.mission = id("m:two"); }},
    {"the campaign with the first id that lists the mission decides",
     [](Pilot& p) { p.mission = id("m:three"); }, [](Pilot& p) { p.mission = id("m:two"); }},
    {"the last of that campaign is offered again", [](Pilot& p) { p.mission = id("m:two"); }, [](Pilot&) {}},
    {"a mission in no campaign stays", [](Pilot& p) { p.mission = id("m:alone"); }, [](Pilot&) {}},
    {"game mission without a game level: general path",
     [](Pilot& p) { p.mission = id(game_mission(2, 2).c_str()); }, [](Pilot&) {}},
    {"sector 4: general path", [](Pilot& p) { p.mission = id("base:sector_4_wave_1"); }, [](Pilot&) {}},
    {"wave 10: general path", [](Pilot& p) { p.mission = id("base:sector_1_wave_10"); }, [](Pilot&) {}},
    {"no sector number: general path", [](Pilot& p) { p.mission = id("base:sector__wave_1"); }, [](Pilot&) {}},
};

TEST(CampaignAdvance, MovesToTheNextMission) {
    const content::Registry registry = campaign_registry();
    for (const AdvanceCase& test : advance_cases) {
        // Every case starts from a default pilot, so the cases do not affect each other.
        Pilot pilot = Pilot::make_default();
        test.before(pilot);
        Pilot expected = pilot;
        expected.completed.push_back(pilot.mission);
        test.after(expected);
        pilot.advance_mission(registry);
        EXPECT_EQ(pilot, expected) << test.name;
    }
}

TEST(CampaignAdvance, ReadsASignedSectorNumberAsTheGameDoes) {
    content::Registry registry = campaign_registry();
    // With a level set, "+2" is read as sector 2, and the wave after 1 is sector 2 wave 2.
    registry.missions.at(id("base:sector_+2_wave_1")).legacy_map = 1;
    Pilot pilot = Pilot::make_default();
    pilot.mission = id("base:sector_+2_wave_1");
    pilot.advance_mission(registry);
    EXPECT_EQ(pilot.mission, id("base:sector_2_wave_2"));
}

TEST(CampaignAdvance, RecordsAMissionOnce) {
    const content::Registry registry = campaign_registry();
    Pilot pilot = Pilot::make_default();
    pilot.mission = id("m:alone");
    pilot.advance_mission(registry);
    // The mission stays after the first advance, and the second advance does not record it again.
    pilot.advance_mission(registry);
    EXPECT_EQ(pilot.completed, std::vector{id("m:alone")});
}

TEST(CampaignComplete, RefusesAnUnknownMissionUnchanged) {
    const content::Registry registry = campaign_registry();
    Pilot pilot = Pilot::make_default();
    pilot.mission = id("gone:mission");
    const Pilot before = pilot;
    // An unknown mission throws before anything changes.
    EXPECT_EQ(failure_of([&] { pilot.complete_mission(registry); }), "completed mission is unavailable");
    EXPECT_EQ(pilot, before);
}

TEST(CampaignComplete, StrictFormChecksContentAgainstTheOwnPins) {
    const content::Registry registry = campaign_registry();
    Pilot pilot = Pilot::make_default();
    pilot.mods = {pilot_test::pin("m")};
    pilot.mission = id("m:one");
    pilot.complete_mission(registry);  // its own pins: no mod difference
    EXPECT_EQ(pilot.mission, id("m:two"));

    // An item missing from the registry makes the strict form throw, but only after it has
    // advanced.
    pilot.inventory[id("gone:gun")] = 1;
    Pilot tolerant = pilot;
    EXPECT_EQ(failure_of([&] { pilot.complete_mission(registry); }),
              "saved item gone:gun is unavailable; it will remain in the pilot");
    const std::vector won{id("m:one"), id("m:two")};
    EXPECT_EQ(pilot.completed, won);  // advanced before the check failed
    // The tolerant form, started from the same state, accepts the unknown item and advances the
    // same way.
    tolerant.complete_mission_tolerant(registry);
    EXPECT_EQ(tolerant.completed, won);

    // 97 recharge ticks make even the tolerant form fail.
    tolerant.shield_recharge_ticks = 97;
    EXPECT_EQ(failure_of([&] { tolerant.complete_mission_tolerant(registry); }), "invalid pilot difficulty/inventory");
}

// ---- Demo pilot -----------------------------------------------------------------

TEST(DemoPilot, CarriesEachSectorsLoadout) {
    // The demo uses the plain game registry, with no mod content.
    const content::Registry registry = pilot_test::game_registry();
    struct Case {
        std::uint32_t sector;
        std::uint32_t credits;
        std::map<content::ContentId, std::uint32_t> inventory;
        const char* selected;
    };
    const std::vector<Case> cases = {
        {0, 10000,
         {{id("base:forward_guns"), 1}, {id("base:energy"), 100}, {id("base:detect"), 1}, {id("base:micro_missile"), 1},
          {id("base:mega_bomb"), 1}, {id("base:mini_gun"), 1}, {id("base:air_missile"), 1}, {id("base:turret"), 1},
          {id("base:death_ray"), 1}},
         "base:turret"},
        {1, 337683,
         {{id("base:forward_guns"), 1}, {id("base:energy"), 100}, {id("base:detect"), 1}, {id("base:mega_bomb"), 4},
          {id("base:super_shield"), 100}, {id("base:plasma_guns"), 1}, {id("base:micro_missile"), 1},
          {id("base:turret"), 1}, {id("base:grd_missile"), 1}},
         "base:grd_missile"},
        {2, 886543,
         {{id("base:forward_guns"), 1}, {id("base:energy"), 100}, {id("base:detect"), 1}, {id("base:mega_bomb"), 4},
          {id("base:super_shield"), 100}, {id("base:plasma_guns"), 1}, {id("base:micro_missile"), 1},
          {id("base:forward_laser"), 1}, {id("base:grd_missile"), 1}},
         "base:grd_missile"},
    };
    for (const Case& test : cases) {
        Pilot expected = Pilot::make_default();
        expected.credits = test.credits;
        // Every demo pilot has difficulty 3 and differs from the default only in credits,
        // inventory and selection.
        expected.difficulty = 3;
        expected.inventory = test.inventory;
        expected.selected = id(test.selected);
        EXPECT_EQ(Pilot::demo(test.sector, registry), expected) << test.sector;
    }
}

TEST(DemoPilot, FindsItemsByObjectNumberGameContentFirst) {
    content::Registry registry = pilot_test::game_registry();
    // A mod item with the turret's number sorts before it; the game's keeps it.
    content::ItemDef copy = registry.items.at(id("base:turret"));
    copy.id = id("aaa:turret");
    pilot_test::add_item(registry, copy, "aaa");
    EXPECT_EQ(Pilot::demo(0, registry).selected, id("base:turret"));
    // Without the game's item the mod's carries the number.
    registry.items.erase(id("base:turret"));
    EXPECT_EQ(Pilot::demo(0, registry).selected, id("aaa:turret"));
    registry.items.erase(id("aaa:turret"));
    // With neither item present the demo fails. Sector 3 is refused outright.
    EXPECT_EQ(failure_of([&] { Pilot::demo(0, registry); }), "missing demo item");
    EXPECT_EQ(failure_of([&] { Pilot::demo(3, registry); }), "invalid demo sector");
}

}  // namespace
