#include "rhai/packages/packages.hpp"

namespace rhai::packages {
namespace {

Value range2(CallContext&, Args args) { return Value::range(args[0]->as_int(), args[1]->as_int(), false); }

Value contains(CallContext&, Args args) {
    const RangeValue r = args[0]->as_range();
    const Int n = args[1]->as_int();
    const bool inclusive = args[0]->type() == Type::RangeInclusive;
    return Value::boolean(n >= r.start && (inclusive ? n <= r.end : n < r.end));
}

}  // namespace

void register_iteration(Engine& engine) {
    engine.register_fn("range", {kInt, kInt}, range2);
    engine.register_fn("contains", {kRange | kRangeInclusive, kInt}, contains);
}

}  // namespace rhai::packages
