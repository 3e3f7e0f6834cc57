#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/sprite.hpp"

namespace render {

// The most pixels one upscaled picture may have.
inline constexpr std::uint64_t max_upscaled_pixels = 16777216;

// Every pixel repeated `factor` times in each direction; factor 0 gives an
// empty 0 x 0 sprite, and so does a sprite whose pixel count is not
// width x height or whose enlarged size does not fit.
assets::Sprite nearest(const assets::Sprite& sprite, std::size_t factor);

// The picture enlarged by 1 (a copy), 2 (Scale2x), 3 (Scale3x) or 4 (Scale2x
// twice). Fails with "scale must be 1, 2, 3 or 4", "invalid indexed image"
// (empty, or not width x height pixels) or "derived image exceeds pixel
// limit". Transparent (256) is compared like any other value.
assets::Sprite upscale(const assets::Sprite& sprite, std::size_t scale);

}  // namespace render
