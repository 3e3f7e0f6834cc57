/*
 * Parses semantic versions and comma-separated version requirements by walking a string_view with
 * one Cursor, and decides whether a version satisfies a requirement. parse_version and
 * parse_requirement drive the Cursor, whose number and identifiers steps throw Error naming the
 * Part being read, so each message says where parsing stopped. A parsed Comparator keeps only what
 * was written: minor and patch stay empty when left out or wildcarded, and the matches_* helpers
 * treat an empty part as placing no limit. Requirement::matches first runs each comparator through
 * matches_one, then applies a separate pre-release gate; compare_pre supplies the ordering of
 * pre-releases.
 */
#include "core/semver.hpp"

#include <algorithm>
#include <limits>

#include "core/error.hpp"
#include "core/text.hpp"

namespace core::semver {

namespace {

// Which part a parse step is reading; it is carried into error messages through part_name, and
// identifiers uses it to apply the leading-zero rule to pre-releases only.
enum class Part : std::uint8_t { Major, Minor, Patch, Pre, Build };

constexpr std::string_view part_name(Part part) {
    switch (part) {
        case Part::Major: return "major version number";
        case Part::Minor: return "minor version number";
        case Part::Patch: return "patch version number";
        case Part::Pre: return "pre-release identifier";
        case Part::Build: return "build metadata";
    }
    return "version";
}

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

constexpr bool is_wildcard(char c) { return c == '*' || c == 'x' || c == 'X'; }

bool all_digits(std::string_view text) {
    for (char c : text) {
        if (!is_digit(c)) return false;
    }
    return true;
}

// The character at the start of `rest`, quoted, or its byte in hexadecimal
// when it is a control character or not valid UTF-8.
std::string shown_char(std::string_view rest) {
    // rest is never empty here: every caller reaches this through shown_next only after checking
    // that the cursor is not done.
    const auto lead = static_cast<unsigned char>(rest.front());
    // The byte count is guessed from the lead byte alone, e.g. 0xC3 gives 2 and 0xE2 gives 3;
    // substr clamps it at the end of the text, and the is_utf8 check below decides whether the
    // slice is shown as a character.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const std::string_view character = rest.substr(0, length);
    if (lead >= 0x20 && lead != 0x7F && is_utf8(character)) return fmt::format("'{}'", character);
    return fmt::format("byte 0x{:02x}", lead);
}

// A read position over a borrowed string_view, with at_ never past text_.size(); each method
// either consumes what it matched or leaves the position alone. It is copied in parse_requirement
// to look ahead past a wildcard.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool done() const { return at_ == text_.size(); }
    std::optional<char> peek() const { return done() ? std::nullopt : std::optional<char>(text_[at_]); }
    bool next_is(char c) const { return !done() && text_[at_] == c; }
    bool take(char c) {
        if (!next_is(c)) return false;
        ++at_;
        return true;
    }
    bool take_wildcard() {
        if (done() || !is_wildcard(text_[at_])) return false;
        ++at_;
        return true;
    }
    // Only the space character counts as a blank, so a tab after a comparator is later reported as
    // "byte 0x09".
    void skip_blanks() {
        while (take(' ')) {
        }
    }
    std::string shown_next() const { return shown_char(text_.substr(at_)); }

    // What stands where `part` should begin.
    [[noreturn]] void fail_in(Part part) const {
        if (done()) throw Error::format("unexpected end of input while parsing {}", part_name(part));
        throw Error::format("unexpected character {} while parsing {}", shown_next(), part_name(part));
    }

    // The "." that ends `part` and begins `next`.
    void dot(Part part, Part next) {
        if (take('.')) return;
        // At the end of the text the missing part is named, e.g. "1" gives "unexpected end of
        // input while parsing minor version number"; any other character is blamed on the part
        // before it, e.g. "1-2" gives "unexpected character '-' after major version number".
        if (done()) fail_in(next);
        throw Error::format("unexpected character {} after {}", shown_next(), part_name(part));
    }

