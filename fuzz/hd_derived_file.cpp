// Any bytes read back as a derived-frame cache file, for the key, width and
// height its own header names: either a refusal (core::Error) or a frame
// that writes back to exactly the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/error.hpp"
#include "hd/disk_cache.hpp"

namespace {

std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && offset + i < bytes.size(); ++i) value |= std::uint32_t{bytes[offset + i]} << (8 * i);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    core::Sha256Digest key{};
    for (std::size_t i = 0; i < key.size() && 16 + i < size; ++i) key[i] = bytes[16 + i];
    const std::uint32_t width = u32_at(bytes, 8);
    const std::uint32_t height = u32_at(bytes, 12);
    try {
        const assets::RgbaImage image = hd::decode_derived_file(bytes, key, width, height);
        const auto written = hd::encode_derived_file(key, image);
        if (!std::equal(written.begin(), written.end(), bytes.begin(), bytes.end())) __builtin_trap();
    } catch (const core::Error&) {
    }
    return 0;
}
