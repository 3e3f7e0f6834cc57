/*
 * Checks the semantic version code in three layers: parse_version splitting text into major,
 * minor, patch, pre-release and build metadata; compare_pre ranking pre-release strings; and
 * parse_requirement turning a comma-separated requirement into comparators that matches() tests
 * against a parsed version. Each parse failure is checked by its exact message, so a change in
 * wording or in which fault is reported first shows up here. Matching cases parse both sides
 * fresh, so they depend on both parsers being right.
 */
#include "core/semver.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.hpp"

namespace {

using core::semver::Comparator;
using core::semver::Op;
using core::semver::Version;
using core::semver::parse_requirement;
using core::semver::parse_version;

// A parse that wrongly succeeds returns "no error", which then fails the comparison with the
// expected message instead of passing silently.
template <typename Parse>
std::string error_of(Parse parse) {
    try {
        parse();
    } catch (const core::Error& error) {
        return error.what();
    }
    return "no error";
}

TEST(SemverVersion, ReadsEveryPart) {
    // Versions are built in field order major, minor, patch, pre-release, build; an empty string
    // means that part is absent.
    struct Case {
        std::string text;
        Version expected;
    };
    const std::vector<Case> cases{
        {"0.0.0", {0, 0, 0, "", ""}},
        {"1.0.0-beta.1+build.5", {1, 0, 0, "beta.1", "build.5"}},
        {"10.20.30-0a.x-y.0+001.-", {10, 20, 30, "0a.x-y.0", "001.-"}},
        {"1.2.3+meta", {1, 2, 3, "", "meta"}},
        {"18446744073709551615.0.1", {18446744073709551615u, 0, 1, "", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_version(c.text), c.expected) << c.text;
}

// Printable characters are quoted, the two-byte sequence is quoted whole, and the lone control and
// high bytes appear as hex byte values. Leading zeros are refused in numbers and numeric
// pre-release identifiers alike.
TEST(SemverVersion, RefusesWithTheFaultNamed) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "empty string, expected a semantic version"},
        {"1.0", "unexpected end of input while parsing patch version number"},
        {"1", "unexpected end of input while parsing minor version number"},
        {"v1.0.0", "unexpected character 'v' while parsing major version number"},
        {" 1.0.0", "unexpected character ' ' while parsing major version number"},
        {"1.0.0 ", "unexpected character ' ' after patch version number"},
        {"1.2.3.4", "unexpected character '.' after patch version number"},
        {"1-0.0", "unexpected character '-' after major version number"},
        {"1.0.0\xc3\xa9", "unexpected character '\xc3\xa9' after patch version number"},
        {"1.0.0\x01", "unexpected character byte 0x01 after patch version number"},
        {"1.0.0\xff", "unexpected character byte 0xff after patch version number"},
        {"01.0.0", "invalid leading zero in major version number"},
        {"1.00.0", "invalid leading zero in minor version number"},
        {"1.0.0-01", "invalid leading zero in pre-release identifier"},
        {"1.0.0-", "empty identifier segment in pre-release identifier"},
        {"1.0.0-a..b", "empty identifier segment in pre-release identifier"},
        {"1.0.0-a+", "empty identifier segment in build metadata"},
        {"1.0.0-a_b", "unexpected character '_' after pre-release identifier"},
        {"18446744073709551616.0.0", "major version number exceeds 18446744073709551615"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(error_of([&] { parse_version(text); }), message) << text;
    }
}

TEST(SemverPrecedence, PreReleasesRankBelowTheirRelease) {
    // The chain from the versioning rules, lowest first.
    const std::vector<std::string> ordered{"alpha", "alpha.1", "alpha.beta", "beta",   "beta.2",
                                           "beta.11", "rc.1",  "rc.1.0",    "rc.x-1", ""};
    // All 100 ordered pairs are compared: on the diagonal the result must be equal, above it less
    // and below it greater. The empty string comes last because a release with no pre-release
    // ranks above all of its pre-releases.
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        for (std::size_t j = 0; j < ordered.size(); ++j) {
            EXPECT_EQ(core::semver::compare_pre(ordered[i], ordered[j]), i <=> j)
                << '"' << ordered[i] << "\" vs \"" << ordered[j] << '"';
        }
    }
    // Numeric identifiers of any length compare by value.
    EXPECT_TRUE(core::semver::compare_pre("99999999999999999999999", "100000000000000000000000") < 0);
}

