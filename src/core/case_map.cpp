/*
 * Upper- and lower-cases UTF-8 text one code point at a time. ASCII is mapped by arithmetic, and
 * every other character by binary search in the generated case tables. A character first looks for
 * a multi-character special mapping, then for a one-to-one simple mapping, and otherwise maps to
 * itself. The cased and case-ignorable properties come from sorted range lists. Lower-casing
 * handles capital sigma separately: it scans outward over case-ignorable characters on both sides
 * of the sigma in the input text to choose the final or the ordinary small form.
 */
#include "core/case_map.hpp"

#include <algorithm>
#include <span>

#include "core/case_table.hpp"
#include "core/text.hpp"

namespace core {

namespace {

using case_table::CaseRange;
using case_table::SimpleCase;
using case_table::SpecialCase;

constexpr char32_t capital_sigma = 0x3A3;
constexpr char32_t small_sigma = 0x3C3;
constexpr char32_t final_sigma = 0x3C2;

// A mapping of exactly one character; the two unused slots stay zero and count is 1.
CaseMapping one(char32_t c) { return CaseMapping{{c, 0, 0}, 1}; }

// Both tables must be sorted by `from` for lower_bound to work. A special entry wins over a simple
// one for the same character.
CaseMapping mapping(char32_t c, std::span<const SpecialCase> special, std::span<const SimpleCase> simple) {
    const auto full = std::lower_bound(special.begin(), special.end(), c,
                                       [](const SpecialCase& entry, char32_t key) { return entry.from < key; });
    if (full != special.end() && full->from == c) return CaseMapping{full->to, full->count};
    const auto plain = std::lower_bound(simple.begin(), simple.end(), c,
                                        [](const SimpleCase& entry, char32_t key) { return entry.from < key; });
    return plain != simple.end() && plain->from == c ? one(plain->to) : one(c);
}

// upper_bound finds the first range starting after c, and the range before it is the only one that
// can hold c. The ranges must be sorted and disjoint. Example: with ranges 0x41–0x5A and
// 0x61–0x7A, c = 0x5F gives `after` at the second range; the first range ends at 0x5A < 0x5F, so
// the result is false.
bool in(std::span<const CaseRange> ranges, char32_t c) {
    const auto after = std::upper_bound(ranges.begin(), ranges.end(), c,
                                        [](char32_t key, const CaseRange& range) { return key < range.first; });
    return after != ranges.begin() && c <= std::prev(after)->last;
}

// Whether, walking from a character away from the sigma, the first
// character that is not case-ignorable is cased.
bool cased_after_ignorables(std::string_view text, std::size_t from) {
    while (from < text.size()) {
        const char32_t c = next_code_point(text, from);
        if (!is_case_ignorable(c)) return is_cased(c);
    }
    return false;
}

// Walks backward from `end`, decoding one character each step, until it finds one that is not
// case-ignorable.
bool cased_before_ignorables(std::string_view text, std::size_t end) {
    while (end > 0) {
        std::size_t start = end - 1;
        // Back to the first byte of the character (at most three continuation bytes).
        while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t at = start;
        const char32_t c = next_code_point(text, at);
        // The decode started at `start` must finish exactly at `end`, or the bytes did not form
        // one valid character.
        if (at != end) {
            // Not one character ending at `end`: an invalid byte, which is no letter.
            return false;
        }
        if (!is_case_ignorable(c)) return is_cased(c);
        end = start;
    }
    return false;
}

template <typename Map>
std::string mapped(std::string_view text, Map&& map) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const char32_t c = next_code_point(text, at);
        // An ASCII character always maps to exactly one ASCII character here, so one byte is
        // appended without encoding. Decoded invalid bytes are at least 0x80, so they take the
        // encoding path below.
        if (c < 0x80) {
            out += static_cast<char>(map(start, at, c).chars[0]);
            continue;
        }
        for (const char32_t to : map(start, at, c)) append_utf8(out, to);
    }
    return out;
}

}  // namespace

CaseMapping upper_mapping(char32_t c) {
    // Subtracting 0x20 moves 'a'..'z' onto 'A'..'Z'; for example 'q' (0x71) becomes 0x51 'Q'.
    if (c < 0x80) return one(c >= 'a' && c <= 'z' ? c - 0x20 : c);
    return mapping(c, case_table::special_upper(), case_table::simple_upper());
}

CaseMapping lower_mapping(char32_t c) {
    if (c < 0x80) return one(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
    return mapping(c, case_table::special_lower(), case_table::simple_lower());
}

bool is_cased(char32_t c) { return in(case_table::cased(), c); }
bool is_case_ignorable(char32_t c) { return in(case_table::case_ignorable(), c); }

std::string to_upper(std::string_view text) {
    return mapped(text, [](std::size_t, std::size_t, char32_t c) { return upper_mapping(c); });
}

std::string to_lower(std::string_view text) {
    return mapped(text, [text](std::size_t start, std::size_t end, char32_t c) {
        if (c != capital_sigma) return lower_mapping(c);
        // The test looks at the input text around the sigma's own byte span, not at the output
        // built so far. In "ΟΔΟΣ" a cased letter precedes the sigma and none follows, so it
        // becomes the final form. A lone "Σ" has nothing cased before it, so it becomes the small
        // form.
        const bool word_final = cased_before_ignorables(text, start) && !cased_after_ignorables(text, end);
        return one(word_final ? final_sigma : small_sigma);
    });
}

}  // namespace core