    std::uint64_t number(Part part) {
        if (done() || !is_digit(text_[at_])) fail_in(part);
        // A zero may stand only alone: "0" and "0.1" pass, while "01" is refused before any digit
        // is consumed.
        if (text_[at_] == '0' && at_ + 1 < text_.size() && is_digit(text_[at_ + 1])) {
            throw Error::format("invalid leading zero in {}", part_name(part));
        }
        std::uint64_t value = 0;
        for (; !done() && is_digit(text_[at_]); ++at_) {
            const auto digit = static_cast<std::uint64_t>(text_[at_] - '0');
            // The overflow test comes before the multiplication: with value 1844674407370955161
            // the digit 5 still fits and gives the uint64 maximum, while 6 exceeds (max - 6) / 10
            // and throws.
            if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                throw Error::format("{} exceeds {}", part_name(part), std::numeric_limits<std::uint64_t>::max());
            }
            value = value * 10 + digit;
        }
        return value;
    }

    // Dot-separated identifiers of letters, digits and "-", none empty; in a
    // pre-release a numeric identifier has no leading zero.
    std::string_view identifiers(Part part) {
        // Returns the whole dotted run as one view; the character that stopped it, such as "+"
        // after a pre-release, is left for the caller.
        const std::size_t start = at_;
        do {
            const std::size_t begin = at_;
            while (!done() && is_identifier_char(text_[at_])) ++at_;
            const std::string_view identifier = text_.substr(begin, at_ - begin);
            // A leading, doubled or trailing dot yields an empty segment, e.g. "alpha..1" or
            // "alpha.".
            if (identifier.empty()) throw Error::format("empty identifier segment in {}", part_name(part));
            // Build metadata is exempt, so "+007" is accepted while "-007" is not; "-0" and "-0a"
            // both pass.
            if (part == Part::Pre && identifier.size() > 1 && identifier.front() == '0' && all_digits(identifier)) {
                throw Error::format("invalid leading zero in {}", part_name(part));
            }
        } while (take('.'));
        return text_.substr(start, at_ - start);
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
    const bool a_numeric = all_digits(a);
    const bool b_numeric = all_digits(b);
    if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    // Numeric identifiers have no leading zeros, so the longer is the larger.
    if (a_numeric && a.size() != b.size()) return a.size() <=> b.size();
    // Equal-length numeric identifiers compare bytewise, which matches numeric order; for letters
    // bytewise order puts "RC" before "rc".
    return a.compare(b) <=> 0;
}

// One comparator; `last` tells which part it ended in, for messages.
Comparator parse_comparator(Cursor& cursor, Part& last) {
    // Reads one comparator and the blanks after it, stopping at the first character it cannot use,
    // such as a comma, which parse_requirement then checks.
    Comparator comparator;
    bool explicit_op = true;
    if (cursor.take('=')) {
        comparator.op = Op::Exact;
    } else if (cursor.take('>')) {
        // The second character is taken separately, so "> =1" becomes Greater and then fails at
        // '=' while parsing the major version number.
        comparator.op = cursor.take('=') ? Op::GreaterEq : Op::Greater;
    } else if (cursor.take('<')) {
        comparator.op = cursor.take('=') ? Op::LessEq : Op::Less;
    } else if (cursor.take('~')) {
        comparator.op = Op::Tilde;
    } else if (cursor.take('^')) {
        comparator.op = Op::Caret;
    } else {
        // Without an operator the Comparator's default Caret stays unless a wildcard below sets
        // Wildcard; an explicit operator is kept beside a wildcard, so ">=1.*" stays GreaterEq
        // with minor empty.
        explicit_op = false;
    }
    cursor.skip_blanks();

    last = Part::Major;
    comparator.major = cursor.number(Part::Major);
    bool minor_wildcard = false;
    if (cursor.take('.')) {
        last = Part::Minor;
        if (cursor.take_wildcard()) {
            minor_wildcard = true;
            if (!explicit_op) comparator.op = Op::Wildcard;
        } else {
            comparator.minor = cursor.number(Part::Minor);
        }
        if (cursor.take('.')) {
            last = Part::Patch;
            if (cursor.take_wildcard()) {
                if (!explicit_op) comparator.op = Op::Wildcard;
            } else if (minor_wildcard) {
                throw Error("only a wildcard may follow a wildcard in a version requirement");
            } else {
                comparator.patch = cursor.number(Part::Patch);
            }
        }
    }
    // Pre-release and build are read only after a patch number, so "1.2-alpha" stops at the '-'
    // and parse_requirement reports a comma expected after the minor version number.
    if (comparator.patch && cursor.take('-')) {
        last = Part::Pre;
        comparator.pre = cursor.identifiers(Part::Pre);
    }
    if (comparator.patch && cursor.take('+')) {
        last = Part::Build;
        cursor.identifiers(Part::Build);  // build metadata never matters to matching
    }
    cursor.skip_blanks();
    return comparator;
}

// Serves both "=" and plain wildcards: an empty minor or patch matches any value and the
// pre-release must be equal, so "=1.2" matches 1.2.9 but not 1.2.9-rc.
bool matches_exact(const Comparator& c, const Version& v) {
    if (v.major != c.major) return false;
    if (c.minor && v.minor != *c.minor) return false;
    if (c.patch && v.patch != *c.patch) return false;
    return v.pre == c.pre;
}

// Left-out parts never decide "greater" or "less": >1 means 2.0.0 and up.
bool matches_greater(const Comparator& c, const Version& v) {
    // The first part that differs decides; when all three agree, the pre-release breaks the tie,
    // so >1.2.3-alpha holds for 1.2.3-beta and for 1.2.3 itself.
    if (v.major != c.major) return v.major > c.major;
    if (!c.minor) return false;
    if (v.minor != *c.minor) return v.minor > *c.minor;
    if (!c.patch) return false;
    if (v.patch != *c.patch) return v.patch > *c.patch;
    return compare_pre(v.pre, c.pre) > 0;
}

bool matches_less(const Comparator& c, const Version& v) {
    if (v.major != c.major) return v.major < c.major;
    if (!c.minor) return false;
    if (v.minor != *c.minor) return v.minor < *c.minor;
    if (!c.patch) return false;
    if (v.patch != *c.patch) return v.patch < *c.patch;
    // Here <1.2.3 holds for 1.2.3-rc, though Requirement::matches still turns that version away
    // unless a comparator names 1.2.3 with a pre-release.
    return compare_pre(v.pre, c.pre) < 0;
}

bool matches_tilde(const Comparator& c, const Version& v) {
    // Major and any given minor are pinned while patch may rise: ~1.2.3 matches 1.2.3 and later
    // 1.2.x, ~1.2 any 1.2.x release, ~1 any 1.x.y release.
    if (v.major != c.major) return false;
    if (c.minor && v.minor != *c.minor) return false;
    if (c.patch && v.patch != *c.patch) return v.patch > *c.patch;
    return compare_pre(v.pre, c.pre) >= 0;
}

// The leftmost non-zero part is fixed: ^1.2.3 is <2.0.0, ^0.2.3 is <0.3.0,
// ^0.0.3 is exactly 0.0.3.
bool matches_caret(const Comparator& c, const Version& v) {
    if (v.major != c.major) return false;
    if (!c.minor) return true;
    const std::uint64_t minor = *c.minor;
    if (!c.patch) return c.major > 0 ? v.minor >= minor : v.minor == minor;
    const std::uint64_t patch = *c.patch;
    if (c.major > 0) {
        if (v.minor != minor) return v.minor > minor;
        if (v.patch != patch) return v.patch > patch;
    } else if (minor > 0) {
        if (v.minor != minor) return false;
        if (v.patch != patch) return v.patch > patch;
    } else if (v.minor != minor || v.patch != patch) {
        return false;
    }
    return compare_pre(v.pre, c.pre) >= 0;
}

bool matches_one(const Comparator& c, const Version& v) {
    switch (c.op) {
        case Op::Exact:
        case Op::Wildcard: return matches_exact(c, v);
        case Op::Greater: return matches_greater(c, v);
        // Built as exact-or-greater, so >=1.2 takes 1.2.x through matches_exact and 1.3.0 or 2.0.0
        // through matches_greater.
        case Op::GreaterEq: return matches_exact(c, v) || matches_greater(c, v);
        case Op::Less: return matches_less(c, v);
        case Op::LessEq: return matches_exact(c, v) || matches_less(c, v);
        case Op::Tilde: return matches_tilde(c, v);
        case Op::Caret: return matches_caret(c, v);
    }
    return false;
}

}  // namespace

