#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "assets/palette.hpp"
#include "assets/sprite.hpp"
#include "simulation/records.hpp"

// Synthetic pictures and palettes for renderer tests, benchmarks and the
// gallery tool.
namespace synthetic {

// A roughly ship-shaped sprite of size x size: a pointed hull shaded from
// `first` to `first` + 7, a darker rim, transparent around it.
assets::Sprite ship_sprite(std::size_t size, std::uint8_t first);

// A width x height picture of ground: blocks of two alternating colours from
// `first`, with a diagonal stripe, fully opaque.
assets::Sprite ground_picture(std::size_t width, std::size_t height, std::uint8_t first);

// A 6-bit game palette: 0-63 greys, 64-127 greens, 128-191 blues, 192-239
// warm colours from red to yellow, 240-255 magenta; 1 to 5 are yellows for
// fonts.
std::array<std::uint8_t, 768> sample_game_palette();

// An arc between two fixed points.
simulation::LightningArc lightning_arc(std::int32_t x, std::int32_t y, std::int32_t to_x, std::int32_t to_y,
                                       std::uint32_t age = 0, std::uint32_t seed = 4242, std::uint32_t lifetime = 6);

// Three lightning arcs of a lifetime of 6 and seed 4242: short (30, 40)-(60, 60) at age 0,
// middle (40, 150)-(140, 110) at age 1, long (170, 20)-(300, 190) at age 2.
std::vector<simulation::LightningArc> sample_arcs();

}  // namespace synthetic
