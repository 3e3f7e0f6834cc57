/*
 * Builds the engine every script test runs in: standard packages, tight call-depth,
 * expression-depth, operation and size limits, no modules, eval and import disabled, and print and
 * debug output swallowed. Sandbox applies this setup in its constructor and runs source by
 * compiling it and then evaluating it.
 */
#pragma once

#include <string>
#include <string_view>

#include "rhai/engine.hpp"
#include "rhai/packages/packages.hpp"

namespace rhai::testing {

// An engine set up the way the game's script runtime uses it.
inline void configure_sandbox(Engine& engine) {
    packages::register_standard(engine);
    Limits& limits = engine.limits();
    limits.max_call_levels = 32;
    limits.max_expr_depth = 64;
    limits.max_function_expr_depth = 32;
    limits.max_operations = 100000;
    limits.max_modules = 0;
    limits.max_string_size = 16384;
    limits.max_array_size = 4096;
    limits.max_map_size = 16384;
    engine.disable_keyword("eval");
    engine.disable_keyword("import");
    engine.on_print([](std::string_view) {});
    engine.on_debug([](std::string_view, std::string_view, Position) {});
}

struct Sandbox {
    Sandbox() { configure_sandbox(engine); }
    Value run(std::string_view source) { return engine.eval(engine.compile(source)); }
    Engine engine;
};

}  // namespace rhai::testing
