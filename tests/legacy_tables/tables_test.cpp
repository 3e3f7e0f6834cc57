/*
 * Checks the built-in legacy tables of sounds, objects and weapons: their row counts, that each
 * row's index matches its position, and that weapon rows mirror the first object rows by id and
 * name. It also checks that the accessor functions return the rows in order. Single rows that the
 * game's rules depend on are pinned field by field.
 */
#include "legacy_tables/legacy_tables.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace legacy_tables;

// The tables are compile-time data: these checks run in the compiler, which
// also shows that building them needs no file.
constexpr bool rows_are_numbered_by_position() {
    // index is the row's own record of its place, so a reordered or inserted row makes the
    // static_assert fail.
    for (std::size_t i = 0; i < object_rows.size(); ++i) {
        if (object_rows[i].index != i) return false;
    }
    // Each weapon row shares index, id and name with the object row at the same position, so the
    // first 15 object rows are the weapons in the same order.
    for (std::size_t i = 0; i < weapon_rows.size(); ++i) {
        if (weapon_rows[i].index != i || weapon_rows[i].id != object_rows[i].id ||
            weapon_rows[i].name != object_rows[i].name) {
            return false;
        }
    }
    return true;
}
static_assert(rows_are_numbered_by_position());
// The counts also bound the loop above: object_rows[i] is read for each weapon index only because
// 15 is below 24.
static_assert(sound_rows.size() == 36 && object_rows.size() == 24 && weapon_rows.size() == 15);

TEST(LegacyTables, ListsAreTheRowsInOrder) {
    const auto s = sounds();
    const auto o = objects();
    const auto w = weapons();
    // std::equal given both ranges also fails when the lengths differ.
    EXPECT_TRUE(std::equal(s.begin(), s.end(), sound_rows.begin(), sound_rows.end()));
    EXPECT_TRUE(std::equal(o.begin(), o.end(), object_rows.begin(), object_rows.end()));
    EXPECT_TRUE(std::equal(w.begin(), w.end(), weapon_rows.begin(), weapon_rows.end()));
}

TEST(LegacyTables, SoundRowsAreFoundByTheirOwnNames) {
    std::set<std::string_view> names;
    // insert's second member is false for a repeated name, so any duplicate is reported by name.
    for (const auto& row : sound_rows) EXPECT_TRUE(names.insert(row.name).second) << row.name;
    // The two clip jets replay the jet's data with their own pitch and volume.
    EXPECT_EQ(sound_rows[17], (LegacySound{assets::names::sound_jet, 149, 120, 120, 4, false}));
    EXPECT_EQ(sound_rows[24], (LegacySound{assets::names::sound_jet_pilot_clip, 149, 235, 45, 1, false}));
    EXPECT_EQ(sound_rows[25], (LegacySound{assets::names::sound_jet_explosion_clip, 149, 65, 120, 1, false}));
    EXPECT_EQ(sound_rows[16], (LegacySound{assets::names::sound_gun, 144, 125, 30, 10, true}));
    EXPECT_EQ(sound_rows[35], (LegacySound{assets::names::sound_pulse_cannon, 189, 100, 50, 2, true}));
}

TEST(LegacyTables, RowsThatRulesSingleOut) {
    EXPECT_EQ(weapon_rows[5],
              (LegacyWeapon{"base:turret", "Turret", 5, 0, 0, 5, 0, 6, 0, 0, 0, 1, {false, false, false, false, false, false}}));
    EXPECT_EQ(weapon_rows[13], (LegacyWeapon{"base:forward_laser", "Forward Laser", 13, 66101, 4, 10, 0, 7, 1, 0, 0, 2,
                                             {false, false, false, true, true, true}}));
    EXPECT_EQ(weapon_rows[11].flags, (std::array<bool, 6>{false, true, true, false, false, true}));
    EXPECT_EQ(object_rows[16], (LegacyObject{"base:energy", "Energy", 16, 66257, 4, 10000, 100, 25, false}));
    EXPECT_EQ(object_rows[11].max_count, 5u);
    // Rows 17 and 18 share one art value.
    EXPECT_EQ(object_rows[17].art, object_rows[18].art);
    // From row 18 through the last row, 23, max_count and per_purchase both equal price.
    for (std::size_t i = 18; i < object_rows.size(); ++i) {
        EXPECT_EQ(object_rows[i].max_count, object_rows[i].price) << i;
        EXPECT_EQ(object_rows[i].per_purchase, object_rows[i].price) << i;
    }
    EXPECT_EQ(object_rows[23], (LegacyObject{"base:itembuy6", "Itembuy6", 23, 66267, 4, 50, 50, 50, false}));
}

}  // namespace
