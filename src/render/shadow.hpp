#pragma once

#include <cstdint>
#include <span>

#include "assets/sprite.hpp"
#include "render/canvas.hpp"

namespace render {

// A shade table that moves every colour of a game palette (768 bytes of
// 6-bit components) by `shift` on each component, clamped to 0 to 63, and
// takes the entry nearest to that by Manhattan distance; on a tie the
// highest index wins.
ShadeTable legacy_light_table(std::span<const std::uint8_t, 768> game_palette, std::int32_t shift);

// Darkens, through `table`, the shadow of a ground object whose logical-size
// sprite has its top-left at logical (x, y): the sprite's shape 3 pixels to
// the left and 4 below.
void shade_ground_shadow(Canvas& canvas, const assets::Sprite& sprite, float x, float y, const ShadeTable& table);

// Darkens the shadow of a flying object: the sprite's shape 10 pixels left and
// 20 below, projected towards the middle of the screen by 5/7, each projected
// row darkened once.
void shade_air_shadow(Canvas& canvas, const assets::Sprite& sprite, float x, float y, const ShadeTable& table);

}  // namespace render
