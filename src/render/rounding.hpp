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

// The nearest integer, halves away from zero, saturated as above.
inline std::int32_t round_i32(float v) { return saturate_i32(std::round(v)); }

}  // namespace render
