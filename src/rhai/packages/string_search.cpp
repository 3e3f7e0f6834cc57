/*
 * Implements the string functions that search, slice, split and replace, and registers them on an
 * engine. A pattern can be a string or a char, and text_of turns either into text. Positions from
 * scripts count characters and are turned into byte offsets before any std::string call. matches()
 * finds pattern positions for split, split_rev and replace, and treats an empty pattern as
 * matching at every character boundary. slice() applies clamp_slice to character ranges and serves
 * both the copying sub_string functions and the in-place crop functions.
 */
#include <limits>
#include <vector>

#include "core/text.hpp"
#include "rhai/packages/packages.hpp"
#include "rhai/packages/support.hpp"
#include "rhai/text.hpp"

// String functions that search, cut and replace.
namespace rhai::packages {
namespace {

// The largest Int, passed as the length when only a start is given, so that the slice runs to the
// end.
constexpr Int kWhole = std::numeric_limits<Int>::max();

const std::string& text(Args args) { return args[0]->as_string(); }

Value contains(CallContext&, Args args) { return Value::boolean(text(args).find(text_of(*args[1])) != std::string::npos); }
Value starts_with(CallContext&, Args args) { return Value::boolean(text(args).starts_with(text_of(*args[1]))); }
Value ends_with(CallContext&, Args args) { return Value::boolean(text(args).ends_with(text_of(*args[1]))); }

// Character index of the first occurrence at or after character `start`
// (negative from the end), or -1.
Value find_from(const std::string& s, const std::string& needle, Int start) {
    // An empty string finds nothing, not even an empty needle.
    if (s.empty()) return Value::integer(-1);
    const std::size_t count = char_count(s);
    std::size_t from = 0;
    if (start < 0) {
        // A negative start counts back from the end through clamp_slice.
        from = byte_offset_of_char(s, clamp_slice(count, start, 0).start);
    } else if (static_cast<std::uint64_t>(start) >= count && start != 0) {
        // A start at or past the last character finds nothing.
        return Value::integer(-1);
    } else {
        from = byte_offset_of_char(s, static_cast<std::size_t>(start));
    }
    const std::size_t found = s.find(needle, from);
    if (found == std::string::npos) return Value::integer(-1);
    // The byte position found is turned back into a character index: in "héllo" the first "l" is
    // at byte 3, which is character 2.
    return Value::integer(to_int(char_count(std::string_view(s).substr(0, found))));
}

Value index_of(CallContext&, Args args) { return find_from(text(args), text_of(*args[1]), 0); }
Value index_of_start(CallContext&, Args args) { return find_from(text(args), text_of(*args[1]), args[2]->as_int()); }

// The characters [start, start + len) as slices take them.
std::string slice(const std::string& s, Int start, Int len) {
    const Slice c = clamp_slice(char_count(s), start, len);
    const std::size_t from = byte_offset_of_char(s, c.start);
    // The end is measured from `from` over c.len characters, so counting does not start again at
    // the beginning.
    const std::size_t to = from + byte_offset_of_char(std::string_view(s).substr(from), c.len);
    return s.substr(from, to - from);
}

Value sub_string_from(CallContext&, Args args) { return Value::string(slice(text(args), args[1]->as_int(), kWhole)); }
Value sub_string_len(CallContext&, Args args) { return Value::string(slice(text(args), args[1]->as_int(), args[2]->as_int())); }
Value sub_string_range(CallContext&, Args args) {
    // A range is turned into a start and a length first, so all three forms share slice().
    const auto [start, len] = range_start_len(*args[1]);
    return Value::string(slice(text(args), start, len));
}

void crop(Args args, Int start, Int len) {
    std::string kept = slice(text(args), start, len);
    // The string is written only when cropping removed something.
    if (kept.size() != text(args).size()) args[0]->string_mut() = std::move(kept);
}
Value crop_from(CallContext&, Args args) {
    crop(args, args[1]->as_int(), kWhole);
    return Value();
}
Value crop_len(CallContext&, Args args) {
    crop(args, args[1]->as_int(), args[2]->as_int());
    return Value();
}
Value crop_range(CallContext&, Args args) {
    const auto [start, len] = range_start_len(*args[1]);
    crop(args, start, len);
    return Value();
}

// Byte offsets where an empty pattern matches: every character boundary,
// both ends included.
std::vector<std::size_t> boundaries(const std::string& s) {
    // "aé" gives 0, 1 and 3; "" gives only 0.
    std::vector<std::size_t> out;
    for (std::size_t offset = 0;;) {
        out.push_back(offset);
        if (offset >= s.size()) return out;
        decode_utf8(s, offset);
    }
}

// Starts of the non-overlapping matches of `needle`, searched from the left
// (or from the right), at most `limit` of them.
std::vector<std::size_t> matches(const std::string& s, const std::string& needle, bool from_right, std::size_t limit) {
    std::vector<std::size_t> found;
    if (needle.empty()) {
        found = boundaries(s);
        // From the right the boundaries come last one first, so a limit keeps the ones nearest the
        // end.
        if (from_right) std::reverse(found.begin(), found.end());
        if (found.size() > limit) found.resize(limit);
        return found;
    }
    if (!from_right) {
        // Each search resumes after the previous match, so matches never overlap: "aa" in "aaa" is
        // found only at 0.
        for (std::size_t at = s.find(needle); at != std::string::npos && found.size() < limit; at = s.find(needle, at + needle.size())) {
            found.push_back(at);
        }
        return found;
    }
    std::size_t end = s.size();
    while (found.size() < limit && end >= needle.size()) {
        // Searches back from the last place a match could start and still end by `end`: "aa" in
        // "aaa" is found at 1, and then end 1 is too short to hold another.
        const std::size_t at = s.rfind(needle, end - needle.size());
        if (at == std::string::npos) break;
        found.push_back(at);
        end = at;
    }
    return found;
}

// The pieces between matches: in text order, or last piece first.
Value split_by(const std::string& s, const std::string& needle, Int max_parts, bool from_right) {
    // The limit counts matches, one fewer than parts, so max_parts below 1 gives no matches and
    // the whole string as a single part. Limits above s.size() + 1, the most match positions any
    // string can have, are capped there.
    const std::size_t limit = max_parts < 1 ? 0 : static_cast<std::uint64_t>(max_parts) - 1 > s.size() + 1 ? s.size() + 1 : static_cast<std::size_t>(max_parts - 1);
    std::vector<std::size_t> at = matches(s, needle, from_right, limit);
    Array out;
    if (!from_right) {
        std::size_t prev = 0;
        // Splitting "a,b,c" on "," into 2 parts finds one match at 1 and gives "a" and "b,c".
        for (std::size_t m : at) {
            out.push_back(Value::string(s.substr(prev, m - prev)));
            prev = m + needle.size();
        }
        out.push_back(Value::string(s.substr(prev)));
    } else {
        std::size_t end = s.size();
        // Each piece is taken after a match, nearest the end first: "a,b,c" split_rev into 2 parts
        // gives "c" and then "a,b".
        for (std::size_t m : at) {
            out.push_back(Value::string(s.substr(m + needle.size(), end - m - needle.size())));
            end = m;
        }
        out.push_back(Value::string(s.substr(0, end)));
    }
    return Value::array(std::move(out));
}

Value split_delim(CallContext&, Args args) { return split_by(text(args), text_of(*args[1]), kWhole, false); }
Value split_delim_n(CallContext&, Args args) { return split_by(text(args), text_of(*args[1]), args[2]->as_int(), false); }
Value split_rev(CallContext&, Args args) { return split_by(text(args), text_of(*args[1]), kWhole, true); }
Value split_rev_n(CallContext&, Args args) { return split_by(text(args), text_of(*args[1]), args[2]->as_int(), true); }

Value split_white(CallContext&, Args args) {
    Array out;
    for (const std::string_view part : core::split_white_space(text(args))) out.push_back(Value::string(part));
    return Value::array(std::move(out));
}

// Two strings cut at character `index`; 0 and negative positions count from
// the end, so split(0) leaves everything in the first part.
Value split_at(CallContext&, Args args) {
    const std::string& s = text(args);
    const Int index = args[1]->as_int();
    const std::size_t count = char_count(s);
    std::size_t cut_chars = 0;
    if (index <= 0) {
        // Int's minimum is handled on its own because negating it would overflow, and any back
        // larger than the count cuts at 0. "hello" with -2 cuts at 3, giving "hel" and "lo".
        const std::uint64_t back = index == std::numeric_limits<Int>::min() ? ~std::uint64_t{0} : static_cast<std::uint64_t>(-index);
        cut_chars = back > count ? 0 : count - static_cast<std::size_t>(back);
    } else {
        // A positive index past the end cuts after the last character and leaves the second part
        // empty.
        cut_chars = static_cast<std::uint64_t>(index) > count ? count : static_cast<std::size_t>(index);
    }
    const std::size_t cut = byte_offset_of_char(s, cut_chars);
    return Value::array({Value::string(s.substr(0, cut)), Value::string(s.substr(cut))});
}

// Every occurrence replaced; an empty pattern matches at each character
// boundary. The result's size is known before it is built.
Value replace(CallContext& ctx, Args args) {
    const std::string& s = text(args);
    const std::string find = text_of(*args[1]);
    const std::string with = text_of(*args[2]);
    // Finds all matches, without a limit, from left to right.
    const std::vector<std::size_t> at = matches(s, find, false, std::numeric_limits<std::size_t>::max());
    // When nothing is found the receiver is left as it is.
    if (at.empty()) return Value();
    // Replacing "X" in "aXbX" with "YY" gives 4 - 2*1 + 2*2 = 6 bytes, checked against the limit
    // before the reserve.
    const std::uint64_t size = s.size() - at.size() * find.size() + static_cast<std::uint64_t>(at.size()) * with.size();
    require_string_size(ctx, size);
    std::string out;
    out.reserve(static_cast<std::size_t>(size));
    std::size_t prev = 0;
    for (std::size_t m : at) {
        out.append(s, prev, m - prev);
        out += with;
        prev = m + find.size();
    }
    out.append(s, prev);
    // The receiver is replaced only once the whole result is built.
    args[0]->string_mut() = std::move(out);
    return Value();
}

}  // namespace

void register_string_search(Engine& engine) {
    // Patterns and replacements accept a string or a char, and ranges can be exclusive or
    // inclusive.
    constexpr TypeMask kText = kString | kChar;
    constexpr TypeMask kAnyRange = kRange | kRangeInclusive;
    constexpr FnFlags mut = FnFlags::Mutating;
    engine.register_fn("contains", {kString, kText}, contains);
    engine.register_fn("starts_with", {kString, kText}, starts_with);
    engine.register_fn("ends_with", {kString, kText}, ends_with);
    engine.register_fn("index_of", {kString, kText}, index_of);
    engine.register_fn("index_of", {kString, kText, kInt}, index_of_start);
    engine.register_fn("sub_string", {kString, kInt}, sub_string_from);
    engine.register_fn("sub_string", {kString, kInt, kInt}, sub_string_len);
    engine.register_fn("sub_string", {kString, kAnyRange}, sub_string_range);
    engine.register_fn("crop", {kString, kInt}, crop_from, mut);
    engine.register_fn("crop", {kString, kInt, kInt}, crop_len, mut);
    engine.register_fn("crop", {kString, kAnyRange}, crop_range, mut);
    engine.register_fn("replace", {kString, kText, kText}, replace, mut);
    engine.register_fn("split", {kString}, split_white);
    // split with an Int cuts at a position; split with text cuts at each match.
    engine.register_fn("split", {kString, kInt}, split_at);
    engine.register_fn("split", {kString, kText}, split_delim);
    engine.register_fn("split", {kString, kText, kInt}, split_delim_n);
    engine.register_fn("split_rev", {kString, kText}, split_rev);
    engine.register_fn("split_rev", {kString, kText, kInt}, split_rev_n);
}

}  // namespace rhai::packages
