/*
 * Tests the checks a pilot save passes on load. validate_tolerant runs structural checks in a
 * fixed order and throws the first failure. compatibility_report compares the pilot with a content
 * registry and the active mod pins, and lists every SaveMismatch in a fixed order. validate runs
 * the tolerant checks and then throws all mismatches joined. inspect_load returns the report and
 * lets the caller confirm, while load refuses on any mismatch. merge_runtime_snapshot folds live
 * mod pins and script data back into the pilot.
 */
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/error.hpp"
#include "persistence/pilot.hpp"
#include "persistence/pilot_load.hpp"
#include "pilot_fixture.hpp"
#include "support/failure.hpp"
#include "synthetic/bytes.hpp"
#include "synthetic/game_data.hpp"

namespace persistence {
// Lets gtest print a mismatch by its message when an EXPECT on a vector of them fails.
void PrintTo(const SaveMismatch& mismatch, std::ostream* out) { *out << mismatch.message(); }
}  // namespace persistence

namespace {

using persistence::ModPins;
using persistence::Pilot;
using persistence::SaveMismatch;
using pilot_test::id;
using pilot_test::pin;

// ---- Tolerant checks ------------------------------------------------------------

struct TolerantCase {
    const char* name;
    std::function<void(Pilot&)> change;
    std::string error;  // "ok": passes
};

// Leaves exactly `entries` inventory entries: super_shield at 100, plus entries − 1 distinct mod
// items of count 1. It also keeps a module present for the reserve cases.
void fill_inventory(Pilot& pilot, std::size_t entries) {
    pilot.inventory.clear();
    pilot.inventory.emplace(id("base:super_shield"), 100);
    for (std::size_t i = 1; i < entries; ++i) pilot.inventory.emplace(id(("mod:item_" + std::to_string(i)).c_str()), 1);
}

// Each case changes a default pilot and names the first failure expected, or "ok". Pins are
// checked for duplicates before their own form. Pin ids are allowed up to 128 bytes, versions must
// not be empty, and hashes are allowed up to 256 bytes. Counts and reserve charges are allowed up
// to 1000000.
const std::vector<TolerantCase> tolerant_cases = {
    {"default", [](Pilot&) {}, "ok"},
    {"version 2 before anything else",
     [](Pilot& p) {
         // Difficulty 9 would also fail. Getting the version message proves the version is checked
         // first.
         p.version = 2;
         p.difficulty = 9;
     },
     "unsupported save version 2"},
    {"difficulty 4", [](Pilot& p) { p.difficulty = 4; }, "invalid pilot difficulty/inventory"},
    {"15 entries and 5 reserves",
     [](Pilot& p) {
         // 15 entries with five reserves pass, and 16 with five reserves fail.
         fill_inventory(p, 15);
         p.super_shield_reserves = {1, 2, 3, 4, 5};
     },
     "ok"},
    {"16 entries and 5 reserves",
     [](Pilot& p) {
         fill_inventory(p, 16);
         p.super_shield_reserves = {1, 2, 3, 4, 5};
     },
     "invalid pilot difficulty/inventory"},
    {"recharge 96", [](Pilot& p) { p.shield_recharge_ticks = 96; }, "ok"},
    {"recharge 97", [](Pilot& p) { p.shield_recharge_ticks = 97; }, "invalid pilot difficulty/inventory"},
    {"count 1000000", [](Pilot& p) { p.inventory[id("base:energy")] = 1000000; }, "ok"},
    {"count 1000001", [](Pilot& p) { p.inventory[id("base:energy")] = 1000001; },
     "saved inventory quantity exceeds API limit"},
    {"reserve 1000001",
     [](Pilot& p) {
         // The module stays present at charge 0 so that only the reserve's size is at fault.
         p.inventory[id("base:super_shield")] = 0;
         p.super_shield_reserves = {1000001};
     },
     "saved inventory quantity exceeds API limit"},
    {"reserves without a module", [](Pilot& p) { p.super_shield_reserves = {100}; },
     "reserve shields require an equipped module"},
    {"reserves beside a module of charge 0",
     [](Pilot& p) {
         // A super_shield entry of count 0 still counts as an equipped module for reserves.
         p.inventory[id("base:super_shield")] = 0;
         p.super_shield_reserves = {100};
     },
     "ok"},
    {"mission without a colon", [](Pilot& p) { p.mission = id("sector"); },
     "invalid saved mission ID: content IDs require namespace:name"},
    {"item id with upper case", [](Pilot& p) { p.inventory[id("base:Gun")] = 1; },
     "invalid saved item ID: invalid content ID base:Gun"},
    {"selected special with count 0",
     [](Pilot& p) {
         p.inventory[id("base:turret")] = 0;
         // A count of 0 does not count as owned, for the same reason as an item that is missing
         // entirely.
         p.selected = id("base:turret");
     },
     "equipped item base:turret is not owned"},
    {"selected special not carried", [](Pilot& p) { p.selected = id("base:turret"); },
     "equipped item base:turret is not owned"},
    {"completed mission ending in a colon", [](Pilot& p) { p.completed = {id("base:sector_1_wave_1"), id("base:")}; },
     "invalid completed mission ID: invalid content ID base:"},
    {"pin repeated, the second malformed", [](Pilot& p) { p.mods = {pin("a"), pin("a", "")}; },
     "duplicate saved mod a"},
    {"pin id with an upper-case letter", [](Pilot& p) { p.mods = {pin("Mod")}; }, "invalid saved mod pin Mod"},
    {"pin id with a dot", [](Pilot& p) { p.mods = {pin("a.b")}; }, "invalid saved mod pin a.b"},
    {"pin id with a colon", [](Pilot& p) { p.mods = {pin("a:b")}; }, "invalid saved mod pin a:b"},
    {"pin id of 129 bytes", [](Pilot& p) { p.mods = {pin(std::string(129, 'a'))}; },
     "invalid saved mod pin " + std::string(129, 'a')},
    {"pin with an empty version", [](Pilot& p) { p.mods = {pin("a", "")}; }, "invalid saved mod pin a"},
    {"pin hash of 257 bytes", [](Pilot& p) { p.mods = {pin("a", "1", std::string(257, 'f'))}; },
     "invalid saved mod pin a"},
    {"pin hash of one character, id of 128 bytes",
     [](Pilot& p) { p.mods = {pin(std::string(128, '-'), std::string(128, 'v'), "x")}; }, "ok"},
    {"campaign sector 3",
     [](Pilot& p) { p.legacy_progress = persistence::LegacyProgress{.sector = 3}; },
     "invalid saved campaign progression"},
    {"campaign wave 9",
     [](Pilot& p) { p.legacy_progress = persistence::LegacyProgress{.waves = {0, 0, 9}}; },
     "invalid saved campaign progression"},
    {"fourth campaign difficulty 4",
     [](Pilot& p) { p.legacy_progress = persistence::LegacyProgress{.difficulties = {3, 3, 3, 4}}; },
     "invalid saved campaign progression"},
    {"any portrait and flags",
     [](Pilot& p) {
         // −2147483647 − 1 spells INT32_MIN without overflowing a literal. The upper edges 2, 8
         // and 3 pass, and the portrait and both flags take any value.
         p.legacy_progress = persistence::LegacyProgress{-2147483647 - 1, 2, {8, 8, 8}, {3, 3, 3, 3}, true, true};
     },
     "ok"},
    // {"k":"..."} is 8 bytes around the text.
    {"script state of exactly 4 MiB", [](Pilot& p) { p.script_state["k"] = std::string(4194304 - 8, 'x'); }, "ok"},
    {"script state one byte over", [](Pilot& p) { p.script_state["k"] = std::string(4194304 - 7, 'x'); },
     "saved script state exceeds limit"},
    // {"...":{"seed":0}} is 15 bytes around the key.
    {"script generators of exactly 4 MiB", [](Pilot& p) { p.script_rng[std::string(4194304 - 15, 'k')] = {}; }, "ok"},
    {"script generators one byte over", [](Pilot& p) { p.script_rng[std::string(4194304 - 14, 'k')] = {}; },
     "saved script RNG exceeds limit"},
};

TEST(PilotValidateTolerant, ChecksInOrder) {
    // Every case starts from a fresh default pilot. "ok" is compared with what failure_of gives
    // when validate_tolerant throws nothing.
    for (const TolerantCase& test : tolerant_cases) {
        Pilot pilot = Pilot::make_default();
        test.change(pilot);
        EXPECT_EQ(failure_of([&] { pilot.validate_tolerant(); }), test.error) << test.name;
    }
}

TEST(PilotValidateTolerant, WrappedIdErrorsKeepTheirCause) {
    Pilot pilot = Pilot::make_default();
    pilot.mission = id("nocolon");
    try {
        pilot.validate_tolerant();
        FAIL();
    } catch (const core::Error& error) {
        // chain() keeps the wrapping message and its cause as separate entries. The flat message
        // joins them, as the "mission without a colon" case shows.
        EXPECT_EQ(error.chain(),
                  (std::vector<std::string>{"invalid saved mission ID", "content IDs require namespace:name"}));
    }
}

// ---- Compatibility ----------------------------------------------------------------

struct ReportCase {
    const char* name;
    std::function<void(Pilot&, content::Registry&)> change;
    ModPins active;
    std::vector<SaveMismatch> expected;
};

// Builds a load-order mismatch from the saved and the active mod names.
SaveMismatch::LoadOrder order(std::vector<std::string> saved, std::vector<std::string> active) {
    return {std::move(saved), std::move(active)};
}

// Mods that are active but not saved are ignored. Missing saved mods are reported first. Load
// order is then compared only over mods present on both sides, so saved a, b, c against c, a
// compares a, c with c, a. Version and hash changes are reported per mod in saved order.
const std::vector<ReportCase> report_cases = {
    {"matching", [](Pilot& p, content::Registry&) { p.mods = {pin("a"), pin("b")}; }, {pin("a"), pin("b")}, {}},
    {"mods only active", [](Pilot&, content::Registry&) {}, {pin("a")}, {}},
    {"saved a, b against b, a",
     [](Pilot& p, content::Registry&) { p.mods = {pin("a"), pin("b")}; },
     {pin("b"), pin("a")},
     {{order({"a", "b"}, {"b", "a"})}}},
    {"saved a, b, c against c, a",
     [](Pilot& p, content::Registry&) { p.mods = {pin("a"), pin("b"), pin("c")}; },
     {pin("c"), pin("a")},
     {{SaveMismatch::MissingMod{pin("b")}}, {order({"a", "c"}, {"c", "a"})}}},
    {"changed hash, version, both",
     [](Pilot& p, content::Registry&) { p.mods = {pin("a"), pin("b"), pin("c")}; },
     {pin("a", "1.0.0", "b"), pin("b", "2.0.0"), pin("c", "2.0.0", "c")},
     {{SaveMismatch::ModChanged{pin("a"), pin("a", "1.0.0", "b")}},
      {SaveMismatch::ModChanged{pin("b"), pin("b", "2.0.0")}},
      {SaveMismatch::ModChanged{pin("c"), pin("c", "2.0.0", "c")}}}},
    {"unknown mission before unknown item",
     [](Pilot& p, content::Registry&) {
         // The item is added before the mission, yet the mission mismatch comes first, so the
         // report order does not follow insertion.
         p.inventory[id("gone:item")] = 1;
         p.mission = id("gone:mission");
     },
     {},
     {{SaveMismatch::MissionUnavailable{id("gone:mission")}}, {SaveMismatch::ItemUnavailable{id("gone:item")}}}},
    {"quantities over capacity in id order",
     [](Pilot& p, content::Registry&) {
         p.inventory[id("base:mega_bomb")] = 6;
         // Both items go over capacity and are reported in id order, energy before mega_bomb.
         p.inventory[id("base:energy")] = 101;
     },
     {},
     {{SaveMismatch::QuantityOverCapacity{id("base:energy"), 101, 100}},
      {SaveMismatch::QuantityOverCapacity{id("base:mega_bomb"), 6, 5}}}},
    {"the first reserve over capacity",
     [](Pilot& p, content::Registry&) {
         p.inventory[id("base:super_shield")] = 100;
         // 200 and 300 both exceed 100, but only the first reserve over capacity is reported.
         p.super_shield_reserves = {50, 200, 300};
     },
     {},
     {{SaveMismatch::ReserveOverCapacity{200, 100}}}},
    {"reserves unchecked without the module's definition",
     [](Pilot& p, content::Registry& r) {
         // Without the module's definition there is no capacity to check against, so even 500
         // gives no mismatch.
         r.items.erase(id("base:super_shield"));
         p.super_shield_reserves = {500};
     },
     {},
     {}},
    {"selected item that is no special",
     [](Pilot& p, content::Registry&) { p.selected = id("base:forward_guns"); },
     {},
     {{SaveMismatch::SelectedUnavailable{id("base:forward_guns")}}}},
    {"selected item undefined",
     [](Pilot& p, content::Registry&) {
         p.inventory[id("gone:gun")] = 1;
         // An undefined selected item is reported twice: once as an item and once as the
         // selection.
         p.selected = id("gone:gun");
     },
     {},
     {{SaveMismatch::ItemUnavailable{id("gone:gun")}}, {SaveMismatch::SelectedUnavailable{id("gone:gun")}}}},
    {"completed missions in list order",
     [](Pilot& p, content::Registry&) {
         // Unknown completed missions are reported in list order, not sorted.
         p.completed = {id("z:gone"), id("base:sector_1_wave_1"), id("a:gone")};
     },
     {},
     {{SaveMismatch::CompletedUnavailable{id("z:gone")}}, {SaveMismatch::CompletedUnavailable{id("a:gone")}}}},
};

TEST(PilotCompatibility, ReportsDifferencesInOrder) {
    for (const ReportCase& test : report_cases) {
        Pilot pilot = Pilot::make_default();
        // A fresh registry for each case, since a case may erase definitions from it.
        content::Registry registry = pilot_test::game_registry();
        test.change(pilot, registry);
        EXPECT_EQ(pilot.compatibility_report(registry, test.active).mismatches, test.expected) << test.name;
    }
}

// Each kind of mismatch has one message form. ModChanged labels the change by what differs: only
// the hash gives "content", only the version gives "version", and both give "version and content".
TEST(PilotCompatibility, MessagesOfEveryKind) {
    const persistence::SaveCompatibility report{{
        {SaveMismatch::MissingMod{pin("ships", "1.2.0")}},
        {SaveMismatch::ModChanged{pin("a", "1", "x"), pin("a", "1", "y")}},
        {SaveMismatch::ModChanged{pin("a", "1", "x"), pin("a", "2", "x")}},
        {SaveMismatch::ModChanged{pin("a", "1", "x"), pin("a", "2", "y")}},
        {order({"a", "b"}, {"b", "a"})},
        {SaveMismatch::ItemUnavailable{id("m:gun")}},
        {SaveMismatch::QuantityOverCapacity{id("base:energy"), 150, 100}},
        {SaveMismatch::ReserveOverCapacity{200, 100}},
        {SaveMismatch::SelectedUnavailable{id("m:ray")}},
        {SaveMismatch::MissionUnavailable{id("m:one")}},
        {SaveMismatch::CompletedUnavailable{id("m:two")}},
    }};
    EXPECT_EQ(report.messages(),
              (std::vector<std::string>{
                  "Save requires mod ships 1.2.0; enable the matching mods in the Mods screen, or keep its saved "
                  "content unavailable for now",
                  "Mod a: saved 1, active 1 (content changed)",
                  "Mod a: saved 1, active 2 (version changed)",
                  "Mod a: saved 1, active 2 (version and content changed)",
                  "Required mod load order changed: saved a, b; active b, a",
                  "saved item m:gun is unavailable; it will remain in the pilot",
                  "Item base:energy: saved quantity 150 exceeds current capacity 100; saved quantity will be retained",
                  "Saved reserve shield charge 200 exceeds current capacity 100; saved charge will be retained",
                  "Equipped item m:ray is unavailable as a selectable item",
                  "Save mission m:one is unavailable; choose an available mission in the hangar",
                  "Completed mission m:two is unavailable; its progression will be retained",
              }));
}

TEST(PilotValidate, JoinsEveryDifferenceAfterTheTolerantChecks) {
    const content::Registry registry = pilot_test::game_registry();
    Pilot pilot = Pilot::make_default();
    pilot.mods = {pin("a")};
    pilot.mission = id("a:one");
    // validate joins every report message with "; ".
    EXPECT_EQ(failure_of([&] { pilot.validate(registry, {}); }),
              "Save requires mod a 1.0.0; enable the matching mods in the Mods screen, or keep its saved content "
              "unavailable for now; Save mission a:one is unavailable; choose an available mission in the hangar");
    // The pilot's own pins leave only content to differ.
    EXPECT_EQ(failure_of([&] { pilot.validate(registry, pilot.mods); }),
              "Save mission a:one is unavailable; choose an available mission in the hangar");
    pilot.version = 0;
    // A version failure in the tolerant checks throws before any report is built.
    EXPECT_EQ(failure_of([&] { pilot.validate(registry, {}); }), "unsupported save version 0");
}

TEST(PilotLoad, StrictLoadRefusesWhatInspectionReports) {
    const synthetic::TempDir dir;
    const content::Registry registry = pilot_test::game_registry();
    Pilot saved = Pilot::make_default();
    saved.mods = {pin("gone")};
    const auto path = dir.path() / "pilot-0000.json";
    synthetic::write_file(path, synthetic::to_bytes(saved.to_json()));

    persistence::PilotLoad load = Pilot::inspect_load(path, registry, {pin("other")});
    // inspect_load does not throw on mismatches. It returns them for the caller to show.
    EXPECT_EQ(load.compatibility.mismatches, (std::vector<SaveMismatch>{{SaveMismatch::MissingMod{pin("gone")}}}));
    // Confirming still gives the saved pilot unchanged, mismatches and all.
    EXPECT_EQ(std::move(load).confirm_load(), saved);
    // load refuses the same file with the joined report text.
    EXPECT_EQ(failure_of([&] { Pilot::load(path, registry, {pin("other")}); }),
              "Save requires mod gone 1.0.0; enable the matching mods in the Mods screen, or keep its saved content "
              "unavailable for now");
    // With the saved pin active there is no mismatch, and load succeeds.
    EXPECT_EQ(Pilot::load(path, registry, {pin("gone")}), saved);

    // The tolerant checks run on load; the report is never reached.
    saved.shield_recharge_ticks = 97;
    synthetic::write_file(path, synthetic::to_bytes(saved.to_json()));
    // 97 recharge ticks fail the tolerant checks, so even inspect_load throws.
    EXPECT_EQ(failure_of([&] { Pilot::inspect_load(path, registry, {}); }), "invalid pilot difficulty/inventory");
}

// ---- Runtime snapshot ---------------------------------------------------------------

TEST(PilotMergeRuntimeSnapshot, ActivePinsFirstThenInactiveSavedOnes) {
    Pilot pilot = Pilot::make_default();
    pilot.mods = {pin("x"), pin("a", "1"), pin("y")};
    // Active pins come first in their own order, and "a" takes the active version 2. Saved pins
    // that are not active follow in saved order.
    pilot.merge_runtime_snapshot({pin("a", "2"), pin("b")}, {}, {});
    EXPECT_EQ(pilot.mods, (ModPins{pin("a", "2"), pin("b"), pin("x"), pin("y")}));
}

TEST(PilotMergeRuntimeSnapshot, RuntimeEntriesReplaceSavedOnesAndTheRestStay) {
    Pilot pilot = Pilot::make_default();
    pilot.script_state = {{"k1", 1}, {"k2", 2}};
    pilot.script_rng = {{"k1", {1}}, {"k2", {2}}};
    // Keys present at runtime replace the saved values. Saved-only keys stay, and new runtime keys
    // are added.
    pilot.merge_runtime_snapshot({}, {{"k2", 3}, {"k3", 4}}, {{"k2", {3}}, {"k3", {4}}});
    EXPECT_EQ(pilot.script_state, (persistence::ScriptStates{{"k1", 1}, {"k2", 3}, {"k3", 4}}));
    EXPECT_EQ(pilot.script_rng, (persistence::ScriptGenerators{{"k1", {1}}, {"k2", {3}}, {"k3", {4}}}));
}

}  // namespace
