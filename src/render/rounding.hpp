#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Every float-to-integer conversion of the renderer goes through these, so
// positions land on the same pixels everywhere and no conversion is undefined.
namespace render {

// A float already holding an integral value (or one to be cut toward zero) as
// signed 32 bits: values beyond the range saturate, NaN gives 0.
inline std::int32_t saturate_i32(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// The nearest integer, halves away from zero, saturated as above: what
// saturate_i32(std::round(v)) gives, without the library call that would
// dominate per-pixel loops.
inline std::int32_t round_i32(float v) {
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return saturate_i32(v);
    const auto whole = static_cast<std::int32_t>(v);
    // Exact: v and its truncation are within one unit of each other.
    const float fraction = v - static_cast<float>(whole);
    return whole + static_cast<std::int32_t>(fraction >= 0.5f) - static_cast<std::int32_t>(fraction <= -0.5f);
}

}  // namespace render
