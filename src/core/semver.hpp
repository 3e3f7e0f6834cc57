#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Semantic versions (Semantic Versioning 2.0.0) and version requirements.
//
// A version is MAJOR.MINOR.PATCH, decimal numbers without leading zeros,
// optionally followed by "-" and a pre-release and by "+" and build metadata,
// with nothing before or after.
//
// A requirement is a comma-separated list of comparators, each an optional
// operator ("=", ">", ">=", "<", "<=", "~", "^"; none means "^") and a version
// whose minor and patch may be left out or written as a wildcard ("*", "x",
// "X"). A lone wildcard is the whole requirement. Blanks may stand around
// comparators and after the operator.
//
// Parse failures are core::Error values naming what was wrong and where.
namespace core::semver {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre;    // the dot-separated identifiers after "-"; empty for a release
    std::string build;  // after "+"; never compared

    friend bool operator==(const Version&, const Version&) = default;
};

Version parse_version(std::string_view text);

// Pre-release precedence: identifiers from the left, numeric ones by value
// and below alphanumeric ones, alphanumeric ones bytewise, a shorter list
// first when it is a prefix; no pre-release at all ranks above every one.
std::strong_ordering compare_pre(std::string_view a, std::string_view b);

enum class Op : std::uint8_t { Exact, Greater, GreaterEq, Less, LessEq, Tilde, Caret, Wildcard };

struct Comparator {
    Op op = Op::Caret;
    std::uint64_t major = 0;
    std::optional<std::uint64_t> minor;  // absent when left out or a wildcard
    std::optional<std::uint64_t> patch;
    std::string pre;  // only with a patch number

    friend bool operator==(const Comparator&, const Comparator&) = default;
};

// No requirement may hold more comparators than this, so a hostile text
// cannot make matching cost more than a small constant.
inline constexpr std::size_t max_comparators = 32;

struct Requirement {
    std::vector<Comparator> comparators;  // empty: the lone wildcard

    // Every comparator matches, and a pre-release version is let in only by
    // a comparator that names its major, minor and patch with a pre-release
    // of its own. So the lone wildcard matches every release and no
    // pre-release.
    bool matches(const Version& version) const;

    friend bool operator==(const Requirement&, const Requirement&) = default;
};

Requirement parse_requirement(std::string_view text);

}  // namespace core::semver
