#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace synthetic {

using Bytes = std::vector<std::uint8_t>;

// Appends little-endian fields, so fixtures are written field by field.
class ByteWriter {
public:
    ByteWriter& u8(std::uint8_t v);
    ByteWriter& i16(std::int16_t v);
    ByteWriter& u16(std::uint16_t v);
    ByteWriter& i32(std::int32_t v);
    ByteWriter& u32(std::uint32_t v);
    ByteWriter& bytes(std::span<const std::uint8_t> v);
    ByteWriter& text(std::string_view v);
    ByteWriter& zeros(std::size_t n);

    const Bytes& data() const { return data_; }
    Bytes take() { return std::move(data_); }

private:
    Bytes data_;
};

// Overwrites a little-endian field in place (for corrupting fixtures).
void put_i16(Bytes& bytes, std::size_t offset, std::int16_t v);
void put_i32(Bytes& bytes, std::size_t offset, std::int32_t v);

Bytes to_bytes(std::string_view text);

// zlib's output for a stream it inflates whole (checksum checked, nothing
// after it) to at most `max_output` bytes and a little more; nothing for
// any other. The reference for the inflater of our own.
std::optional<Bytes> zlib_inflate(std::span<const std::uint8_t> stream, std::size_t max_output = SIZE_MAX);

}  // namespace synthetic
