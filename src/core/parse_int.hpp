#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>

#include "core/error.hpp"

// Integer parsing with the well-known error texts that file formats and
// records quote: an optional sign ('+' always, '-' for signed types), then
// digits of the radix and nothing else. No whitespace, no radix prefix.
namespace core {

enum class ParseIntError { Empty, InvalidDigit, PosOverflow, NegOverflow };

// The fixed text of each failure.
constexpr std::string_view message(ParseIntError error) {
    switch (error) {
        case ParseIntError::Empty: return "cannot parse integer from empty string";
        case ParseIntError::InvalidDigit: return "invalid digit found in string";
        case ParseIntError::PosOverflow: return "number too large to fit in target type";
        case ParseIntError::NegOverflow: return "number too small to fit in target type";
    }
    return "invalid digit found in string";
}

namespace detail {
constexpr std::optional<unsigned> digit_value(char c, unsigned radix) {
    unsigned value = 36;
    if (c >= '0' && c <= '9') value = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'z') value = static_cast<unsigned>(c - 'a') + 10;
    else if (c >= 'A' && c <= 'Z') value = static_cast<unsigned>(c - 'A') + 10;
    if (value >= radix) return std::nullopt;
    return value;
}
}  // namespace detail

// Parses `text` in `radix` (2 to 36). Digits are taken left to right; the
// first character that is not a digit, or the first step that leaves the
// type's range, decides the error, whichever comes first. A lone sign is an
// invalid digit.
template <std::integral T>
    requires(!std::same_as<T, bool>)
constexpr std::variant<T, ParseIntError> try_parse_int(std::string_view text, unsigned radix = 10) {
    if (text.empty()) return ParseIntError::Empty;
    bool negative = false;
    if (text.size() > 1 && text.front() == '+') {
        text.remove_prefix(1);
    } else if constexpr (std::is_signed_v<T>) {
        if (text.size() > 1 && text.front() == '-') {
            negative = true;
            text.remove_prefix(1);
        }
    }
    T result = 0;
    const T base = static_cast<T>(radix);
    for (char c : text) {
        const auto digit = detail::digit_value(c, radix);
        if (!digit) return ParseIntError::InvalidDigit;
        T scaled{};
        if (__builtin_mul_overflow(result, base, &scaled)) {
            return negative ? ParseIntError::NegOverflow : ParseIntError::PosOverflow;
        }
        const T d = static_cast<T>(*digit);
        if (negative ? __builtin_sub_overflow(scaled, d, &result) : __builtin_add_overflow(scaled, d, &result)) {
            return negative ? ParseIntError::NegOverflow : ParseIntError::PosOverflow;
        }
    }
    return result;
}

// As try_parse_int; a failure is a core::Error with the fixed text.
template <std::integral T>
    requires(!std::same_as<T, bool>)
T parse_int(std::string_view text, unsigned radix = 10) {
    auto parsed = try_parse_int<T>(text, radix);
    if (const auto* error = std::get_if<ParseIntError>(&parsed)) throw Error(std::string(message(*error)));
    return std::get<T>(parsed);
}

}  // namespace core
