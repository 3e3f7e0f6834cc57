/*
 * Checks the range, stepped range, char and bit iterators, range properties, bit-field functions
 * and function pointer names by running scripts through expect_values and expect_errors. Each case
 * pairs a script with its expected result, or with the error kind and message it must fail with.
 */
#include "script_cases.hpp"

namespace rhai::testing {
namespace {

// Ranges, stepped ranges and the character and bit iterators, as loops see
// them.
TEST(IterationPackage, LoopsOverIterators) {
    // The end of a stepped range is left out: range(10, 1, -3) gives 10, 7, 4. A step pointing
    // away from the end yields nothing. Near the integer limits the walk stops before the next
    // step would overflow: after 9223372036854775805, adding 5 would pass the maximum. The two
    // closure cases show a for over a range and one over an array capture the loop variable alike.
    const ValueCase cases[] = {
        {"let r = []; for i in range(0, 4) { r.push(i); } [r, type_of(range(0, 4))]", "[[0, 1, 2, 3], \"range\"]"},
        {"let r = []; for i in range(10, 1, -3) { r.push(i); } r", "[10, 7, 4]"},
        {"let r = []; for i in range(1, 10, -1) { r.push(i); } for i in range(5, 5, 1) { r.push(i); } r", "[]"},
        {"let r = []; for i in range(1..=10, 3) { r.push(i); } for i in range(0..6, 3) { r.push(i); } r", "[1, 4, 7, 10, 0, 3]"},
        {"let r = []; for i in range(9223372036854775800, 9223372036854775807, 5) { r.push(i); } r", "[9223372036854775800, 9223372036854775805]"},
        {"let r = []; for i in range(-9223372036854775800, -9223372036854775807 - 1, -5) { r.push(i); } r",
         "[-9223372036854775800, -9223372036854775805]"},
        // A captured loop variable and counter: closures share the one variable, as over an array.
        {"let fs = []; for (i, n) in range(0, 6, 2) { fs.push(|| [i, n]); } fs.map(|f| f.call())", "[[4, 2], [4, 2], [4, 2]]"},
        {"let fs = []; for (i, n) in [0, 2, 4] { fs.push(|| [i, n]); } fs.map(|f| f.call())", "[[4, 2], [4, 2], [4, 2]]"},
        {"let r = []; for x in range(0.0, 1.0, 0.25) { r.push(x); } for x in range(1.0, 0.0, -0.5) { r.push(x); } r",
         "[0.0, 0.25, 0.5, 0.75, 1.0, 0.5]"},
        {"let r = []; for c in \"héllo\".chars(1, 3) { r.push(c); } for c in \"abc\".chars(-1) { r.push(c); } for c in \"abc\".chars { r.push(c); } r",
         "['é', 'l', 'l', 'c', 'a', 'b', 'c']"},
        {"let r = []; for c in \"abcd\".chars(1..=2) { r.push(c); } for c in \"ab\".chars(0, -1) { r.push(c); } r", "['b', 'c']"},
        {"let r = []; for b in 10.bits(0, 4) { r.push(b); } let n = 0; for b in (-1).bits { n += 1; } for b in 1.bits(-1) { r.push(b); } [r, n]",
         "[[false, true, false, true, false], 64]"},
        {"let r = []; for b in 6.bits(1..3) { r.push(b); } for b in 6.bits(62, 10) { r.push(b); } r", "[true, true, false, false]"},
    };
    expect_values(cases);
    // 1e16 + 1.0 rounds back to 1e16 in a double, so a step too small to move the start counts as
    // zero. An integer start with float end and step finds no matching range overload.
    const ErrorCase errors[] = {
        {"range(0, 10, 0)", ErrorKind::Arithmetic, "step value cannot be zero"},
        {"range(1e16, 1e17, 1.0)", ErrorKind::Arithmetic, "step value cannot be zero"},
        {"1.bits(64)", ErrorKind::BitFieldBounds, "Bit-field index 64 out of bounds: only 64 bits in bit-field"},
        {"1.bits(-65, 1)", ErrorKind::BitFieldBounds, "Bit-field index -65 out of bounds: only 64 bits in bit-field"},
        {"range(0, 1.0, 0.5)", ErrorKind::FunctionNotFound, "Function not found: range (i64, f64, f64)"},
    };
    expect_errors(errors);
}

TEST(IterationPackage, RangeProperties) {
    // An exclusive range leaves out its end, so 5..5 is empty while 5..=5 is not, and 6..=5 is
    // empty.
    const ValueCase cases[] = {
        {"let r = 2..5; [r.start, r.end, r.is_inclusive, r.is_exclusive, r.is_empty, (5..5).is_empty, (5..=5).is_empty, (6..=5).is_empty]",
         "[2, 5, false, true, false, true, false, true]"},
        {"[(1..5).contains(1), (1..5).contains(5), 5 in 1..=5, 0 !in 1..5, start(1..=3), is_empty(3..1)]", "[true, false, true, true, 1, true]"},
    };
    expect_values(cases);
}

TEST(BitFieldPackage, BitsOfIntegers) {
    // A negative bit index counts from 64, so -61 is bit 3 of 0b1010. get_bits(1, 3) on 0b110110
    // reads bits 1 to 3, which is 3. A length of zero or less gives 0 even with an out-of-range
    // start. The length is clipped at bit 63, so (-1).get_bits(60, 10) is 15. set_bit(-64, true)
    // sets bit 0, and set_bits with length 0 changes nothing.
    const ValueCase cases[] = {
        {"let x = 0b1010; [x.get_bit(1), x.get_bit(0), get_bit(x, -61), (-1).get_bit(63), (-1).get_bit(-1)]", "[true, false, true, true, true]"},
        {"let x = 0b110110; [x.get_bits(1, 3), x.get_bits(1..=3), x.get_bits(1..4), x.get_bits(2, 0), x.get_bits(99, -1), (-1).get_bits(60, 10), (-1).get_bits(0, 64)]",
         "[3, 3, 3, 0, 0, 15, -1]"},
        {"let x = 0; x.set_bit(63, true); x.set_bit(-64, true); x.set_bit(0, false); x", "-9223372036854775807 - 1"},
        {"let x = 0; x.set_bits(0, 4, 0xff); x.set_bits(8..12, 5); x.set_bits(60, 10, -1); x.set_bits(1, 0, 1); x", "0xF00000000000050F"},
        {"let x = 5; x.set_bits(0, 64, 42); let y = 5; set_bits(y, 0..=63, 7); [x, y]", "[42, 7]"},
    };
    expect_values(cases);
    // Bit indexes must lie in -64 to 63. An inclusive range ending at 64 goes past the last bit.
    // set_bit cannot change a constant.
    const ErrorCase errors[] = {
        {"1.get_bit(64)", ErrorKind::BitFieldBounds, "Bit-field index 64 out of bounds: only 64 bits in bit-field"},
        {"let x = 1; x.set_bit(-65, true)", ErrorKind::BitFieldBounds, "Bit-field index -65 out of bounds: only 64 bits in bit-field"},
        {"1.get_bits(64, 1)", ErrorKind::BitFieldBounds, "Bit-field index 64 out of bounds: only 64 bits in bit-field"},
        {"1.get_bits(0..=64)", ErrorKind::BitFieldBounds, "Bit-field index 64 out of bounds: only 64 bits in bit-field"},
        {"let x = 1; x.set_bits(70..80, 1)", ErrorKind::BitFieldBounds, "Bit-field index 70 out of bounds: only 64 bits in bit-field"},
        {"const X = 1; X.set_bit(0, false)", ErrorKind::NonPureOnConstant, "Non-pure method 'set_bit' cannot be called on constant"},
    };
    expect_errors(errors);
}

TEST(FnPtrPackage, NameAndKind) {
    // A closure's name begins "anon$" and it reports itself as anonymous. A script function named
    // as a value becomes a pointer that keeps the function's name and can be called.
    const ValueCase cases[] = {
        {"let f = |x| x; [f.name.sub_string(0, 5), f.is_anonymous, Fn(\"abc\").name, name(Fn(\"abc\")), Fn(\"abc\").is_anonymous]",
         "[\"anon$\", true, \"abc\", \"abc\", false]"},
        {"fn two() { 2 } let f = two; [f.name, f.call()]", "[\"two\", 2]"},
    };
    expect_values(cases);
}

}  // namespace
}  // namespace rhai::testing
