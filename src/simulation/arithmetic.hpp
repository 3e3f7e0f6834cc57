#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/wrapping.hpp"

// Small integer helpers of the flight rules. Positions, speeds and health wrap
// at 32 bits (core::wrapping_*); money, counts and arc ends saturate instead.
namespace simulation {

constexpr std::int32_t wrapping_abs(std::int32_t v) {
    return v < 0 ? core::wrapping_neg(v) : v;
}

constexpr std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t sum = a + b;
    return sum < a ? std::numeric_limits<std::uint32_t>::max() : sum;
}

constexpr std::int32_t saturating_add(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = std::int64_t{a} + std::int64_t{b};
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// A signed amount added to an unsigned count, clamped to the count's range.
constexpr std::uint32_t clamped_add(std::uint32_t a, std::int64_t delta) {
    const std::int64_t sum = std::int64_t{a} + delta;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(sum, 0, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace simulation
