#include "rhai/packages/packages.hpp"

// min and max across the two number kinds; the comparison operators are the
// evaluator's own.
namespace rhai::packages {
namespace {

Float as_number(const Value& v) { return v.is_int() ? static_cast<Float>(v.as_int()) : v.as_float(); }

// Ties (and NaN on the right) keep the first argument.
Value max_value(CallContext&, Args args) {
    const Value& a = *args[0];
    const Value& b = *args[1];
    if (a.is_int() && b.is_int()) return b.as_int() > a.as_int() ? b : a;
    const Float x = as_number(a);
    const Float y = as_number(b);
    return Value::floating(y > x ? y : x);
}

Value min_value(CallContext&, Args args) {
    const Value& a = *args[0];
    const Value& b = *args[1];
    if (a.is_int() && b.is_int()) return b.as_int() < a.as_int() ? b : a;
    const Float x = as_number(a);
    const Float y = as_number(b);
    return Value::floating(y < x ? y : x);
}

}  // namespace

void register_logic(Engine& engine) {
    engine.register_fn("max", {kInt | kFloat, kInt | kFloat}, max_value);
    engine.register_fn("min", {kInt | kFloat, kInt | kFloat}, min_value);
}

}  // namespace rhai::packages
