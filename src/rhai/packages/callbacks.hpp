#pragma once

#include <initializer_list>
#include <span>

#include "rhai/engine.hpp"

// Calling the closures that array and map functions take. A callback may
// declare every argument the function offers, or leave out the trailing extra
// one (an index); when it declares one fewer still, the item at `this_at` is
// bound to `this` instead of being passed.
namespace rhai::packages {

struct Callback {
    CallContext& ctx;
    const FnPtr& fn;

    // `args` are consumed. `extra` is passed last when the callback takes it.
    Value operator()(std::span<Value> args, const Value* extra = nullptr, int this_at = -1) const;

    // An element with `this` bound to it (by reference) and the index as the
    // optional argument: the form of `for_each`.
    Value on_element(Value& element, Int index) const;
};

// The callback argument of a function: a function pointer, or the name of a
// function as text (the older, deprecated form of the same call).
FnPtr callback_fn(const Value& arg);

// A callback's answer to a yes/no question: anything but `true` is no.
inline bool truthy(const Value& v) { return v.is_bool() && v.as_bool(); }

}  // namespace rhai::packages
