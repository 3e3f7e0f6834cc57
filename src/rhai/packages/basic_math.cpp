/*
 * Implements number conversion (to_int, to_float), text parsing (parse_int, parse_float), rounding
 * and classification properties for FLOAT, and the transcendental functions, and registers them.
 * Parsing trims white space, checks the whole text by hand and reports failures as arithmetic
 * errors that quote the untrimmed text. The math functions go through the unary and binary
 * templates, which bind a plain double function at compile time, so each registration is a
 * separate native function.
 */
#include <charconv>
#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/text.hpp"
#include "rhai/packages/float_math.hpp"
#include "rhai/packages/packages.hpp"
#include "rhai/text.hpp"

// Number conversion, parsing, rounding and the transcendental functions
// (FLOAT only: an INT argument finds no function, as scripts expect).
namespace rhai::packages {
namespace {

[[noreturn]] void arithmetic(std::string text) { throw_error(ErrorKind::Arithmetic, std::move(text)); }

// Reads argument i as FLOAT; every caller is registered with FLOAT at that position.
Float f(Args args, std::size_t i = 0) { return args[i]->as_float(); }

// Plain decimal digits of a float, never an exponent ("1e20" reads
// 100000000000000000000), as the error texts show numbers.
std::string plain_decimal(Float x) {
    if (!std::isfinite(x)) return float_to_string(x);
    // The largest finite double has 309 integer digits, so 400 chars hold any fixed form.
    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed).ptr;
    return std::string(buffer, end);
}

Value int_to_int(CallContext&, Args args) { return *args[0]; }

// Truncates toward zero; NaN gives 0 and 2^63 itself saturates.
Value float_to_int(CallContext&, Args args) {
    const Float x = f(args);
    if (std::isnan(x)) return Value::integer(0);
    constexpr Float kLimit = 9223372036854775808.0;
    // Out-of-range values, the infinities included, raise an error; e.g. 1e19 reports
    // to_int(10000000000000000000). -2^63 itself passes and converts exactly.
    if (x > kLimit || x < -kLimit) arithmetic(fmt::format("Integer overflow: to_int({})", plain_decimal(x)));
    if (x == kLimit) return Value::integer(std::numeric_limits<Int>::max());
    // 3.9 gives 3 and -3.9 gives -3.
    return Value::integer(static_cast<Int>(std::trunc(x)));
}

Value to_float(CallContext&, Args args) {
    const Value& v = *args[0];
    // A FLOAT comes back unchanged; an INT beyond 2^53 may round to the nearest double.
    return v.is_int() ? Value::floating(static_cast<Float>(v.as_int())) : v;
}

// The messages of the parse errors are the standard library's texts that
// script authors know.
[[noreturn]] void bad_int(const std::string& s, std::string_view why) {
    arithmetic(fmt::format("Error parsing integer number '{}': {}", s, why));
}

Int parse_integer(const std::string& original, int radix) {
    // White space is trimmed before the sign is read, while error texts quote the original.
    std::string_view s = core::trim_white_space(original);
    if (s.empty()) bad_int(original, "cannot parse integer from empty string");
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        s.remove_prefix(1);
        // A lone sign such as "+" or "-" has no digits.
        if (s.empty()) bad_int(original, "invalid digit found in string");
    }
    // 128 bits hold value * radix without overflow, because value never exceeds 2^63 before the
    // multiply and radix is at most 36.
    unsigned __int128 value = 0;
    // The negative limit is one larger, so "-9223372036854775808" parses while
    // "9223372036854775808" fails.
    const unsigned __int128 limit = static_cast<unsigned __int128>(std::numeric_limits<Int>::max()) + (negative ? 1 : 0);
    for (const char c : s) {
        // 99 marks a character that is no digit in any radix, so it always fails the radix test;
        // letters count from 10, so 'z' or 'Z' is 35.
        int digit = 99;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'z') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'Z') digit = c - 'A' + 10;
        if (digit >= radix) bad_int(original, "invalid digit found in string");
        value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(digit);
        if (value > limit) {
            bad_int(original, negative ? "number too small to fit in target type" : "number too large to fit in target type");
        }
    }
    // Negating in 128 bits lets 2^63 become the smallest Int without overflow.
    return negative ? static_cast<Int>(-static_cast<__int128>(value)) : static_cast<Int>(value);
}

