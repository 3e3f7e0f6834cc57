#pragma once

#include "rhai/engine.hpp"

// Calling the closures that array and map functions take: with no
// parameters the element is bound to `this`; with one it is the argument; with
// two the index (or the value) follows.
namespace rhai::packages {

inline Value call_with_item(CallContext& ctx, const FnPtr& fn, Value& item, Value second) {
    if (ctx.can_call(fn, 2)) {
        Value args[2] = {item, std::move(second)};
        return ctx.call(fn, args);
    }
    if (ctx.can_call(fn, 1)) {
        Value args[1] = {item};
        return ctx.call(fn, args);
    }
    return ctx.call(fn, {}, &item);
}

}  // namespace rhai::packages
