/*
 * Tests the import of the original game's scrambled binary save into a Pilot. persistence::decrypt
 * undoes the running-key scramble. Pilot::import_legacy_bytes checks the length, reads the header
 * and the counted item records, and maps each object number to a registry item.
 * Pilot::import_legacy does the same from a file. Test saves are built with synthetic::LegacySave:
 * a test sets the fields it cares about, and bytes() gives the scrambled image. Refusals are
 * compared by their exact message.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/error.hpp"
#include "persistence/legacy_save.hpp"
#include "persistence/pilot.hpp"
#include "pilot_fixture.hpp"
#include "support/failure.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/legacy_save.hpp"

namespace {

using persistence::LegacyProgress;
using persistence::Pilot;
using pilot_test::id;
using synthetic::Bytes;
using synthetic::LegacyItemRecord;
using synthetic::LegacySave;

// These are the object numbers that records use for base:turret, base:energy and
// base:super_shield, as the expected inventories below confirm.
constexpr std::int32_t turret = 5;
constexpr std::int32_t energy = 16;
constexpr std::int32_t super_shield = 15;

// Returns the text failure_of reports for importing `bytes`, for comparison against an expected
// message.
std::string import_error(const Bytes& bytes, const content::Registry& registry) {
    return failure_of([&] { Pilot::import_legacy_bytes(bytes, registry); });
}

TEST(LegacyDescramble, RunningKeyStartsAtTheSecondLetterAndChainsScrambledBytes) {
    // (0 - 'E' - initial), (0 - 'L' - 0), (0xFF - 'D' - 0)
    const std::vector<std::uint8_t> scrambled{0x00, 0x00, 0xFF};
    // 0 minus 'E' minus initial_previous, wrapped to a byte by starting from 0x100.
    const auto first = static_cast<std::uint8_t>(0x100 - 0x45 - persistence::legacy_save::initial_previous);
    // Second byte: 0 − 0x4C wraps to 0xB4. Third: 0xFF − 0x44 − 0 = 0xBB. The 0 there is the
    // previous scrambled byte, not the previous plain one.
    EXPECT_EQ(persistence::decrypt(scrambled), (std::vector<std::uint8_t>{first, 0xB4, 0xBB}));
    Bytes plain(300);
    // 300 bytes of i·7 mod 256 cover every byte value, so the round trip checks that
    // scramble_legacy and decrypt are exact inverses.
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 7);
    EXPECT_EQ(persistence::decrypt(synthetic::scramble_legacy(plain)), plain);
}

TEST(LegacyImport, BuildsThePilotFromHeaderAndRecords) {
    const content::Registry registry = pilot_test::game_registry();
    LegacySave save;
    save.name = synthetic::to_bytes("Ada");
    save.callsign = synthetic::to_bytes("ADA-1");
    save.portrait = -7;
    // −1 credits are read as the unsigned 32-bit value 4294967295.
    save.credits = -1;
    save.selected = turret;
    save.sector = 1;
    save.waves = {8, 3, 0};
    save.difficulties = {1, 2, 3, 0};
    save.training = 1;
    // Among the shields, the 40 record is flagged, so it becomes the module and 100 and 70 become
    // reserves in record order. The two energy records overwrite each other, leaving 80. Object 11
    // with count 0 still gives a mega_bomb entry.
    save.records = {{100, super_shield, 0},
                    {1, turret, 7},  // the flag is read for modules only
                    {40, super_shield, 1},
                    {60, energy, 0},
                    {70, super_shield, 0},
                    {0, 11, 0},
                    {80, energy, 0}};

    Pilot expected = Pilot::make_default();
    expected.name = "Ada";
    expected.callsign = "ADA-1";
    expected.credits = 4294967295;
    // The difficulty comes from difficulties[sector]: sector 1 selects 2.
    expected.difficulty = 2;
    expected.inventory = {{id("base:turret"), 1}, {id("base:energy"), 80}, {id("base:mega_bomb"), 0},
                          {id("base:super_shield"), 40}};
    expected.super_shield_reserves = {100, 70};
    expected.selected = id("base:turret");
    // Waves {8, 3, 0} mark sector 1 waves 1–8 and sector 2 waves 1–3 as done. The current mission
    // is then the next wave, sector_2_wave_4.
    for (std::size_t wave = 1; wave <= 8; ++wave) expected.completed.emplace_back(pilot_test::game_mission(1, wave));
    for (std::size_t wave = 1; wave <= 3; ++wave) expected.completed.emplace_back(pilot_test::game_mission(2, wave));
    expected.mission = id("base:sector_2_wave_4");
    // The raw header values are kept as they are. The portrait is −7, and training=1 becomes true.
    expected.legacy_progress = LegacyProgress{-7, 1, {8, 3, 0}, {1, 2, 3, 0}, true, false};

    EXPECT_EQ(Pilot::import_legacy_bytes(save.bytes(), registry), expected);
}

TEST(LegacyImport, HeaderAloneGivesAnEmptyInventory) {
    const content::Registry registry = pilot_test::game_registry();
    LegacySave save;
    save.difficulties = {0, 1, 2, 3};
    save.training_completed = 1;
    const Bytes bytes = save.bytes();
    // 88 bytes is the header alone, with no item records.
    ASSERT_EQ(bytes.size(), 88u);
    const Pilot pilot = Pilot::import_legacy_bytes(bytes, registry);
    EXPECT_TRUE(pilot.inventory.empty());
    // The sector is left at 0, so difficulties[0] = 0 is used.
    EXPECT_EQ(pilot.difficulty, 0u);
    EXPECT_EQ(pilot.mission, id("base:sector_1_wave_1"));
    EXPECT_TRUE(pilot.completed.empty());
    EXPECT_FALSE(pilot.selected.has_value());  // -1 matches no record
    // Values this test does not set, such as the portrait and sector, come from LegacySave's
    // defaults.
    EXPECT_EQ(pilot.legacy_progress, (LegacyProgress{2, 0, {0, 0, 0}, {0, 1, 2, 3}, false, true}));
}

TEST(LegacyImport, ReadsOnlyTheCountedRecords) {
    const content::Registry registry = pilot_test::game_registry();
    LegacySave save;
    save.records = {{1, turret, 0}, {1, 999, 0}, {-5, energy, 0}};
    // With item_count 1 only the first record is read. The unknown object 999 and the negative
    // count after it are never checked.
    save.item_count = 1;
    EXPECT_EQ(Pilot::import_legacy_bytes(save.bytes(), registry).inventory,
              (std::map<content::ContentId, std::uint32_t>{{id("base:turret"), 1}}));
}

TEST(LegacyImport, TextFieldsEndAtZeroAndDecodeLossily) {
    const content::Registry registry = pilot_test::game_registry();
    LegacySave save;
    save.name = synthetic::to_bytes("ABCDEFGHIJKLMNOPQRST");  // all twenty bytes, no zero
    // A stray continuation byte, a lead byte cut short by a letter, a
    // three-byte sequence missing its last byte: one U+FFFD each.
    save.callsign = Bytes{'x', 0x80, 0xC3, 'y', 0xE2, 0x82, 0, 'z'};
    const Pilot pilot = Pilot::import_legacy_bytes(save.bytes(), registry);
    EXPECT_EQ(pilot.name, "ABCDEFGHIJKLMNOPQRST");
    // The callsign stops at the zero byte, so 'z' is dropped.
    EXPECT_EQ(pilot.callsign, "x\xEF\xBF\xBD\xEF\xBF\xBDy\xEF\xBF\xBD");
}

TEST(LegacyImport, ChoosesTheEquippedSuperShieldModule) {
    const content::Registry registry = pilot_test::game_registry();
    // Builds three shield records with the given equipment flags. It returns the module's charge
    // and the reserves that are left.
    const auto modules = [&](std::array<std::uint32_t, 3> flags) {
        LegacySave save;
        save.records = {{100, super_shield, flags[0]}, {40, super_shield, flags[1]}, {70, super_shield, flags[2]}};
        const Pilot pilot = Pilot::import_legacy_bytes(save.bytes(), registry);
        return std::pair{pilot.inventory.at(id("base:super_shield")), pilot.super_shield_reserves};
    };
    // The flagged middle record becomes the module, and the other two stay in record order.
    EXPECT_EQ(modules({0, 1, 0}), (std::pair{40u, std::vector<std::uint32_t>{100, 70}}));
    // With no flag set, the first record becomes the module.
    EXPECT_EQ(modules({0, 0, 0}), (std::pair{100u, std::vector<std::uint32_t>{40, 70}}));
}

TEST(LegacyImport, ObjectNumbersGoToTheGamesItemsFirst) {
    content::Registry registry = pilot_test::game_registry();
    // The rival is a copy of base:turret under another namespace, so it carries the same legacy
    // number.
    content::ItemDef rival = registry.items.at(id("base:turret"));
    rival.id = id("aaa:turret");
    pilot_test::add_item(registry, rival, "aaa");
    content::ItemDef unsigned_max = rival;
    unsigned_max.id = id("aaa:max");
    // This number is the unsigned reading of −1's bit pattern.
    unsigned_max.legacy = 4294967295u;
    pilot_test::add_item(registry, unsigned_max, "aaa");

    LegacySave save;
    save.records = {{1, turret, 0}};
    // The clashing number still resolves to the game's own base:turret.
    EXPECT_EQ(Pilot::import_legacy_bytes(save.bytes(), registry).inventory.count(id("base:turret")), 1u);
    save.records = {{1, -1, 0}};
    // A record number of −1 does not match the item whose legacy number is 4294967295, so record
    // numbers are not reread as unsigned.
    EXPECT_EQ(import_error(save.bytes(), registry), "unknown legacy item");
}

struct Refusal {
    const char* name;
    std::function<void(LegacySave&)> change;
    std::string error;
};

// Each entry changes one field of a default LegacySave and names the one message it must produce.
// The record count is checked against the records present. Waves are checked separately for the
// current sector and for the others. An energy count over capacity refuses the import outright,
// using the same text as the compatibility report.
const std::vector<Refusal> refusals = {
    {"item count above the records", [](LegacySave& s) { s.item_count = 1; }, "truncated legacy inventory"},
    {"negative item count", [](LegacySave& s) { s.item_count = -1; }, "truncated legacy inventory"},
    {"sector 3", [](LegacySave& s) { s.sector = 3; }, "invalid legacy sector"},
    {"current sector's wave 9",
     [](LegacySave& s) {
         // Only waves[2], the current sector's entry, is out of range here, so the current-sector
         // message wins. A 9 in another sector alone gives the campaign message instead.
         s.sector = 2;
         s.waves = {9, 0, 9};
     },
     "invalid legacy wave"},
    {"current sector's difficulty 4",
     [](LegacySave& s) {
         // The current sector's difficulty is 4, so this is reported before the other sector's 4.
         s.sector = 1;
         s.difficulties = {4, 4, 0, 0};
     },
     "invalid legacy difficulty"},
    {"another sector's wave 9", [](LegacySave& s) { s.waves = {0, 9, 0}; }, "invalid legacy campaign progress"},
    {"the fourth difficulty 4", [](LegacySave& s) { s.difficulties = {0, 0, 0, 4}; },
     "invalid legacy campaign difficulty"},
    {"training flag 2", [](LegacySave& s) { s.training = 2; }, "invalid legacy training flags"},
    {"training completed flag 2", [](LegacySave& s) { s.training_completed = 2; }, "invalid legacy training flags"},
    {"negative count", [](LegacySave& s) { s.records = {{1, turret, 0}, {-1, 999, 0}}; },
     "negative legacy item count"},
    {"unknown object", [](LegacySave& s) { s.records = {{1, 24, 0}}; }, "unknown legacy item"},
    {"module flag 2", [](LegacySave& s) { s.records = {{100, super_shield, 2}}; },
     "invalid legacy shield equipment flag"},
    {"two equipped modules",
     [](LegacySave& s) { s.records = {{100, super_shield, 1}, {50, super_shield, 0}, {40, super_shield, 1}}; },
     "multiple equipped legacy shield modules"},
    {"energy over capacity", [](LegacySave& s) { s.records = {{150, energy, 0}}; },
     "Item base:energy: saved quantity 150 exceeds current capacity 100; saved quantity will be retained"},
    {"selected item that is no special",
     [](LegacySave& s) {
         s.records = {{50, energy, 0}};
         s.selected = energy;
     },
     "Equipped item base:energy is unavailable as a selectable item"},
};

TEST(LegacyImport, RefusesEachFault) {
    const content::Registry registry = pilot_test::game_registry();
    // Each refusal starts from a fresh default save, so exactly one fault is present each time.
    for (const Refusal& refusal : refusals) {
        LegacySave save;
        refusal.change(save);
        EXPECT_EQ(import_error(save.bytes(), registry), refusal.error) << refusal.name;
    }
}

TEST(LegacyImport, RefusesLengthsThatHoldNoWholeRecords) {
    const content::Registry registry = pilot_test::game_registry();
    // The contents do not matter here, because only the length decides this message. 88 bytes is
    // accepted, as HeaderAloneGivesAnEmptyInventory shows.
    for (const std::size_t size : {0, 87, 89, 88 + 24 * 21}) {
        EXPECT_EQ(import_error(Bytes(size, 0), registry), "invalid legacy save length") << size;
    }
}

TEST(LegacyImport, ReadsSaveFilesAndRefusesLongerOnesUnread) {
    const content::Registry registry = pilot_test::game_registry();
    const synthetic::TempDir dir;
    const auto path = dir.path() / "CHAR0000.FIL";
    const auto file_error = [&] { return failure_of([&] { Pilot::import_legacy(path, registry); }); };
    // A missing file reports the path followed by the system message.
    EXPECT_EQ(file_error(), path.string() + ": No such file or directory");

    LegacySave save;
    // Twenty records are accepted. Repeated turret records collapse into a single inventory entry
    // of 1.
    save.records.assign(20, LegacyItemRecord{1, turret, 0});
    synthetic::write_file(path, save.bytes());
    EXPECT_EQ(Pilot::import_legacy(path, registry).inventory.at(id("base:turret")), 1u);

    std::filesystem::resize_file(path, 1024 * 1024 * 1024);  // sparse: never read
    // The message comes from the file's size alone, and the path is prefixed to the length
    // message.
    EXPECT_EQ(file_error(), path.string() + ": invalid legacy save length");
}

}  // namespace
