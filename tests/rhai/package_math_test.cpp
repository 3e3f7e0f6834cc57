/*
 * Tests the math package in two ways: scripts run in a Sandbox for conversion, parsing and float
 * functions, and direct calls to the math:: functions in float_math.hpp. Float results are
 * compared by their bit patterns, so a one-unit difference in the last place or a change in the
 * sign of zero fails the test. The tables check exact results for hard inputs and the standard
 * special values for infinities, NaN and signed zeros. A further check confirms that the script's
 * ** operator gives the same bits as math::pow.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "rhai/packages/float_math.hpp"
#include "script_cases.hpp"

namespace rhai::testing {
namespace {

TEST(MathPackage, ConversionsAndRounding) {
    // to_int truncates toward zero (3.7 gives 3, -3.7 gives -3), and a char gives its code, as 'a'
    // gives 97. NaN gives 0, and a float of exactly 2^63 gives the largest i64. round takes halves
    // away from zero, so 2.5 gives 3.0 and -2.5 gives -3.0. max and min with one int and one float
    // return a float, and min(-0.0, 0.0) keeps the negative zero.
    const ValueCase cases[] = {
        {"[3.7.to_int(), (-3.7).to_int(), 5.to_int(), 'a'.to_int(), (0.0 / 0.0).to_int(), 9223372036854775808.0.to_int()]",
         "[3, -3, 5, 97, 0, 9223372036854775807]"},
        {"[3.to_float(), 2.5.to_float(), to_float(-1)]", "[3.0, 2.5, -1.0]"},
        {"[3.5.floor, (-3.5).floor(), 3.2.ceiling, 2.5.round, (-2.5).round, 3.7.int, (-3.75).fraction, 0.0.round]",
         "[3.0, -4.0, 4.0, 3.0, -3.0, 3.0, -0.75, 0.0]"},
        {"let z = 0.0; [(z / z).is_nan, (1.0 / z).is_infinite, 1.0.is_finite, (1.0 / z).is_finite]", "[true, true, true, false]"},
        {"[abs(-5), abs(-2.5), sign(-7), sign(0), sign(3), sign(-0.0), sign(-2.5), sign(1e-300)]", "[5, 2.5, -1, 0, 1, 0, -1, 1]"},
        {"[5.is_odd, 4.is_even, (-3).is_odd, 0.is_zero, 0.0.is_zero, 1.is_zero]", "[true, true, true, true, true, false]"},
        {"[max(3, 1.5), min(3, 1.5), max(2, 7), min(2, 7), max(1.5, 2), min(-0.0, 0.0)]", "[3.0, 1.5, 7, 2, 2.0, -0.0]"},
    };
    expect_values(cases);
}

TEST(MathPackage, Parsing) {
    // parse_int trims spaces and takes an optional sign. With a radix, letters count as digits, so
    // "-Z" in base 36 gives -35. The smallest i64 is written as a subtraction because
    // 9223372036854775808 alone does not fit in an i64. parse_float overflows to infinity
    // ("123456e305" is about 1.2e310) and underflows to 0.0.
    const ValueCase cases[] = {
        {"[parse_int(\" 42 \"), parse_int(\"-17\"), parse_int(\"+8\"), parse_int(\"ff\", 16), parse_int(\"-Z\", 36), parse_int(\"-9223372036854775808\")]",
         "[42, -17, 8, 255, -35, -9223372036854775807 - 1]"},
        {"[parse_float(\" 1.5e3 \"), parse_float(\"-.5\"), parse_float(\"5.\"), parse_float(\"+2E-2\"), parse_float(\"-Infinity\"), parse_float(\"1e999\"), parse_float(\"1e-999\"), parse_float(\"0.0000001e-320\"), parse_float(\"123456e305\")]",
         "[1500.0, -0.5, 5.0, 0.02, -1.0 / 0.0, 1.0 / 0.0, 0.0, 0.0, 1.0 / 0.0]"},
        {"parse_float(\"NaN\").is_nan", "true"},
    };
    expect_values(cases);
    // The radix must lie in 2..=36, so 1 and 37 are both rejected. parse_float does not accept a
    // hex prefix. sqrt and sin have no integer overloads, so calling them with an i64 fails lookup
    // instead of converting the argument. is_odd exists only for integers.
    const ErrorCase errors[] = {
        {"parse_int(\"12a\")", ErrorKind::Arithmetic, "Error parsing integer number '12a': invalid digit found in string"},
        {"parse_int(\"\")", ErrorKind::Arithmetic, "Error parsing integer number '': cannot parse integer from empty string"},
        {"parse_int(\"-\")", ErrorKind::Arithmetic, "Error parsing integer number '-': invalid digit found in string"},
        {"parse_int(\"9223372036854775808\")", ErrorKind::Arithmetic,
         "Error parsing integer number '9223372036854775808': number too large to fit in target type"},
        {"parse_int(\"1\", 1)", ErrorKind::Arithmetic, "Invalid radix: '1'"},
        {"parse_int(\"1\", 37)", ErrorKind::Arithmetic, "Invalid radix: '37'"},
        {"parse_float(\"1.2.3\")", ErrorKind::Arithmetic, "Error parsing floating-point number '1.2.3': invalid float literal"},
        {"parse_float(\".\")", ErrorKind::Arithmetic, "Error parsing floating-point number '.': invalid float literal"},
        {"parse_float(\"0x10\")", ErrorKind::Arithmetic, "Error parsing floating-point number '0x10': invalid float literal"},
        {"1e20.to_int()", ErrorKind::Arithmetic, "Integer overflow: to_int(100000000000000000000)"},
        {"abs(-9223372036854775807 - 1)", ErrorKind::Arithmetic, "Negation overflow: --9223372036854775808"},
        {"sign(0.0 / 0.0)", ErrorKind::Arithmetic, "Sign of NaN is undefined"},
        {"sqrt(16)", ErrorKind::FunctionNotFound, "Function not found: sqrt (i64)"},
        {"sin(1)", ErrorKind::FunctionNotFound, "Function not found: sin (i64)"},
        {"1.5.is_odd", ErrorKind::PropertyNotFound, "Unknown property 'is_odd' - a getter is not registered for type 'f64'"},
    };
    expect_errors(errors);
}

TEST(MathPackage, FunctionsOfFloats) {
    // log with one argument uses base 10 (log(1000.0) gives 3.0), and the two-argument form takes
    // the base as its second argument. atan with two arguments gives the angle for y and x. **
    // with an int base and a float exponent returns a float.
    const ValueCase cases[] = {
        {"[sqrt(16.0), 16.0.sqrt(), exp(0.0), ln(1.0), log(1000.0), log(8.0, 2.0), hypot(3.0, 4.0)]", "[4.0, 4.0, 1.0, 0.0, 3.0, 3.0, 5.0]"},
        {"[sin(0.0), cos(0.0), tan(0.0), asin(1.0) * 2.0 == PI(), acos(1.0), atan(1.0, 1.0) * 4.0 == PI(), atan(0.0)]",
         "[0.0, 1.0, 0.0, true, 0.0, true, 0.0]"},
        {"[sinh(0.0), cosh(0.0), tanh(100.0), asinh(0.0), acosh(1.0), atanh(0.0)]", "[0.0, 1.0, 1.0, 0.0, 0.0, 0.0]"},
        {"[180.0.to_radians() == PI(), PI().to_degrees(), E() == exp(1.0), 2.0 ** 10, 2.0 ** -2, 10 ** 4.0]",
         "[true, 180.0, true, 1024.0, 0.25, 10000.0]"},
        {"[sqrt(-1.0).is_nan, ln(-1.0).is_nan, ln(0.0), asin(2.0).is_nan, acosh(0.5).is_nan]", "[true, true, -1.0 / 0.0, true, true]"},
    };
    expect_values(cases);
}

// Copies the double's bytes into an integer for exact comparison. EXPECT_EQ on doubles would treat
// 0.0 and -0.0 as equal, and NaN never equals itself. memcpy reads the bytes without breaking
// type-aliasing rules.
std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Exact results, correctly rounded, that every machine running the game
// must reproduce bit for bit (script state digests depend on them). The hard
// cases: huge arguments of the circular functions, results near zero and the
// ends of the exponent range.
TEST(MathPackage, TranscendentalsGiveFixedBits) {
    struct Unary {
        double (*fn)(double);
        double x;
        double expected;
    };
    // Inputs and expected values are hex float literals, so each is exactly one double, with no
    // rounding from decimal text.
    const Unary unary[] = {
        {math::exp, 0x1p+0, 0x1.5bf0a8b145769p+1},
        {math::exp, -0x1.748p+9, 0x0.0000000000001p-1022},
        {math::exp, 0x1.62d999999999ap+9, 0x1.d75ae7a50ee14p+1023},
        {math::ln, 0x1.4p+3, 0x1.26bb1bbb55516p+1},
        {math::ln, 0x0.0000000000001p-1022, -0x1.74385446d71c3p+9},
        {math::log10, 0x1p+1, 0x1.34413509f79ffp-2},
        {math::sin, 0x1p+0, 0x1.aed548f090ceep-1},
        {math::sin, 0x1.0f0cf064dd592p+73, -0x1.b453ab76bf397p-1},
        {math::sin, 0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53},
        {math::sin, 0x1.7e43c8800759cp+996, -0x1.a2c16b010e385p-1},
        {math::cos, 0x1p+0, 0x1.14a280fb5068cp-1},
        {math::cos, 0x1.0f0cf064dd592p+73, 0x1.0be2cef01c8f4p-1},
        {math::tan, 0x1.921fb54442d18p+0, 0x1.d02967c31cdb5p+53},
        {math::tan, 0x1p-1, 0x1.17b4f5bf3474ap-1},
        {math::asin, 0x1p-1, 0x1.0c152382d7366p-1},
        {math::acos, -0x1.3333333333333p-2, 0x1.e0200bbc96ad8p+0},
        {math::atan, 0x1.8p+1, 0x1.3fc176b7a856p+0},
        {math::sinh, 0x1.6666666666666p-1, 0x1.8465153d5bdbdp-1},
        {math::cosh, 0x1.4p+1, 0x1.88776e4b30aa3p+2},
        {math::tanh, 0x1.3333333333333p-2, 0x1.2a4dda7d914fap-2},
        {math::asinh, 0x1.8p+0, 0x1.31dc0090b63d8p+0},
        {math::acosh, 0x1.8p+1, 0x1.c34366179d427p+0},
        {math::atanh, 0x1.3333333333333p-1, 0x1.62e42fefa39efp-1},
    };
    for (const Unary& c : unary) {
        // On a mismatch the message prints the input and the actual result in hexfloat, so a
        // one-ulp difference is visible.
        EXPECT_EQ(bits(c.fn(c.x)), bits(c.expected)) << std::hexfloat << c.x << " gave " << c.fn(c.x);
    }
    struct Binary {
        double (*fn)(double, double);
        double x, y;
        double expected;
    };
    // Reading the literals: 0x1.8p+1 is 3, 0x1p+2 is 4 and 0x1.4p+2 is 5, so the hypot case checks
    // that hypot(3, 4) is exactly 5. The third pow case checks that (-2) ** 3 gives exactly -8: a
    // negative base with a whole-number exponent yields a finite result.
    const Binary binary[] = {
        {math::pow, 0x1p+1, 0x1p-1, 0x1.6a09e667f3bcdp+0},
        {math::pow, 0x1.4p+3, -0x1.a666666666666p+1, 0x1.06c4363887513p-11},
        {math::pow, -0x1p+1, 0x1.8p+1, -0x1p+3},
        {math::atan2, -0x1p+0, -0x1p+1, -0x1.56c6e7397f5aep+1},
        {math::hypot, 0x1.8p+1, 0x1p+2, 0x1.4p+2},
        {math::log, 0x1.9p+6, 0x1.8p+1, 0x1.0c468ef9537c1p+2},
    };
    for (const Binary& c : binary) {
        EXPECT_EQ(bits(c.fn(c.x, c.y)), bits(c.expected)) << std::hexfloat << c.x << ", " << c.y << " gave " << c.fn(c.x, c.y);
    }
}

// The power operator on floats is the same function.
TEST(MathPackage, FloatPowerOperatorGivesFixedBits) {
    Sandbox box;
    // These operands match math::pow cases in the table above, and an int base (2 ** 0.5) must
    // follow the same float path and give the same bits.
    const Value v = box.run("[10.0 ** -3.3, 2 ** 0.5, 2.0 ** 3]");
    const Array& a = v.as_array();
    EXPECT_EQ(bits(a[0].as_float()), bits(0x1.06c4363887513p-11));
    EXPECT_EQ(bits(a[1].as_float()), bits(0x1.6a09e667f3bcdp+0));
    EXPECT_EQ(bits(a[2].as_float()), bits(8.0));
}

// The special values follow the usual floating-point conventions.
TEST(MathPackage, SpecialValues) {
    // The NaN constant is never compared by bits, because NaN results may differ in sign or
    // payload. Such cases are checked with isnan instead.
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double actual;
        double expected;
    };
    // A few rules are worth knowing here. pow(nan, 0.0), pow(1.0, nan) and pow(-1.0, inf) all give
    // 1.0. A negative base with a non-integer exponent gives NaN, even for an exponent of one
    // third. Zero keeps its sign through sin, atan2 and pow. hypot(inf, nan) is infinity, and
    // hypot(1e300, 1e300) does not overflow, although squaring either argument would.
    const Case cases[] = {
        {math::exp(inf), inf},          {math::exp(-inf), 0.0},           {math::exp(710.0), inf},
        {math::ln(inf), inf},           {math::ln(0.0), -inf},            {math::pow(0.0, -1.0), inf},
        {math::pow(-0.0, -3.0), -inf},  {math::pow(-0.0, 3.0), -0.0},     {math::pow(nan, 0.0), 1.0},
        {math::pow(1.0, nan), 1.0},     {math::pow(-1.0, inf), 1.0},      {math::pow(0.5, -inf), inf},
        {math::pow(-inf, -3.0), -0.0},  {math::pow(-inf, 3.0), -inf},     {math::pow(-8.0, 1.0 / 3.0), nan},
        {math::pow(10.0, 400.0), inf},  {math::pow(10.0, -400.0), 0.0},   {math::sin(-0.0), -0.0},
        {math::sin(inf), nan},          {math::atan2(0.0, -0.0), math::atan2(0.0, -1.0)},
        {math::atan2(-0.0, 1.0), -0.0}, {math::atan2(inf, -inf), 3 * (0x1.921fb54442d18p+0 / 2)},
        {math::atan(-inf), -0x1.921fb54442d18p+0}, {math::sinh(-inf), -inf}, {math::cosh(-800.0), inf},
        {math::tanh(-inf), -1.0},       {math::atanh(-1.0), -inf},        {math::hypot(inf, nan), inf},
        {math::hypot(1e300, 1e300), 0x1.0e4d50f99b211p+997}, {math::hypot(1e-320, 0.0), 1e-320},
    };
    for (const Case& c : cases) {
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(c.actual));
        } else {
            EXPECT_EQ(bits(c.actual), bits(c.expected)) << std::hexfloat << c.actual << " expected " << c.expected;
        }
    }
}

}  // namespace
}  // namespace rhai::testing
