/*
 * Tests the little-endian readers i32_at, i16_at, u32_at and u16_at, which read a fixed-width
 * integer at a byte offset in a span, and the core::Error text each gives when the field runs past
 * the end or when offset plus width overflows size_t.
 */
#include "assets/fields.hpp"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>

namespace {

// Turns a read into its decimal text or the error message, so successes and failures compare as
// strings.
template <typename Read>
std::string outcome(Read read) {
    try {
        return std::to_string(read());
    } catch (const core::Error& error) {
        return error.what();
    }
}

TEST(Fields, LittleEndianSignedReadsAndTheirLimits) {
    const std::array<std::uint8_t, 4> bytes{0xFE, 0xFF, 0x34, 0x82};
    constexpr auto max = std::numeric_limits<std::size_t>::max();
    struct Case {
        std::size_t offset;
        bool wide;
        std::string expected;
    };
    // With max the largest size_t, max - 3 plus 4 overflows while max - 4 plus 4 does not and only
    // runs past the four bytes; 16-bit reads split the same way at max - 1 and max - 2. FE FF
    // reads as -2.
    const Case cases[] = {
        {0, true, std::to_string(static_cast<std::int32_t>(0x8234FFFEu))},
        {1, true, "truncated 32-bit field"},
        {4, true, "truncated 32-bit field"},
        {max, true, "32-bit field offset overflow"},
        {max - 3, true, "32-bit field offset overflow"},
        {max - 4, true, "truncated 32-bit field"},
        {0, false, "-2"},
        {2, false, std::to_string(static_cast<std::int16_t>(0x8234))},
        {3, false, "truncated 16-bit field"},
        {max, false, "16-bit field offset overflow"},
        {max - 1, false, "16-bit field offset overflow"},
        {max - 2, false, "truncated 16-bit field"},
    };
    for (const auto& c : cases) {
        const auto got = c.wide ? outcome([&] { return assets::i32_at(bytes, c.offset); })
                                : outcome([&] { return assets::i16_at(bytes, c.offset); });
        EXPECT_EQ(got, c.expected) << c.offset << (c.wide ? " i32" : " i16");
    }
    EXPECT_EQ(assets::u32_at(bytes, 0), 0x8234FFFEu);
    EXPECT_EQ(assets::u16_at(bytes, 0), 0xFFFEu);
}

}  // namespace
