/*
 * Registers the range, chars and bits functions and the range properties, and defines the iterator
 * sources they return. Each source is an immutable IterSource: begin gives the starting cursor,
 * and next reads the cursor, writes the next value and advances it, returning false at the end.
 * All iteration state therefore lives in the 64-bit cursor held by the caller. The two-argument
 * integer range and the range properties work on the built-in range value, while stepped ranges
 * and the character and bit sequences are wrapped by the iterator helper.
 */
#include <cmath>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "rhai/packages/packages.hpp"
#include "rhai/packages/support.hpp"
#include "rhai/text.hpp"

// Ranges, stepped ranges and the character and bit iterators.
namespace rhai::packages {
namespace {

// Shared by both stepped ranges and raised from their constructors, so the error comes from the
// call to range and not from iterating.
[[noreturn]] void zero_step() { throw_error(ErrorKind::Arithmetic, "step value cannot be zero"); }

// from, from + step, ... while before `to` (or at it, when inclusive). The
// cursor is the number of items yielded; values are computed in 128 bits so
// that no step can overflow.
class IntSteps final : public IterSource {
public:
    IntSteps(Int from, Int to, Int step, bool inclusive) : from_(from), to_(to), step_(step), inclusive_(inclusive) {
        // A zero step would yield from without end.
        if (step == 0) zero_step();
    }
    std::string_view type_name() const override { return "range"; }
    std::string to_string() const override {
        return fmt::format("range({}{}{}, {})", from_, inclusive_ ? "..=" : "..", to_, step_);
    }
    std::uint64_t begin() const override { return 0; }
    bool next(std::uint64_t& state, Value& out) const override {
        // state * step is taken in 128 bits: from = 2^62, step = 2^62 and state = 2 give 3·2^62,
        // beyond Int, which then fails the comparison with to.
        const __int128 v = static_cast<__int128>(from_) + static_cast<__int128>(state) * step_;
        // The sign of step picks the direction: range(5, 0, -2) yields 5, 3, 1, and a step
        // pointing away from to yields nothing.
        const bool inside = step_ > 0 ? (inclusive_ ? v <= to_ : v < to_) : (inclusive_ ? v >= to_ : v > to_);
        if (!inside) return false;
        // The cast is exact because v has passed the bound check against to and started at from,
        // so it lies between them.
        out = Value::integer(static_cast<Int>(v));
        ++state;
        return true;
    }
    std::optional<Stepping> stepping() const override { return Stepping{from_, to_, step_, inclusive_}; }

private:
    Int from_, to_, step_;
    bool inclusive_;
};

// Floats by repeated addition; the cursor is the current value's bits.
class FloatSteps final : public IterSource {
public:
    FloatSteps(Float from, Float to, Float step) : from_(from), to_(to), step_(step) {
        const Float next = from + step;
        // A step too small to move `from` would never end.
        if (next == from) zero_step();
        // dir_ stays 0, making the range empty, when from equals to, when the step points away
        // from to, or when any operand is NaN.
        if (from < to && next > from) dir_ = 1;
        if (from > to && next < from) dir_ = -1;
    }
    std::string_view type_name() const override { return "range"; }
    std::string to_string() const override {
        return fmt::format("range({}, {}, {})", float_to_string(from_), float_to_string(to_), float_to_string(step_));
    }
    std::uint64_t begin() const override { return bits(from_); }
    bool next(std::uint64_t& state, Value& out) const override {
        Float v;
        // The cursor holds the current float's bit pattern, since the state is a 64-bit integer.
        std::memcpy(&v, &state, sizeof v);
        if (dir_ == 0 || !(dir_ > 0 ? v < to_ : v > to_)) return false;
        out = Value::floating(v);
        // Values come from repeated addition, so rounding accumulates: range(0.0, 1.0, 0.1)
        // reaches 0.9999999999999999 as an eleventh value.
        state = bits(v + step_);
        return true;
    }

private:
    static std::uint64_t bits(Float f) {
        std::uint64_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    }
    Float from_, to_, step_;
    int dir_ = 0;
};

// The characters of a copy of the text; the cursor is a byte offset.
class Chars final : public IterSource {
public:
    // Holds its own copy of the text, so the iterator does not depend on the source string.
    explicit Chars(std::string text) : text_(std::move(text)) {}
    std::string_view type_name() const override { return "range"; }
    std::string to_string() const override { return fmt::format("chars({})", quote_string(text_)); }
    std::uint64_t begin() const override { return 0; }
    // The cursor is a byte offset; offset is passed to decode_utf8 by reference and taken as the
    // next cursor.
    bool next(std::uint64_t& state, Value& out) const override {
        if (state >= text_.size()) return false;
        std::size_t offset = static_cast<std::size_t>(state);
        out = Value::character(decode_utf8(text_, offset));
        state = offset;
        return true;
    }

private:
    std::string text_;
};

// Bits from..from+len of a value, least significant first, as bools.
class Bits final : public IterSource {
public:
    Bits(Int value, unsigned from, unsigned len) : value_(static_cast<std::uint64_t>(value)), from_(from), len_(len) {}
    std::string_view type_name() const override { return "range"; }
    std::string to_string() const override { return fmt::format("bits({}, {}, {})", static_cast<Int>(value_), from_, len_); }
    std::uint64_t begin() const override { return 0; }
    bool next(std::uint64_t& state, Value& out) const override {
        // Both bits_all and bits_slice keep from_ + len_ at most 64, so the shift stays below 64.
        if (state >= len_) return false;
        out = Value::boolean(((value_ >> (from_ + state)) & 1) != 0);
        ++state;
        return true;
    }

private:
    std::uint64_t value_;
    unsigned from_, len_;
};

template <typename Source, typename... A>
Value iterator(A&&... args) {
    // Each source is created const and owned by the iterator value.
    return Value::iterator(std::make_unique<const Source>(std::forward<A>(args)...));
}

// Plain range(from, to) gives an exclusive range value, not an iterator source.
Value range2(CallContext&, Args args) { return Value::range(args[0]->as_int(), args[1]->as_int(), false); }

Value range_int_step(CallContext&, Args args) {
    return iterator<IntSteps>(args[0]->as_int(), args[1]->as_int(), args[2]->as_int(), false);
}

Value range_float_step(CallContext&, Args args) {
    return iterator<FloatSteps>(args[0]->as_float(), args[1]->as_float(), args[2]->as_float());
}

Value range_of_range_step(CallContext&, Args args) {
    const RangeValue r = args[0]->as_range();
    // An existing range's bounds and inclusiveness carry over, and only the step is added.
    return iterator<IntSteps>(r.start, r.end, args[1]->as_int(), args[0]->type() == Type::RangeInclusive);
}

Value chars_slice(const std::string& text, Int start, Int len) {
    // Clamps in characters, then converts to byte offsets for the copy.
    const Slice s = clamp_slice(char_count(text), start, len);
    const std::size_t from = byte_offset_of_char(text, s.start);
    // The end is counted from the start byte, so it lies s.len characters past s.start.
    const std::size_t to = from + byte_offset_of_char(std::string_view(text).substr(from), s.len);
    return iterator<Chars>(text.substr(from, to - from));
}

Value chars_all(CallContext&, Args args) { return iterator<Chars>(args[0]->as_string()); }
Value chars_from(CallContext&, Args args) {
    // A maximal length means to the end of the text.
    return chars_slice(args[0]->as_string(), args[1]->as_int(), std::numeric_limits<Int>::max());
}
Value chars_from_len(CallContext&, Args args) { return chars_slice(args[0]->as_string(), args[1]->as_int(), args[2]->as_int()); }
Value chars_range(CallContext&, Args args) {
    const auto [start, len] = range_start_len(*args[1]);
    return chars_slice(args[0]->as_string(), start, len);
}

Value bits_slice(Int value, Int start, Int len) {
    const unsigned from = bit_position(start);
    // The same clipping as the bit-field functions: a zero or negative length is empty, and the
    // width stops at bit 63.
    const unsigned width = len <= 0 ? 0 : static_cast<std::uint64_t>(len) > 64 - from ? 64 - from : static_cast<unsigned>(len);
    return iterator<Bits>(value, from, width);
}

Value bits_all(CallContext&, Args args) { return iterator<Bits>(args[0]->as_int(), 0u, 64u); }
// Length 64 reaches the top bit from any start.
Value bits_from(CallContext&, Args args) { return bits_slice(args[0]->as_int(), args[1]->as_int(), 64); }
Value bits_from_len(CallContext&, Args args) { return bits_slice(args[0]->as_int(), args[1]->as_int(), args[2]->as_int()); }
Value bits_range(CallContext&, Args args) {
    const auto [start, len] = range_start_len(*args[1]);
    return bits_slice(args[0]->as_int(), start, len);
}

bool inclusive(const Value& r) { return r.type() == Type::RangeInclusive; }

Value range_start(CallContext&, Args args) { return Value::integer(args[0]->as_range().start); }
Value range_end(CallContext&, Args args) { return Value::integer(args[0]->as_range().end); }
Value is_inclusive(CallContext&, Args args) { return Value::boolean(inclusive(*args[0])); }
Value is_exclusive(CallContext&, Args args) { return Value::boolean(!inclusive(*args[0])); }
Value range_is_empty(CallContext&, Args args) {
    const RangeValue r = args[0]->as_range();
    // Empty when start passes end: 3..3 is empty, but 3..=3 holds 3.
    return Value::boolean(inclusive(*args[0]) ? r.start > r.end : r.start >= r.end);
}

Value range_contains(CallContext&, Args args) {
    const RangeValue r = args[0]->as_range();
    const Int n = args[1]->as_int();
    // Tests the bounds only; a range value carries no step.
    return Value::boolean(n >= r.start && (inclusive(*args[0]) ? n <= r.end : n < r.end));
}

}  // namespace

void register_iteration(Engine& engine) {
    constexpr TypeMask kAnyRange = kRange | kRangeInclusive;
    engine.register_fn("range", {kInt, kInt}, range2);
    engine.register_fn("range", {kInt, kInt, kInt}, range_int_step);
    engine.register_fn("range", {kFloat, kFloat, kFloat}, range_float_step);
    engine.register_fn("range", {kAnyRange, kInt}, range_of_range_step);

    // chars, and bits below, work both as a property for the whole value and as functions taking a
    // slice.
    register_method_property(engine, "chars", kString, chars_all);
    engine.register_fn("chars", {kString, kInt}, chars_from);
    engine.register_fn("chars", {kString, kInt, kInt}, chars_from_len);
    engine.register_fn("chars", {kString, kAnyRange}, chars_range);

    register_method_property(engine, "bits", kInt, bits_all);
    engine.register_fn("bits", {kInt, kInt}, bits_from);
    engine.register_fn("bits", {kInt, kInt, kInt}, bits_from_len);
    engine.register_fn("bits", {kInt, kAnyRange}, bits_range);

    register_method_property(engine, "start", kAnyRange, range_start);
    register_method_property(engine, "end", kAnyRange, range_end);
    register_method_property(engine, "is_inclusive", kAnyRange, is_inclusive);
    register_method_property(engine, "is_exclusive", kAnyRange, is_exclusive);
    register_method_property(engine, "is_empty", kAnyRange, range_is_empty);
    engine.register_fn("contains", {kAnyRange, kInt}, range_contains);
}

}  // namespace rhai::packages