// All three numbers are required and nothing may follow; "1.2" fails while parsing the patch
// version number, and "1.2.3 " fails on the trailing space.
Version parse_version(std::string_view text) {
    if (text.empty()) throw Error("empty string, expected a semantic version");
    Cursor cursor(text);
    Version version;
    version.major = cursor.number(Part::Major);
    cursor.dot(Part::Major, Part::Minor);
    version.minor = cursor.number(Part::Minor);
    cursor.dot(Part::Minor, Part::Patch);
    version.patch = cursor.number(Part::Patch);
    // Tracks the part just read, so "1.2.3-rc!" gives "unexpected character '!' after pre-release
    // identifier".
    Part last = Part::Patch;
    if (cursor.take('-')) {
        last = Part::Pre;
        version.pre = cursor.identifiers(Part::Pre);
    }
    if (cursor.take('+')) {
        last = Part::Build;
        version.build = cursor.identifiers(Part::Build);
    }
    if (!cursor.done()) throw Error::format("unexpected character {} after {}", cursor.shown_next(), part_name(last));
    return version;
}

std::strong_ordering compare_pre(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty()) return a.empty() <=> b.empty();  // a release ranks above its pre-releases
    for (;;) {
        // find gives npos when no dot remains, and min turns that into the list's length.
        const std::size_t a_end = std::min(a.find('.'), a.size());
        const std::size_t b_end = std::min(b.find('.'), b.size());
        if (const auto order = compare_identifier(a.substr(0, a_end), b.substr(0, b_end)); order != 0) return order;
        const bool a_more = a_end < a.size();
        const bool b_more = b_end < b.size();
        // Equal when both lists end together; otherwise the list that ran out ranks lower.
        if (!a_more || !b_more) return a_more <=> b_more;
        a.remove_prefix(a_end + 1);
        b.remove_prefix(b_end + 1);
    }
}

