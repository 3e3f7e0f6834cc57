/*
 * Widens each component by shifting it up two bits and filling those bits with its own top two
 * bits, so 0 stays 0 and 32 becomes 128 + 2 = 130.
 */
#include "assets/palette.hpp"

#include <algorithm>

namespace assets {

Palette decode_palette(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != palette_bytes) throw core::Error("palette must contain 768 bytes");
    Palette out{};
    std::transform(bytes.begin(), bytes.end(), out.begin(), [](std::uint8_t v) {
        const unsigned m = std::min<unsigned>(v, 63);
        return static_cast<std::uint8_t>(m * 4 + m / 16);
    });
    return out;
}

}  // namespace assets
