#include "core/case_map.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/case_table.hpp"

namespace {

// Lookups search the tables by halves, so each must be sorted with no
// character twice, and the ranges must not touch.
TEST(CaseTable, SortedWithoutRepeats) {
    namespace t = core::case_table;
    const auto by_from = [](const auto& a, const auto& b) { return a.from < b.from; };
    const auto by_range = [](const auto& a, const auto& b) { return a.last + 1 < b.first; };
    const auto strictly = [](auto table, auto less) {
        return std::adjacent_find(table.begin(), table.end(), [&](const auto& a, const auto& b) {
                   return !less(a, b);
               }) == table.end();
    };
    EXPECT_TRUE(strictly(t::simple_upper(), by_from));
    EXPECT_TRUE(strictly(t::simple_lower(), by_from));
    EXPECT_TRUE(strictly(t::special_upper(), by_from));
    EXPECT_TRUE(strictly(t::special_lower(), by_from));
    EXPECT_TRUE(strictly(t::cased(), by_range));
    EXPECT_TRUE(strictly(t::case_ignorable(), by_range));
}

TEST(CaseMap, FullMappingsAndFinalSigma) {
    struct Case {
        std::string text;
        std::string upper;
        std::string lower;
    };
    const Case cases[] = {
        {"straße", "STRASSE", "straße"},
        {"Жук", "ЖУК", "жук"},
        {"ΌΣΟΣ", "ΌΣΟΣ", "όσος"},
        {"Α\u0301Σ", "Α\u0301Σ", "α\u0301ς"},      // a combining accent before the sigma is skipped
        {"ΑΣ\u0301", "ΑΣ\u0301", "ας\u0301"},      // and after it
        {"ΑΣ\u0301Β", "ΑΣ\u0301Β", "ασ\u0301β"},   // a letter after the mark keeps the sigma medial
        {"\xFFΣ", "\uFFFDΣ", "\uFFFDσ"},            // an invalid byte is no letter
        {"Α\xFFΣ", "Α\uFFFDΣ", "α\uFFFDσ"},
        {"ΑΣ\xE2\x82", "ΑΣ\uFFFD", "ας\uFFFD"},
        {"İx", "İX", "i\u0307x"},
        {"\uFB03 \u03B0", "FFI \u03A5\u0308\u0301", "\uFB03 \u03B0"},
        {"ǅ", "Ǆ", "ǆ"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::to_upper(c.text), c.upper) << c.text;
        EXPECT_EQ(core::to_lower(c.text), c.lower) << c.text;
    }
    EXPECT_EQ(core::upper_mapping(U'ß').count, 2);
    EXPECT_EQ(core::upper_mapping(0x1F52).count, 3);
    EXPECT_TRUE(core::is_cased(U'ǅ'));
    EXPECT_TRUE(core::is_case_ignorable(U'\''));
    EXPECT_FALSE(core::is_cased(U'7'));
}

}  // namespace
