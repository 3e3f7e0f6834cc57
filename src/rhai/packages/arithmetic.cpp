/*
 * Registers abs and sign for integers and floats, plus the is_zero, is_odd and is_even checks.
 * Each function reads its operand from args[0], whose kind was already matched against the
 * registration's type list.
 */
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "rhai/packages/packages.hpp"

// Number functions beyond the evaluator's built-in operators.
namespace rhai::packages {
namespace {

Value abs_int(CallContext&, Args args) {
    const Int x = args[0]->as_int();
    // The negation of the minimum Int does not fit, so it is an error instead of wrapping to
    // itself.
    if (x == std::numeric_limits<Int>::min()) throw_error(ErrorKind::Arithmetic, fmt::format("Negation overflow: -{}", x));
    return Value::integer(x < 0 ? -x : x);
}

Value abs_float(CallContext&, Args args) { return Value::floating(std::fabs(args[0]->as_float())); }

Value sign_int(CallContext&, Args args) {
    const Int x = args[0]->as_int();
    return Value::integer(x > 0 ? 1 : x < 0 ? -1 : 0);
}

Value sign_float(CallContext&, Args args) {
    const Float x = args[0]->as_float();
    if (std::isnan(x)) throw_error(ErrorKind::Arithmetic, "Sign of NaN is undefined");
    // -0.0 compares equal to 0.0 and gives 0; infinities give 1 or -1 by their sign bit.
    return Value::integer(x == 0.0 ? 0 : std::signbit(x) ? -1 : 1);
}

Value is_zero(CallContext&, Args args) {
    const Value& x = *args[0];
    return Value::boolean(x.is_int() ? x.as_int() == 0 : x.as_float() == 0.0);
}

// With two's complement the low bit also works for negatives: -3 & 1 is 1, so -3 is odd.
Value is_odd(CallContext&, Args args) { return Value::boolean((args[0]->as_int() & 1) != 0); }
Value is_even(CallContext&, Args args) { return Value::boolean((args[0]->as_int() & 1) == 0); }

}  // namespace

void register_arithmetic(Engine& engine) {
    engine.register_fn("abs", {kInt}, abs_int);
    engine.register_fn("abs", {kFloat}, abs_float);
    engine.register_fn("sign", {kInt}, sign_int);
    engine.register_fn("sign", {kFloat}, sign_float);
    register_method_property(engine, "is_zero", kInt | kFloat, is_zero);
    register_method_property(engine, "is_odd", kInt, is_odd);
    register_method_property(engine, "is_even", kInt, is_even);
}

}  // namespace rhai::packages
