/*
 * Checks core::parse_int and core::try_parse_int against expected outcomes for unsigned, signed
 * and differently sized integer types in radix 16 and 10. A helper turns each parse into one
 * string, the decimal value or the error text, so one table can hold successes next to the four
 * failure messages. The non-throwing form is checked to return the failure kind or the value in a
 * variant instead of throwing.
 */
#include "core/parse_int.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr std::string_view kInvalid = "invalid digit found in string";
constexpr std::string_view kTooLarge = "number too large to fit in target type";
constexpr std::string_view kTooSmall = "number too small to fit in target type";
constexpr std::string_view kEmpty = "cannot parse integer from empty string";

// On success std::to_string prints the value; an int8_t is promoted to int first, so "-128" comes
// back as digits rather than as a character.
template <typename T>
std::string outcome(std::string_view text, unsigned radix) {
    try {
        return std::to_string(core::parse_int<T>(text, radix));
    } catch (const core::Error& error) {
        return error.what();
    }
}

struct Case {
    std::string_view text;
    unsigned radix;
    std::string_view expected;
};

// A leading '+' and leading zeros are accepted and hex letters of either case count. A "0x"
// prefix, a '-' on an unsigned type, a lone or doubled sign and a leading space are all reported
// as invalid digits.
TEST(ParseInt, Unsigned32) {
    const Case cases[] = {
        {"c2", 16, "194"},
        {"C2", 16, "194"},
        {"+c2", 16, "194"},
        {"00000000c2", 16, "194"},
        {"ffffffff", 16, "4294967295"},
        {"100000000", 16, kTooLarge},
        {"0xc2", 16, kInvalid},
        {"-1", 16, kInvalid},
        {"+", 16, kInvalid},
        {"-", 16, kInvalid},
        {"++1", 16, kInvalid},
        {" 1", 16, kInvalid},
        {"g", 16, kInvalid},
        {"", 16, kEmpty},
        {"4294967295", 10, "4294967295"},
        {"4294967296", 10, kTooLarge},
        // Digits are judged left to right: the overflow comes before the 'x'.
        {"99999999999x", 10, kTooLarge},
        {"1x99999999999", 10, kInvalid},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outcome<std::uint32_t>(c.text, c.radix), c.expected) << c.text;
    }
}

TEST(ParseInt, SignedAndWide) {
    EXPECT_EQ(outcome<std::int32_t>("-2147483648", 10), "-2147483648");
    // One below the int32 minimum is reported as too small, a different message from the positive
    // overflow on the next line.
    EXPECT_EQ(outcome<std::int32_t>("-2147483649", 10), kTooSmall);
    EXPECT_EQ(outcome<std::int32_t>("2147483648", 10), kTooLarge);
    EXPECT_EQ(outcome<std::int32_t>("+2147483647", 10), "2147483647");
    EXPECT_EQ(outcome<std::int32_t>("--1", 10), kInvalid);
    EXPECT_EQ(outcome<std::uint64_t>("18446744073709551615", 10), "18446744073709551615");
    EXPECT_EQ(outcome<std::uint64_t>("18446744073709551616", 10), kTooLarge);
    EXPECT_EQ(outcome<std::int8_t>("-128", 10), "-128");
    EXPECT_EQ(outcome<std::uint8_t>("256", 10), kTooLarge);
}

TEST(ParseInt, NonThrowingFormReportsTheKind) {
    EXPECT_EQ(std::get<core::ParseIntError>(core::try_parse_int<std::uint16_t>("70000")),
              core::ParseIntError::PosOverflow);
    EXPECT_EQ(std::get<std::uint16_t>(core::try_parse_int<std::uint16_t>("7")), 7);
}

}  // namespace
