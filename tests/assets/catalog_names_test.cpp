/*
 * Checks the asset name tables. Every role's name must be non-empty, free of path separators and
 * blanks, and distinct from every other name regardless of case. The numbered lookups must map
 * one-based numbers onto the zero-based tables and throw core::Error outside their range.
 */
#include "assets/catalog_names.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/text.hpp"

namespace {

namespace names = assets::names;

// Flattens every single name and every name list into one vector, so a newly added single name is
// only checked once it is listed here too.
std::vector<std::string_view> every_name() {
    std::vector<std::string_view> all{names::palette,
                                      names::main_menu_score,
                                      names::intro_score,
                                      names::death_score,
                                      names::publisher_logo_score,
                                      names::instrument_bank,
                                      names::system_font,
                                      names::second_font,
                                      names::ship_pictures,
                                      names::alternate_ship_pictures,
                                      names::alternate_ship_flash_pictures,
                                      names::pickup_countdown_picture,
                                      names::clip_chase,
                                      names::clip_side_view,
                                      names::clip_pilot,
                                      names::clip_side_view_firing,
                                      names::clip_explosion,
                                      names::clip_publisher_logo,
                                      names::publisher_logo_palette,
                                      names::clip_developer_logo,
                                      names::developer_logo_palette,
                                      names::clip_landing,
                                      names::clip_death_falling,
                                      names::clip_death_after,
                                      names::clip_base};
    auto add = [&](const auto& list) { all.insert(all.end(), list.begin(), list.end()); };
    add(names::enemy_libraries);
    // level_files holds one list per sector, so each sector's list is appended on its own.
    for (const auto& sector : names::level_files) add(sector);
    add(names::tile_markers);
    add(names::tile_records);
    add(names::flight_scores);
    add(names::pilot_pictures);
    add(names::clip_endings);
    add(names::sounds);
    return all;
}

// The catalog finds a name by its upper-cased form and keeps only the first
// entry of a name, so two roles must never share a name in any case.
TEST(CatalogNames, EveryRoleHasItsOwnPlainFileName) {
    // Names are compared upper-cased, so "a.pic" and "A.PIC" count as a clash.
    std::set<std::string> seen;
    for (std::string_view name : every_name()) {
        EXPECT_TRUE(seen.insert(core::ascii_upper(name)).second) << name;
        // A slash or backslash would turn the name into a path, though the catalog matches only
        // file names, and a space or tab would split an INDEX field.
        EXPECT_EQ(name.find_first_of("/\\ \t"), std::string_view::npos) << name;
        EXPECT_FALSE(name.empty());
    }
}

TEST(CatalogNames, NumberedLookupsAreCheckedAndOneBased) {
    // Sector 2, file 5 is level_files[1][4]: both numbers are one-based.
    EXPECT_EQ(names::level_file(2, 5), names::level_files[1][4]);
    EXPECT_EQ(names::enemy_library(4), names::enemy_libraries[3]);
    EXPECT_EQ(names::tile_marker(1), names::tile_markers[0]);
    EXPECT_EQ(names::tile_record_file(4), names::tile_records[3]);
    EXPECT_EQ(names::flight_score(8), names::flight_scores[7]);
    // Zero and the number just past the last accepted one (4 for enemy_library, 8 for
    // flight_score) throw rather than index past a table.
    EXPECT_THROW(names::level_file(0, 1), core::Error);
    EXPECT_THROW(names::level_file(1, 10), core::Error);
    EXPECT_THROW(names::enemy_library(5), core::Error);
    EXPECT_THROW(names::tile_marker(0), core::Error);
    EXPECT_THROW(names::flight_score(9), core::Error);
}

}  // namespace
