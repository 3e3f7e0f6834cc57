#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/palette.hpp"

// Palette indices for HD colours: the renderer draws indices, so every HD
// pixel becomes the nearest entry of the group the game's pixel belongs to.
namespace hd {

// Palette groups: 0 to 239 ordinary, two animated groups, and 250 to 255,
// which HD art never replaces.
inline constexpr unsigned first_animated_group = 240;
inline constexpr unsigned second_animated_group = 245;
inline constexpr unsigned first_fixed_index = 250;
inline constexpr unsigned palette_entries = 256;

// Presentation scales of HD sprites: 1 to 4.
inline constexpr std::size_t max_presentation_scale = 4;

// HD pixels of less alpha stay transparent.
inline constexpr std::uint8_t opaque_alpha = 128;

// The index in [lo, hi) whose colour is nearest to (r, g, b) by squared
// distance; the lowest index on equal distances. `lo` must be below `hi`.
std::uint8_t closest_in_range(const assets::Palette& palette, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                              unsigned lo, unsigned hi);

// The squared distance of (r, g, b) to a palette entry.
int colour_distance(const assets::Palette& palette, unsigned index, std::uint8_t r, std::uint8_t g, std::uint8_t b);

}  // namespace hd
