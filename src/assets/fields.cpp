#include "assets/fields.hpp"

#include <limits>

#include "core/error.hpp"

namespace assets {

namespace {

// Checks that `width` bytes at `offset` lie inside `bytes`.
void check_field(Bytes bytes, std::size_t offset, std::size_t width, const char* overflow, const char* truncated) {
    if (offset > std::numeric_limits<std::size_t>::max() - width) throw core::Error(overflow);
    if (offset + width > bytes.size()) throw core::Error(truncated);
}

}  // namespace

std::int16_t i16_at(Bytes bytes, std::size_t offset) {
    check_field(bytes, offset, 2, "16-bit field offset overflow", "truncated 16-bit field");
    const auto value = static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
    return static_cast<std::int16_t>(value);
}

std::int32_t i32_at(Bytes bytes, std::size_t offset) {
    check_field(bytes, offset, 4, "32-bit field offset overflow", "truncated 32-bit field");
    const std::uint32_t value = static_cast<std::uint32_t>(bytes[offset]) |
                                (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
                                (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
                                (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
    return static_cast<std::int32_t>(value);
}

}  // namespace assets
