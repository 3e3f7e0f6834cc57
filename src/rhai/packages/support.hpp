#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "rhai/engine.hpp"
#include "rhai/value_ops.hpp"

// Helpers shared by the packages: positions that count from the end, slices,
// the errors the packages raise and size checks before a value grows.
namespace rhai::packages {

inline Int to_int(std::size_t n) { return static_cast<Int>(n); }

// A position for element access: negative counts from the end; outside the
// sequence it is empty.
std::optional<std::size_t> checked_index(Int index, std::size_t len);

// A slice [start, start + len) of a sequence of `len_total` items: a negative
// start counts from the end (clamped at the first item), a start at or past
// the end gives an empty slice there, `len <= 0` is empty and the slice is
// clipped at the end.
struct Slice {
    std::size_t start;
    std::size_t len;
};
Slice clamp_slice(std::size_t len_total, Int start, Int len);

// The (start, len) of a range argument as slice functions take it: the start
// is at least 0 and an end before the start gives length 0.
std::pair<Int, Int> range_start_len(const Value& range);

// A bit position 0..63, or -1..-64 counting from the most significant bit.
unsigned bit_position(Int bit);

[[noreturn]] void function_not_found(std::string_view name, std::initializer_list<const Value*> args);

// `==` as containment tests use it: different kinds never match, kinds
// without an equality are an error.
bool equals_for_search(const Value& a, const Value& b);
// The first index from `start` (negative from the end) of an element equal to
// `wanted`, else -1.
Int index_of_value(const Array& items, const Value& wanted, Int start);

// Refuses growth before it happens: the size errors the evaluator would raise
// afterwards, raised before anything large is allocated.
void require_array_size(const CallContext& ctx, std::uint64_t elements);
void require_string_size(const CallContext& ctx, std::uint64_t bytes);

// Collects results one by one and refuses them as soon as their aggregate
// size passes a limit, so a callback producing large values cannot pile up
// memory before the final check.
class GrowthGuard {
public:
    explicit GrowthGuard(const CallContext& ctx) : limits_(ctx.limits()) {}
    // One more array element, or one more map entry.
    void add_element(const Value& value) { add(value, false); }
    void add_entry(const Value& value) { add(value, true); }

private:
    void add(const Value& value, bool entry);

    const Limits& limits_;
    DataSize total_;
};

// Characters of UTF-8 text.
std::size_t byte_offset_of_char(std::string_view text, std::size_t chars);
std::size_t char_count(std::string_view text);
std::string char_text(char32_t c);
// The text of a string or char value.
std::string text_of(const Value& v);

}  // namespace rhai::packages
