/*
 * Appends little-endian integers, raw bytes and text to a growing buffer, each method returning
 * the writer so calls chain. put_i16 and put_i32 overwrite fields in an existing buffer, and
 * zlib_inflate decompresses a zlib stream in 16 KiB chunks.
 */
#include "synthetic/bytes.hpp"

#include <zlib.h>

#include <array>

namespace synthetic {

ByteWriter& ByteWriter::u8(std::uint8_t v) {
    data_.push_back(v);
    return *this;
}

ByteWriter& ByteWriter::u16(std::uint16_t v) {
    // Low byte first, so 0x1234 is written as 34 12.
    data_.push_back(static_cast<std::uint8_t>(v));
    data_.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
}

// The cast keeps the bit pattern: -1 becomes FF FF.
ByteWriter& ByteWriter::i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }

ByteWriter& ByteWriter::u32(std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) data_.push_back(static_cast<std::uint8_t>(v >> shift));
    return *this;
}

ByteWriter& ByteWriter::i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }

ByteWriter& ByteWriter::bytes(std::span<const std::uint8_t> v) {
    data_.insert(data_.end(), v.begin(), v.end());
    return *this;
}

ByteWriter& ByteWriter::text(std::string_view v) {
    data_.insert(data_.end(), v.begin(), v.end());
    return *this;
}

ByteWriter& ByteWriter::zeros(std::size_t n) {
    data_.insert(data_.end(), n, 0);
    return *this;
}

void put_i16(Bytes& bytes, std::size_t offset, std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    // at() throws std::out_of_range instead of writing past the end.
    bytes.at(offset) = static_cast<std::uint8_t>(u);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(u >> 8);
}

void put_i32(Bytes& bytes, std::size_t offset, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (std::size_t i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(u >> (8 * i));
}

Bytes to_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::optional<Bytes> zlib_inflate(std::span<const std::uint8_t> stream, std::size_t max_output) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    Bytes out;
    std::array<std::uint8_t, 16384> buffer{};
    int code = Z_OK;
    // The limit is checked before each chunk, so the result can overrun max_output by up to one
    // 16384-byte chunk.
    while (code == Z_OK && out.size() <= max_output) {
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        code = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer.begin(), buffer.end() - z.avail_out);
    }
    // Any error code ends the loop. Bytes left after the stream end also make it fail.
    const bool whole = code == Z_STREAM_END && z.avail_in == 0;
    // Called on both paths so zlib's state is freed.
    inflateEnd(&z);
    if (!whole) return std::nullopt;
    return out;
}

}  // namespace synthetic
