#pragma once

#include <cstdint>

namespace rhai {

// Engine limits; zero means unlimited for the operation and size limits.
struct Limits {
    std::uint32_t max_call_levels = 64;
    std::uint32_t max_expr_depth = 64;
    std::uint32_t max_function_expr_depth = 32;
    std::uint64_t max_operations = 0;
    std::uint32_t max_modules = 0;
    std::uint64_t max_string_size = 0;
    std::uint64_t max_array_size = 0;
    std::uint64_t max_map_size = 0;
};

// Values may nest deeper than this only through element assignments; walking
// them (printing, comparing, converting) refuses past it so that no script
// can exhaust the native stack.
inline constexpr int kMaxValueNesting = 1024;

// Hard ceilings that hold whatever the configured limits say, so that the
// parser's and evaluator's native recursion stays well inside the stack.
inline constexpr std::uint32_t kMaxExprDepthCeiling = 256;
inline constexpr std::uint32_t kMaxCallLevelsCeiling = 128;

}  // namespace rhai