Value parse_int(CallContext&, Args args) { return Value::integer(parse_integer(args[0]->as_string(), 10)); }

Value parse_int_radix(CallContext&, Args args) {
    const Int radix = args[1]->as_int();
    // The radix is checked before parsing, so parse_int("z", 40) reports the radix, not the digit.
    if (radix < 2 || radix > 36) arithmetic(fmt::format("Invalid radix: '{}'", radix));
    return Value::integer(parse_integer(args[0]->as_string(), static_cast<int>(radix)));
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Compares one byte at a time through ascii_upper, so "INF" matches "inf".
        if (core::ascii_upper(a.substr(i, 1)) != core::ascii_upper(b.substr(i, 1))) return false;
    }
    return true;
}

// Roughly log10 of a valid, nonzero decimal literal: where its first
// significant digit stands, shifted by its exponent (clamped).
long decimal_exponent(std::string_view s) {
    const auto digit = [&](std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    std::size_t i = 0;
    long position = 0;
    bool significant = false;
    // Integer digits: leading zeros are skipped and each digit from the first nonzero on adds one,
    // so "120.5" gives 3.
    for (; digit(i); ++i) {
        significant = significant || s[i] != '0';
        if (significant) ++position;
    }
    if (i < s.size() && s[i] == '.') {
        // Fraction digits: each zero before the first nonzero digit subtracts one, so "0.001"
        // gives -2.
        for (++i; digit(i); ++i) {
            significant = significant || s[i] != '0';
            if (!significant) --position;
        }
    }
    long exponent = 0;
    // Anything left is the exponent part, which parse_float has already checked. Its marker is
    // skipped and its digits are capped at 1000000 so the sum cannot overflow; e.g. "1e400" gives
    // 401 and "0.001e-400" gives -402.
    if (i < s.size()) {
        ++i;
        const bool minus = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        for (; digit(i); ++i) exponent = std::min(exponent * 10 + (s[i] - '0'), 1000000L);
        if (minus) exponent = -exponent;
    }
    return position + exponent;
}

// Decimal digits with an optional point and exponent, or inf / infinity /
// nan in any case, after an optional sign.
Value parse_float(CallContext&, Args args) {
    const std::string& original = args[0]->as_string();
    std::string_view s = core::trim_white_space(original);
    auto fail = [&](std::string_view why) {
        arithmetic(fmt::format("Error parsing floating-point number '{}': {}", original, why));
    };
    if (s.empty()) fail("cannot parse float from empty string");
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // A sign before inf or infinity is kept; nan ignores it.
    if (equals_ignoring_case(s, "inf") || equals_ignoring_case(s, "infinity")) {
        return Value::floating(negative ? -std::numeric_limits<Float>::infinity() : std::numeric_limits<Float>::infinity());
    }
    if (equals_ignoring_case(s, "nan")) return Value::floating(std::numeric_limits<Float>::quiet_NaN());
    // The text must be digits with an optional point, then an optional exponent with at least one
    // digit: "5." and ".5" pass, while ".", "1e" and "1e+" fail.
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) fail("invalid float literal");
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const std::size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        if (i == start) fail("invalid float literal");
    }
    if (i != s.size()) fail("invalid float literal");
    Float value = 0.0;
    // from_chars reads "5." and ".5" as we do; out of range it leaves the
    // value, which is then infinity or zero by the decimal exponent.
    if (std::from_chars(s.data(), s.data() + s.size(), value).ec == std::errc::result_out_of_range) {
        // E.g. "1e400" becomes infinity and "1e-400" becomes zero; the sign is applied afterwards.
        value = decimal_exponent(s) > 0 ? std::numeric_limits<Float>::infinity() : 0.0;
    }
    // The sign was stripped before from_chars, which accepts no leading '+', and is applied here,
    // so "-0" gives negative zero.
    return Value::floating(negative ? -value : value);
}

