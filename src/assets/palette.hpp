#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/error.hpp"

namespace assets {

inline constexpr std::size_t palette_colours = 256;
inline constexpr std::size_t palette_bytes = 3 * palette_colours;

// 256 colours of 8-bit red, green and blue, in palette-index order.
using Palette = std::array<std::uint8_t, palette_bytes>;

// Widens the game's 6-bit palette to 8 bits per component: v (at most 63)
// becomes v * 4 + v / 16, so 63 reaches 255; larger values give 255. Fails
// with "palette must contain 768 bytes" for any other length.
Palette decode_palette(std::span<const std::uint8_t> bytes);

}  // namespace assets
