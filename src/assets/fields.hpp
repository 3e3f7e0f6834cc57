#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/error.hpp"

// Bounded little-endian field readers. Every decoder of the game's binary
// formats reads through these, so a cut-off field always reports the same
// message: "truncated 16-bit field", "truncated 32-bit field",
// "16-bit field offset overflow" or "32-bit field offset overflow".
namespace assets {

using Bytes = std::span<const std::uint8_t>;

// The error of a field of `width` bytes at `offset` that `bytes` does not
// hold; out of line, as decoders read fields in tight loops.
[[noreturn]] void field_fault(std::size_t offset, std::size_t width);

inline std::int16_t i16_at(Bytes bytes, std::size_t offset) {
    if (offset >= bytes.size() || bytes.size() - offset < 2) field_fault(offset, 2);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8)));
}

inline std::int32_t i32_at(Bytes bytes, std::size_t offset) {
    if (offset >= bytes.size() || bytes.size() - offset < 4) field_fault(offset, 4);
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
        (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) | (static_cast<std::uint32_t>(bytes[offset + 3]) << 24));
}

// The same fields read as unsigned bits, for formats that store them so.
inline std::uint16_t u16_at(Bytes bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(i16_at(bytes, offset));
}
inline std::uint32_t u32_at(Bytes bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(i32_at(bytes, offset));
}

}  // namespace assets
