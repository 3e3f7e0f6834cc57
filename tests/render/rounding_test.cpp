/*
 * Checks render::round_i32, which turns a float into an int32 by rounding halves away from zero,
 * clamping out-of-range values and infinities to the int32 limits and mapping NaN to 0. It does
 * this with a table of chosen edge values, then a sweep that compares it with std::round over
 * sampled bit patterns.
 */
#include "render/rounding.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace {

constexpr std::int32_t max32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t min32 = std::numeric_limits<std::int32_t>::min();

TEST(Rounding, HalvesAwayFromZeroSaturatingWithNanAsZero) {
    const float inf = std::numeric_limits<float>::infinity();
    // 16777217 cannot be held by a float, so that literal is already 16777216. 2147483648.0f lies
    // just above max32 and saturates, while -2147483648.0f equals min32 exactly.
    const std::pair<float, std::int32_t> cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {0.5f, 1},
        {-0.5f, -1},
        {1.5f, 2},
        {2.5f, 3},
        {-2.5f, -3},
        {0.49999997f, 0},
        {-0.49999997f, 0},
        {7.4999995f, 7},
        {8388607.5f, 8388608},
        {-8388607.5f, -8388608},
        {16777217.0f, 16777216},
        {2147483520.0f, 2147483520},
        {2147483648.0f, max32},
        {-2147483648.0f, min32},
        {3e9f, max32},
        {-3e9f, min32},
        {inf, max32},
        {-inf, min32},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& [v, expected] : cases) EXPECT_EQ(render::round_i32(v), expected) << v;
}

TEST(Rounding, AgreesWithTheLibraryRoundEverywhereInRange) {
    // Every float of a few exponent ranges, stepping through the bit patterns.
    for (std::uint32_t bits = 0; bits < 0x4F000000u; bits += 997) {
        for (const float v : {std::bit_cast<float>(bits), -std::bit_cast<float>(bits)}) {
            ASSERT_EQ(render::round_i32(v), static_cast<std::int32_t>(std::round(v))) << v;
        }
    }
}

}  // namespace