// An empty comparator list passes the first loop for every version. In the gate, the optional
// minor and patch compare false against a number when empty, so only a comparator with all three
// numbers can admit a pre-release: >=1.2.3-alpha admits 1.2.3-beta but not 1.2.4-alpha.
bool Requirement::matches(const Version& version) const {
    for (const auto& comparator : comparators) {
        if (!matches_one(comparator, version)) return false;
    }
    if (version.pre.empty()) return true;
    for (const auto& c : comparators) {
        if (c.major == version.major && c.minor == version.minor && c.patch == version.patch && !c.pre.empty()) {
            return true;
        }
    }
    return false;
}

// Empty or blank text and a trailing comma such as "1.0," fail in parse_comparator while parsing
// the major version number.
Requirement parse_requirement(std::string_view text) {
    Cursor cursor(text);
    Requirement requirement;
    for (;;) {
        cursor.skip_blanks();
        // A wildcard is judged on a copy of the cursor: " * " alone yields an empty list, "*, 1"
        // and "1, *" are refused, and "* 1" reports '1' as unexpected.
        if (const auto wildcard = cursor.peek(); wildcard && is_wildcard(*wildcard)) {
            Cursor after = cursor;
            after.take_wildcard();
            after.skip_blanks();
            if (after.done() && requirement.comparators.empty()) return requirement;
            if (after.done() || after.next_is(',')) {
                throw Error::format("the wildcard requirement ({}) must be the only comparator", *wildcard);
            }
            throw Error::format("unexpected character {} after a wildcard", after.shown_next());
        }
        Part last = Part::Major;
        requirement.comparators.push_back(parse_comparator(cursor, last));
        if (cursor.done()) return requirement;
        if (!cursor.take(',')) {
            throw Error::format("expected a comma after {}, found {}", part_name(last), cursor.shown_next());
        }
        // The limit is checked after a comma, so 32 comparators are accepted and a comma after the
        // 32nd throws.
        if (requirement.comparators.size() == max_comparators) {
            throw Error::format("a version requirement may hold at most {} comparators", max_comparators);
        }
    }
}

}  // namespace core::semver