// A bare version becomes a caret comparator, and a lone wildcard gives an empty list. A wildcard
// part after a number is kept as a left-out part, so "1.x.X" and "1.*" read the same and ">=1.*"
// stays GreaterEq with only the major. Build metadata is dropped: the comparator has no field for
// it.
TEST(SemverRequirement, ReadsOperatorsWildcardsAndBlanks) {
    struct Case {
        std::string text;
        std::vector<Comparator> expected;
    };
    const std::vector<Case> cases{
        {"*", {}},
        {" x ", {}},
        {"X", {}},
        {"1", {{Op::Caret, 1, {}, {}, ""}}},
        {"^1.2", {{Op::Caret, 1, 2, {}, ""}}},
        {">=1.0, <2.0", {{Op::GreaterEq, 1, 0, {}, ""}, {Op::Less, 2, 0, {}, ""}}},
        {"~0.3.1", {{Op::Tilde, 0, 3, 1, ""}}},
        {"> 1.2.3-rc.1+build", {{Op::Greater, 1, 2, 3, "rc.1"}}},
        {"=1.0.0 ,<=2", {{Op::Exact, 1, 0, 0, ""}, {Op::LessEq, 2, {}, {}, ""}}},
        {"1.*", {{Op::Wildcard, 1, {}, {}, ""}}},
        {"1.x.X", {{Op::Wildcard, 1, {}, {}, ""}}},
        {"1.2.*", {{Op::Wildcard, 1, 2, {}, ""}}},
        {">=1.*", {{Op::GreaterEq, 1, {}, {}, ""}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_requirement(c.text).comparators, c.expected) << c.text;
}

TEST(SemverRequirement, RefusesWithTheFaultNamed) {
    // One "1" plus 31 appended ", 1" gives exactly 32 comparators, the largest count accepted; the
    // case below adds a 33rd.
    std::string thirty_two = "1";
    for (int i = 1; i < 32; ++i) thirty_two += ", 1";
    EXPECT_EQ(parse_requirement(thirty_two).comparators.size(), 32u);

    // A pre-release needs all three numbers, so "1.2-beta" is reported as a missing comma at the
    // '-'. Operators must be written as shown, so "=>" fails on its second character.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "unexpected end of input while parsing major version number"},
        {"*, 1", "the wildcard requirement (*) must be the only comparator"},
        {"1, x", "the wildcard requirement (x) must be the only comparator"},
        {"* 1", "unexpected character '1' after a wildcard"},
        {">=*", "unexpected character '*' while parsing major version number"},
        {"1.*.3", "only a wildcard may follow a wildcard in a version requirement"},
        {"1.0 2.0", "expected a comma after minor version number, found '2'"},
        {"1.2-beta", "expected a comma after minor version number, found '-'"},
        {"1.0,", "unexpected end of input while parsing major version number"},
        {"1.0.0-", "empty identifier segment in pre-release identifier"},
        {"=>1", "unexpected character '>' while parsing major version number"},
        {"\t1", "unexpected character byte 0x09 while parsing major version number"},
        {thirty_two + ", 1", "a version requirement may hold at most 32 comparators"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(error_of([&] { parse_requirement(text); }), message) << text;
    }
}

// A left-out part widens the range it names: ">1" excludes every 1.x.x while "<=1.2" admits 1.2.9.
// A pre-release version matches only when a comparator has the same three numbers and its own
// pre-release, so ">=2.0.0-alpha" refuses "2.0.1-beta" though it is greater.
TEST(SemverRequirement, Matching) {
    struct Case {
        std::string requirement;
        std::string version;
        bool matches;
    };
    const std::vector<Case> cases{
        // The lone wildcard: every release, no pre-release.
        {"*", "0.0.0", true},
        {"*", "7.3.1+build", true},
        {"*", "1.0.0-alpha", false},
        // Caret, the default: the leftmost non-zero part is fixed.
        {"1", "1.0.0", true},
        {"1", "1.9.9", true},
        {"1", "2.0.0", false},
        {"1", "0.9.0", false},
        {"^1.2", "1.2.0", true},
        {"^1.2", "1.1.0", false},
        {"^1.2", "1.9.0", true},
        {"^1.2.3", "1.2.2", false},
        {"^1.2.3", "1.3.0", true},
        {"^0.2.3", "0.2.9", true},
        {"^0.2.3", "0.3.0", false},
        {"^0.2.3", "0.2.2", false},
        {"^0.0.3", "0.0.3", true},
        {"^0.0.3", "0.0.4", false},
        {"^0.0", "0.0.5", true},
        {"^0.0", "0.1.0", false},
        {"^0", "0.5.0", true},
        {"^0", "1.0.0", false},
        // Tilde: patch updates only, or minor ones when the minor is left out.
        {"~0.3.1", "0.3.1", true},
        {"~0.3.1", "0.3.9", true},
        {"~0.3.1", "0.4.0", false},
        {"~0.3.1", "0.3.0", false},
        {"~1", "1.9.0", true},
        {"~1", "2.0.0", false},
        {"~1.2", "1.2.9", true},
        {"~1.2", "1.3.0", false},
        // Ranges; a left-out part never makes a bound stricter or looser.
        {">=1.0", "1.0.0", true},
        {">=1.0", "0.9.9", false},
        {">=1.0", "5.0.0", true},
        {">1", "1.9.0", false},
        {">1", "2.0.0", true},
        {">1.2", "1.2.9", false},
        {"<=1.2", "1.2.9", true},
        {"<=1.2", "1.3.0", false},
        {"<2.0", "1.9.9", true},
        {"<2.0", "2.0.0", false},
        {">=1.0, <2.0", "1.5.0", true},
        {">=1.0, <2.0", "2.0.0", false},
        // Exact and wildcards; build metadata never matters.
        {"=1.2.3", "1.2.3+anything", true},
        {"=1.2.3", "1.2.4", false},
        {"1.*", "1.5.0", true},
        {"1.*", "2.0.0", false},
        {"1.2.x", "1.2.7", true},
        {"1.2.x", "1.3.0", false},
        // Pre-releases only through a comparator naming the same numbers with a pre-release.
        {">=1.0", "2.0.0-beta.1", false},
        {">=2.0.0-alpha", "2.0.0-beta.1", true},
        {">=2.0.0-alpha", "2.0.0-alpha", true},
        {">=2.0.0-alpha", "2.0.1-beta", false},
        {">=2.0.0-alpha", "2.0.0", true},
        {"<2.0", "2.0.0-alpha", false},
        {"=1.2.3-alpha.2", "1.2.3-alpha.2", true},
        {">1.0.0-alpha.9", "1.0.0-alpha.10", true},
        {">1.0.0-alpha.1", "1.0.0-alpha", false},
        {">1.0.0-alpha.1", "1.0.0-alpha.beta", true},
        {">=1.0.0-beta, <1.0.0-rc.1", "1.0.0-beta.11", true},
        {"^1.2.3-rc.1", "1.2.3-rc.2", true},
        {"^1.2.3-rc.1", "1.2.4-rc.2", false},
        {"~1.2.3-rc.1", "1.2.3", true},
    };
    // Both the requirement and the version are parsed for each case, and both texts are printed
    // when the result differs.
    for (const auto& c : cases) {
        EXPECT_EQ(parse_requirement(c.requirement).matches(parse_version(c.version)), c.matches)
            << c.requirement << " vs " << c.version;
    }
}

}  // namespace
