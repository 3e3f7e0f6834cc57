/*
 * Script functions that read and write single bits, or runs of bits, of an integer, chosen by a
 * start and a count or by a range. Every argument form is turned by field or range_field into a
 * (first bit, width) pair clipped at bit 63. read_field and write_field then apply a mask of that
 * width, and a width of 0 makes reads give 0 and writes do nothing. The setters are registered as
 * mutating and replace their first argument with the new integer.
 */
#include "rhai/packages/packages.hpp"
#include "rhai/packages/support.hpp"

// Integers as fields of 64 bits.
namespace rhai::packages {
namespace {

using Bits = std::uint64_t;

// Width 64 is handled apart because shifting a 64-bit value by 64 is undefined; width 3 gives
// 0b111, width 64 gives all ones.
Bits mask_of_width(unsigned width) { return width >= 64 ? ~Bits{0} : (Bits{1} << width) - 1; }

// The field [start, start + count) clipped at bit 63; count 0 when empty.
std::pair<unsigned, unsigned> field(Int start, Int count) {
    // A zero or negative count gives an empty field before the start is ever passed to
    // bit_position.
    if (count <= 0) return {0, 0};
    const unsigned from = bit_position(start);
    // Clips at the top bit: start 60 with count 10 gives width 4, bits 60 to 63. Comparing in 64
    // bits also handles counts too large for unsigned.
    const unsigned width = static_cast<std::uint64_t>(count) > 64 - from ? 64 - from : static_cast<unsigned>(count);
    return {from, width};
}

// A range of bit numbers: the inclusive end must name a bit.
std::pair<unsigned, unsigned> range_field(const Value& range) {
    const RangeValue r = range.as_range();
    // Only inclusive ranges check their end here; an exclusive range skips this check and relies
    // on field's clipping.
    if (range.type() == Type::RangeInclusive && r.end >= 64) throw_bit_bounds(r.end);
    const auto [start, len] = range_start_len(range);
    if (len <= 0) return {0, 0};
    return field(start, len);
}

Int read_field(Int value, std::pair<unsigned, unsigned> f) {
    if (f.second == 0) return 0;
    // Shifts the field down to bit 0 and masks it: value 0b110100 with field {2, 3} gives 0b1101 &
    // 0b111 = 0b101 = 5.
    return static_cast<Int>((static_cast<Bits>(value) >> f.first) & mask_of_width(f.second));
}

void write_field(Value& target, std::pair<unsigned, unsigned> f, Int bits) {
    if (f.second == 0) return;
    const Bits mask = mask_of_width(f.second) << f.first;
    const Bits old = static_cast<Bits>(target.as_int());
    // Bits of the new value above the width are dropped, so writing 0xFF into a 4-bit field stores
    // only 0xF.
    const Bits fresh = (static_cast<Bits>(bits) << f.first) & mask;
    // Bits outside the mask keep their old values.
    target = Value::integer(static_cast<Int>((old & ~mask) | fresh));
}

Value get_bit(CallContext&, Args args) {
    const unsigned bit = bit_position(args[1]->as_int());
    return Value::boolean(((static_cast<Bits>(args[0]->as_int()) >> bit) & 1) != 0);
}

Value set_bit(CallContext&, Args args) {
    const unsigned bit = bit_position(args[1]->as_int());
    // A one-bit field: true writes 1 and false writes 0.
    write_field(*args[0], {bit, 1}, args[2]->as_bool() ? 1 : 0);
    return Value();
}

Value get_bits(CallContext&, Args args) { return Value::integer(read_field(args[0]->as_int(), field(args[1]->as_int(), args[2]->as_int()))); }

Value get_bits_range(CallContext&, Args args) { return Value::integer(read_field(args[0]->as_int(), range_field(*args[1]))); }

Value set_bits(CallContext&, Args args) {
    write_field(*args[0], field(args[1]->as_int(), args[2]->as_int()), args[3]->as_int());
    return Value();
}

Value set_bits_range(CallContext&, Args args) {
    write_field(*args[0], range_field(*args[1]), args[2]->as_int());
    return Value();
}

}  // namespace

void register_bit_field(Engine& engine) {
    // The range overloads accept both exclusive and inclusive ranges.
    constexpr TypeMask kAnyRange = kRange | kRangeInclusive;
    engine.register_fn("get_bit", {kInt, kInt}, get_bit);
    engine.register_fn("set_bit", {kInt, kInt, kBool}, set_bit, FnFlags::Mutating);
    engine.register_fn("get_bits", {kInt, kInt, kInt}, get_bits);
    engine.register_fn("get_bits", {kInt, kAnyRange}, get_bits_range);
    engine.register_fn("set_bits", {kInt, kInt, kInt, kInt}, set_bits, FnFlags::Mutating);
    engine.register_fn("set_bits", {kInt, kAnyRange, kInt}, set_bits_range, FnFlags::Mutating);
}

}  // namespace rhai::packages
