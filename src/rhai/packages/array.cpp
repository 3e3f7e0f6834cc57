#include <array>

#include "rhai/packages/callbacks.hpp"
#include "rhai/packages/packages.hpp"
#include "rhai/value_ops.hpp"

namespace rhai::packages {
namespace {

Value len(CallContext&, Args args) { return Value::integer(static_cast<Int>(args[0]->as_array().size())); }

Value is_empty(CallContext&, Args args) { return Value::boolean(args[0]->as_array().empty()); }

Value push(CallContext&, Args args) {
    args[0]->array_mut().push_back(*args[1]);
    return Value();
}

Value contains(CallContext& ctx, Args args) {
    for (const Value& item : args[0]->as_array()) {
        const auto eq = values_equal(item, *args[1]);
        if (!eq) {
            throw_error(ErrorKind::FunctionNotFound,
                        "Function not found: " + function_signature("==", std::array<const Value*, 2>{&item, args[1]}.data(), 2),
                        ctx.position());
        }
        if (*eq) return Value::boolean(true);
    }
    return Value::boolean(false);
}

Value filter(CallContext& ctx, Args args) {
    const Value source = *args[0];
    const FnPtr fn = args[1]->as_fn_ptr();
    Array out;
    const Array& items = source.as_array();
    for (std::size_t i = 0; i < items.size(); ++i) {
        Value item = items[i];
        const Value keep = call_with_item(ctx, fn, item, Value::integer(static_cast<Int>(i)));
        if (keep.is_bool() && keep.as_bool()) out.push_back(items[i]);
    }
    return Value::array(std::move(out));
}

Value map(CallContext& ctx, Args args) {
    const Value source = *args[0];
    const FnPtr fn = args[1]->as_fn_ptr();
    Array out;
    const Array& items = source.as_array();
    out.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        Value item = items[i];
        out.push_back(call_with_item(ctx, fn, item, Value::integer(static_cast<Int>(i))));
    }
    return Value::array(std::move(out));
}

Value concat(CallContext&, Args args) {
    Array out = args[0]->as_array();
    const Array& tail = args[1]->as_array();
    out.insert(out.end(), tail.begin(), tail.end());
    return Value::array(std::move(out));
}

Value equals(CallContext& ctx, Args args) {
    const auto eq = values_equal(*args[0], *args[1]);
    if (!eq) throw_error(ErrorKind::FunctionNotFound, "Function not found: == (elements)", ctx.position());
    return Value::boolean(*eq);
}

Value not_equals(CallContext& ctx, Args args) { return Value::boolean(!equals(ctx, args).as_bool()); }

}  // namespace

void register_array(Engine& engine) {
    engine.register_fn("len", {kArray}, len);
    engine.register_getter("len", kArray, len);
    engine.register_fn("is_empty", {kArray}, is_empty);
    engine.register_getter("is_empty", kArray, is_empty);
    engine.register_fn("push", {kArray, kAny}, push, FnFlags::Mutating);
    engine.register_fn("contains", {kArray, kAny}, contains);
    engine.register_fn("filter", {kArray, kFnPtr}, filter);
    engine.register_fn("map", {kArray, kFnPtr}, map);
    engine.register_fn("+", {kArray, kArray}, concat);
    engine.register_fn("==", {kArray, kArray}, equals);
    engine.register_fn("!=", {kArray, kArray}, not_equals);
}

}  // namespace rhai::packages
