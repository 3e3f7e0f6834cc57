/*
 * Helpers for the packages: position and slice arithmetic where negative values count from the
 * end, bit positions, size-limit checks and UTF-8 character offsets. All are stand-alone except
 * GrowthGuard, which keeps a running DataSize total across successive add calls and checks it
 * after each one.
 */
#include "rhai/packages/support.hpp"

#include <array>

#include <fmt/format.h>

#include "rhai/text.hpp"

namespace rhai::packages {

namespace {
// |index| without overflow for the most negative INT.
std::uint64_t magnitude(Int index) { return static_cast<std::uint64_t>(-(index + 1)) + 1; }
}  // namespace

// With len 5: index 4 gives 4, 5 gives nothing, -1 gives 4, -5 gives 0, -6 gives nothing.
std::optional<std::size_t> checked_index(Int index, std::size_t len) {
    if (index >= 0) {
        if (static_cast<std::uint64_t>(index) < len) return static_cast<std::size_t>(index);
        return std::nullopt;
    }
    const std::uint64_t back = magnitude(index);
    if (back <= len) return len - static_cast<std::size_t>(back);
    return std::nullopt;
}

Slice clamp_slice(std::size_t len_total, Int start, Int len) {
    std::size_t from = 0;
    if (start < 0) {
        const std::uint64_t back = magnitude(start);
        // A negative start reaching before the first item clamps to 0: with 5 items, -2 starts at
        // 3 and -7 at 0.
        from = back >= len_total ? 0 : len_total - static_cast<std::size_t>(back);
    } else if (static_cast<std::uint64_t>(start) >= len_total) {
        return {len_total, 0};
    } else {
        from = static_cast<std::size_t>(start);
    }
    std::size_t count = 0;
    // The count is clipped to the items left after from: 5 items, start -2, len 10 give {3, 2}.
    if (len > 0) count = std::min<std::uint64_t>(static_cast<std::uint64_t>(len), len_total - from);
    return {from, count};
}

std::pair<Int, Int> range_start_len(const Value& range) {
    const RangeValue r = range.as_range();
    const Int start = std::max<Int>(r.start, 0);
    if (range.type() == Type::RangeInclusive) {
        if (r.end < start) return {start, 0};
        const Int span = r.end - start;  // both >= 0: no overflow
        // An inclusive range counts its end, so 2..=5 gives (2, 4); a span already at the largest
        // Int is not incremented, avoiding overflow.
        return {start, span == std::numeric_limits<Int>::max() ? span : span + 1};
    }
    return {start, std::max<Int>(r.end, start) - start};
}

unsigned bit_position(Int bit) {
    if (bit >= 0 && bit < 64) return static_cast<unsigned>(bit);
    // -1 maps to bit 63 and -64 to bit 0; 64 or -65 raise a bit-bounds error.
    if (bit < 0 && bit >= -64) return static_cast<unsigned>(64 + bit);
    throw_bit_bounds(bit);
}

void function_not_found(std::string_view name, std::initializer_list<const Value*> args) {
    throw_function_not_found(function_signature(name, args.begin(), args.size()));
}

bool equals_for_search(const Value& a, const Value& b) {
    // No result means the pair has no equality, which becomes a function-not-found error for ==.
    const auto eq = values_equal(a, b);
    if (!eq) function_not_found("==", {&a, &b});
    return *eq;
}

Int index_of_value(const Array& items, const Value& wanted, Int start) {
    // Length 0 only normalises start; a start past the end begins at size, so the loop is skipped
    // and -1 is returned.
    for (std::size_t i = clamp_slice(items.size(), start, 0).start; i < items.size(); ++i) {
        if (equals_for_search(items[i], wanted)) return to_int(i);
    }
    return -1;
}

void require_array_size(const CallContext& ctx, std::uint64_t elements) {
    const std::uint64_t max = ctx.limits().max_array_size;
    if (max != 0 && elements > max) throw_error(ErrorKind::DataTooLarge, "Size of array/BLOB too large");
}

void require_string_size(const CallContext& ctx, std::uint64_t bytes) {
    const std::uint64_t max = ctx.limits().max_string_size;
    if (max != 0 && bytes > max) throw_error(ErrorKind::DataTooLarge, "Length of string too large");
}

void GrowthGuard::add(const Value& value, bool entry) {
    (entry ? total_.map : total_.array) += 1;
    if (value.is_heap()) {
        const DataSize size = data_size(value);
        total_.array += size.array;
        total_.map += size.map;
        total_.string += size.string;
    }
    if (limits_.max_array_size != 0 && total_.array > limits_.max_array_size) {
        throw_error(ErrorKind::DataTooLarge, "Size of array/BLOB too large");
    }
    if (limits_.max_map_size != 0 && total_.map > limits_.max_map_size) {
        throw_error(ErrorKind::DataTooLarge, "Size of object map too large");
    }
    if (limits_.max_string_size != 0 && total_.string > limits_.max_string_size) {
        throw_error(ErrorKind::DataTooLarge, "Length of string too large");
    }
}

std::size_t byte_offset_of_char(std::string_view text, std::size_t chars) {
    std::size_t offset = 0;
    // Stops at the end of the text, so asking for too many characters gives text.size().
    for (std::size_t i = 0; i < chars && offset < text.size(); ++i) decode_utf8(text, offset);
    return offset;
}

std::size_t char_count(std::string_view text) { return utf8_length(text); }

std::string char_text(char32_t c) {
    std::string out;
    append_utf8(out, c);
    return out;
}

std::string text_of(const Value& v) { return v.is_char() ? char_text(v.as_char()) : v.as_string(); }

}  // namespace rhai::packages
