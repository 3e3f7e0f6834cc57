#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

// Integer arithmetic with defined results. The game's rules wrap at 32 bits in
// places; those go through wrapping_*; everything else that could overflow
// goes through checked_* and treats an empty result as an error.
namespace core {

template <std::integral T>
constexpr T wrapping_add(T a, T b) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(static_cast<U>(a) + static_cast<U>(b)));
}

template <std::integral T>
constexpr T wrapping_sub(T a, T b) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(static_cast<U>(a) - static_cast<U>(b)));
}

template <std::integral T>
constexpr T wrapping_mul(T a, T b) {
    using U = std::make_unsigned_t<T>;
    // Promote small unsigned types to unsigned int so the product never goes
    // through signed int.
    using W = std::conditional_t<(sizeof(U) < sizeof(unsigned)), unsigned, U>;
    return static_cast<T>(static_cast<U>(static_cast<W>(static_cast<U>(a)) * static_cast<W>(static_cast<U>(b))));
}

template <std::integral T>
constexpr T wrapping_neg(T a) {
    return wrapping_sub<T>(T{0}, a);
}

template <std::integral T>
constexpr std::optional<T> checked_add(T a, T b) {
    T out{};
    if (__builtin_add_overflow(a, b, &out)) return std::nullopt;
    return out;
}

template <std::integral T>
constexpr std::optional<T> checked_sub(T a, T b) {
    T out{};
    if (__builtin_sub_overflow(a, b, &out)) return std::nullopt;
    return out;
}

template <std::integral T>
constexpr std::optional<T> checked_mul(T a, T b) {
    T out{};
    if (__builtin_mul_overflow(a, b, &out)) return std::nullopt;
    return out;
}

// Division truncating toward zero; empty for a zero divisor and for MIN / -1.
template <std::integral T>
constexpr std::optional<T> checked_div(T a, T b) {
    if (b == 0) return std::nullopt;
    if constexpr (std::is_signed_v<T>) {
        if (a == std::numeric_limits<T>::min() && b == -1) return std::nullopt;
    }
    return static_cast<T>(a / b);
}

// Remainder with the sign of the dividend; empty for a zero divisor.
template <std::integral T>
constexpr std::optional<T> checked_rem(T a, T b) {
    if (b == 0) return std::nullopt;
    if constexpr (std::is_signed_v<T>) {
        if (b == -1) return T{0};
    }
    return static_cast<T>(a % b);
}

// Division and remainder that wrap like the two's-complement machine: MIN / -1
// gives MIN. The divisor must not be zero.
template <std::integral T>
constexpr T wrapping_div(T a, T b) {
    if constexpr (std::is_signed_v<T>) {
        if (b == -1) return wrapping_neg(a);
    }
    return static_cast<T>(a / b);
}

template <std::integral T>
constexpr T wrapping_rem(T a, T b) {
    if constexpr (std::is_signed_v<T>) {
        if (b == -1) return T{0};
    }
    return static_cast<T>(a % b);
}

// Shift left as the machine does on the unsigned bits.
template <std::integral T>
constexpr T wrapping_shl(T a, unsigned shift) {
    using U = std::make_unsigned_t<T>;
    using W = std::conditional_t<(sizeof(U) < sizeof(unsigned)), unsigned, U>;
    return static_cast<T>(static_cast<U>(static_cast<W>(static_cast<U>(a)) << (shift % (sizeof(T) * 8))));
}

}  // namespace core
