/*
 * Lays out and checks derived-frame cache files: the 80-byte header from derived_header, followed
 * by the raw pixels. decode_derived_file is given the key and size the caller expects. It rejects
 * a file whose length, magic, dimensions, key or pixel checksum disagree. derived_pixel_bytes
 * bounds the size before anything is read.
 */
#include <algorithm>

#include "core/error.hpp"
#include "hd/disk_cache.hpp"

namespace hd {

namespace {

// Header layout: the magic at 0 (8 bytes), width at 8, height at 12, the 32-byte key at 16 and the
// 32-byte pixel checksum at 48, which ends at 80.
constexpr std::size_t width_offset = 8;
constexpr std::size_t height_offset = 12;
constexpr std::size_t key_offset = 16;
constexpr std::size_t checksum_offset = 48;

// Little-endian: 0x01020304 is stored as 04 03 02 01. get_u32 reassembles it the same way.
void put_u32(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t get_u32(const std::uint8_t* in) {
    return std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16 | std::uint32_t{in[3]} << 24;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::string derived_file_name(const core::Sha256Digest& key) {
    return hex_digest(key) + std::string(derived_extension);
}

// The length and suffix are tested first, so all_of scans only the first 64 characters. Uppercase
// digits pass, although derived_file_name writes lowercase.
bool is_derived_file_name(std::string_view name) {
    return name.size() == derived_name_length && name.ends_with(derived_extension) &&
           std::all_of(name.begin(), name.end() - static_cast<std::ptrdiff_t>(derived_extension.size()), is_hex_digit);
}

std::array<std::uint8_t, derived_header_bytes> derived_header(const core::Sha256Digest& key,
                                                              const assets::RgbaImage& image) {
    std::array<std::uint8_t, derived_header_bytes> header{};
    std::copy(derived_magic.begin(), derived_magic.end(), header.begin());
    put_u32(header.data() + width_offset, image.width);
    put_u32(header.data() + height_offset, image.height);
    std::copy(key.begin(), key.end(), header.begin() + key_offset);
    const auto checksum = core::sha256(image.pixels);
    std::copy(checksum.begin(), checksum.end(), header.begin() + checksum_offset);
    return header;
}

std::vector<std::uint8_t> encode_derived_file(const core::Sha256Digest& key, const assets::RgbaImage& image) {
    const auto header = derived_header(key, image);
    std::vector<std::uint8_t> bytes(header.size() + image.pixels.size());
    std::copy(header.begin(), header.end(), bytes.begin());
    std::copy(image.pixels.begin(), image.pixels.end(), bytes.begin() + static_cast<std::ptrdiff_t>(header.size()));
    return bytes;
}

std::uint64_t derived_pixel_bytes(std::uint32_t width, std::uint32_t height) {
    // Widened to 64 bits before multiplying, so large sizes cannot wrap. For example, 1024 x 1024
    // gives 4194304 bytes, within the limit, while 2048 x 2049 gives 16785408 and is refused.
    const std::uint64_t bytes = std::uint64_t{width} * 4 * height;
    if (bytes > max_derived_pixel_bytes) throw core::Error("derived cache exceeds pixel limit");
    return bytes;
}

assets::RgbaImage decode_derived_file(std::span<const std::uint8_t> bytes, const core::Sha256Digest& key,
                                      std::uint32_t width, std::uint32_t height) {
    const std::uint64_t pixel_bytes = derived_pixel_bytes(width, height);
    // The exact length is checked before any header field is read, so the fixed offsets below can
    // never run past the span.
    if (bytes.size() != derived_header_bytes + pixel_bytes) throw core::Error("derived cache changed while reading");
    if (!std::equal(derived_magic.begin(), derived_magic.end(), bytes.begin())) {
        throw core::Error("derived cache version mismatch");
    }
    if (get_u32(&bytes[width_offset]) != width || get_u32(&bytes[height_offset]) != height) {
        throw core::Error("derived cache dimensions mismatch");
    }
    if (!std::equal(key.begin(), key.end(), bytes.begin() + key_offset)) throw core::Error("derived cache key mismatch");
    // The size check has already fixed this tail to width * 4 * height bytes, and the checksum
    // covers exactly it.
    const auto pixels = bytes.subspan(derived_header_bytes);
    const auto checksum = core::sha256(pixels);
    if (!std::equal(checksum.begin(), checksum.end(), bytes.begin() + checksum_offset)) {
        throw core::Error("derived cache checksum mismatch");
    }
    return {width, height, std::vector<std::uint8_t>(pixels.begin(), pixels.end())};
}

}  // namespace hd
