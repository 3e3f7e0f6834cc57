#pragma once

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

}  // namespace rhai::packages