Value floor(CallContext&, Args args) { return Value::floating(std::floor(f(args))); }
Value ceiling(CallContext&, Args args) { return Value::floating(std::ceil(f(args))); }
// Halves round away from zero: 2.5 gives 3.0 and -2.5 gives -3.0.
Value round(CallContext&, Args args) { return Value::floating(std::round(f(args))); }
Value int_part(CallContext&, Args args) { return Value::floating(std::trunc(f(args))); }
// The fraction keeps the sign: -3.75 gives -0.75.
Value fraction(CallContext&, Args args) { return Value::floating(f(args) - std::trunc(f(args))); }
Value is_nan(CallContext&, Args args) { return Value::boolean(std::isnan(f(args))); }
Value is_finite(CallContext&, Args args) { return Value::boolean(std::isfinite(f(args))); }
Value is_infinite(CallContext&, Args args) { return Value::boolean(std::isinf(f(args))); }

// The function is a template argument, so each instantiation is its own native function with no
// captured state.
template <double (*Fn)(double)>
Value unary(CallContext&, Args args) {
    return Value::floating(Fn(f(args)));
}

template <double (*Fn)(double, double)>
Value binary(CallContext&, Args args) {
    return Value::floating(Fn(f(args), f(args, 1)));
}

// A plain double(double) wrapper gives the template one unambiguous address, whereas std::sqrt has
// several overloads.
double square_root(double x) { return std::sqrt(x); }
double to_degrees(double x) { return x * 0x1.ca5dc1a63c1f8p+5; }
double to_radians(double x) { return x * 0x1.1df46a2529d39p-6; }

Value pi(CallContext&, Args) { return Value::floating(0x1.921fb54442d18p+1); }
Value e(CallContext&, Args) { return Value::floating(0x1.5bf0a8b145769p+1); }

}  // namespace

void register_basic_math(Engine& engine) {
    engine.register_fn("to_int", {kInt}, int_to_int);
    engine.register_fn("to_int", {kFloat}, float_to_int);
    engine.register_fn("to_float", {kInt | kFloat}, to_float);
    engine.register_fn("parse_int", {kString}, parse_int);
    engine.register_fn("parse_int", {kString, kInt}, parse_int_radix);
    engine.register_fn("parse_float", {kString}, parse_float);

    register_method_property(engine, "floor", kFloat, floor);
    register_method_property(engine, "ceiling", kFloat, ceiling);
    register_method_property(engine, "round", kFloat, round);
    register_method_property(engine, "int", kFloat, int_part);
    register_method_property(engine, "fraction", kFloat, fraction);
    register_method_property(engine, "is_nan", kFloat, is_nan);
    register_method_property(engine, "is_finite", kFloat, is_finite);
    register_method_property(engine, "is_infinite", kFloat, is_infinite);

    struct Unary {
        const char* name;
        NativeFn fn;
    };
    const Unary unaries[] = {
        {"sqrt", unary<square_root>},  {"exp", unary<math::exp>},     {"ln", unary<math::ln>},
        {"log", unary<math::log10>},   {"sin", unary<math::sin>},     {"cos", unary<math::cos>},
        {"tan", unary<math::tan>},     {"sinh", unary<math::sinh>},   {"cosh", unary<math::cosh>},
        {"tanh", unary<math::tanh>},   {"asin", unary<math::asin>},   {"acos", unary<math::acos>},
        {"atan", unary<math::atan>},   {"asinh", unary<math::asinh>}, {"acosh", unary<math::acosh>},
        {"atanh", unary<math::atanh>}, {"to_degrees", unary<to_degrees>}, {"to_radians", unary<to_radians>},
    };
    // One-argument log binds math::log10, while the two-argument log below binds math::log.
    for (const Unary& u : unaries) engine.register_fn(u.name, {kFloat}, u.fn);
    engine.register_fn("log", {kFloat, kFloat}, binary<math::log>);
    // Two-argument atan binds math::atan2.
    engine.register_fn("atan", {kFloat, kFloat}, binary<math::atan2>);
    engine.register_fn("hypot", {kFloat, kFloat}, binary<math::hypot>);
    // PI and E take no arguments and always return the same FLOAT constant.
    engine.register_fn("PI", {}, pi);
    engine.register_fn("E", {}, e);
}

}  // namespace rhai::packages
