#pragma once

#include <string_view>

#include "rhai/engine.hpp"

// The standard function packages. Each adds its functions to an engine; the
// interpreter itself knows only the built-in operators.
namespace rhai::packages {

void register_arithmetic(Engine& engine);
void register_basic_string(Engine& engine);
void register_iteration(Engine& engine);
void register_fn_ptr(Engine& engine);
void register_bit_field(Engine& engine);
void register_logic(Engine& engine);
void register_basic_math(Engine& engine);
void register_array(Engine& engine);
void register_map(Engine& engine);
void register_more_string(Engine& engine);

// All ten, in the order above.
void register_standard(Engine& engine);

// A one-argument function callable both as `f(x)`/`x.f()` and as the
// property `x.f`.
inline void register_method_property(Engine& engine, std::string_view name, TypeMask receiver, NativeFn fn) {
    engine.register_fn(std::string(name), {receiver}, fn);
    engine.register_getter(name, receiver, fn);
}

}  // namespace rhai::packages
