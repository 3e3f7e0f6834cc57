#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/sprite.hpp"
#include "core/rgba_image.hpp"
#include "synthetic/writers.hpp"

// HD art in the demo's own style, for the HD pack samples: the demo's
// pictures drawn again in finer detail, as PNG-ready images.
namespace synthetic {

// A palette-index picture in the palette's colours; transparent pixels clear.
core::RgbaImage rgba_of(const assets::Sprite& sprite, const GamePalette& palette);
// Tile `tile` of sector tileset `tileset` (1 to 3) at `scale` times its
// 32 x 32, in the demo palette's colours.
core::RgbaImage hd_ground_tile(std::size_t tileset, std::size_t tile, std::int32_t scale);
// Bank `bank` of ship set `set` at `scale` times its 32 x 32, in the demo
// palette's colours, clear around the craft.
core::RgbaImage hd_ship(std::size_t set, std::int32_t bank, std::int32_t scale);

}  // namespace synthetic
