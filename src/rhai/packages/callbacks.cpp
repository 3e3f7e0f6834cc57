/*
 * Invokes script callbacks for array and map functions, trying call shapes in order of preference.
 * operator() first offers the extra argument, then the plain arguments, and last binds one
 * argument to `this`. on_element binds the element to `this` and passes the index only when the
 * callback accepts one argument.
 */
#include "rhai/packages/callbacks.hpp"

#include <vector>

#include "rhai/interp.hpp"

namespace rhai::packages {

Value Callback::operator()(std::span<Value> args, const Value* extra, int this_at) const {
    const std::size_t n = args.size();
    // extra is copied rather than moved because it is reached through a const pointer.
    if (extra != nullptr && ctx.can_call(fn, n + 1)) {
        ValueBuffer all(n + 1);
        for (std::size_t i = 0; i < n; ++i) all[i] = std::move(args[i]);
        all[n] = *extra;
        return ctx.call(fn, std::span<Value>(all.data(), n + 1));
    }
    // With no `this` position or no arguments, the plain call is made even when its arity does not
    // match.
    if (ctx.can_call(fn, n) || this_at < 0 || n == 0) return ctx.call(fn, args);
    // The item becomes `this`; the others keep their order.
    const auto at = static_cast<std::size_t>(this_at);
    Value self = std::move(args[at]);
    ValueBuffer rest(n - 1);
    for (std::size_t i = 0, k = 0; i < n; ++i) {
        if (i != at) rest[k++] = std::move(args[i]);
    }
    return ctx.call(fn, std::span<Value>(rest.data(), n - 1), &self);
}

FnPtr callback_fn(const Value& arg) {
    if (arg.is_fn_ptr()) return arg.as_fn_ptr();
    FnPtr named;
    // Any other value is read as text and used as the function's name.
    named.name = arg.as_string();
    return named;
}

Value Callback::on_element(Value& element, Int index) const {
    if (ctx.can_call(fn, 1)) {
        Value arg = Value::integer(index);
        return ctx.call(fn, std::span<Value>(&arg, 1), &element);
    }
    // Otherwise the callback gets no arguments, only `this`.
    return ctx.call(fn, {}, &element);
}

}  // namespace rhai::packages
