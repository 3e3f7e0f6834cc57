/*
 * Checks the wrapping and checked arithmetic helpers at their edges. Wrapping results reduce
 * modulo two to the type's bit width, and checked results are empty on overflow or a zero divisor.
 */
#include "core/wrapping.hpp"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace {

constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
constexpr auto kMax = std::numeric_limits<std::int32_t>::max();

TEST(Wrapping, WrapsAtThirtyTwoBits) {
    EXPECT_EQ(core::wrapping_add(kMax, 1), kMin);
    EXPECT_EQ(core::wrapping_sub(kMin, 1), kMax);
    EXPECT_EQ(core::wrapping_mul(kMax, 2), -2);
    EXPECT_EQ(core::wrapping_neg(kMin), kMin);
    // kMin / -1 would be kMax + 1, which wraps back to kMin.
    EXPECT_EQ(core::wrapping_div(kMin, -1), kMin);
    EXPECT_EQ(core::wrapping_rem(kMin, -1), 0);
    EXPECT_EQ(core::wrapping_shl(1, 31), kMin);
    // 0xFFFF * 0xFFFF is 0xFFFE0001; keeping the low 16 bits leaves 1.
    EXPECT_EQ(core::wrapping_mul<std::uint16_t>(0xFFFF, 0xFFFF), 1);
}

TEST(Wrapping, CheckedRefusesOverflowAndZeroDivisors) {
    EXPECT_FALSE(core::checked_add(kMax, 1));
    EXPECT_EQ(core::checked_add(kMax, -1), kMax - 1);
    EXPECT_FALSE(core::checked_mul<std::int64_t>(INT64_MAX, 2));
    EXPECT_FALSE(core::checked_div(5, 0));
    EXPECT_FALSE(core::checked_div(kMin, -1));
    // Division truncates toward zero: -7 / 2 is -3, and the remainder -1 takes the dividend's
    // sign.
    EXPECT_EQ(core::checked_div(-7, 2), -3);
    EXPECT_EQ(core::checked_rem(-7, 2), -1);
    // Unlike checked_div, the remainder of kMin by -1 is defined as 0 and is returned.
    EXPECT_EQ(core::checked_rem(kMin, -1), 0);
    EXPECT_FALSE(core::checked_rem(1, 0));
}

}  // namespace
