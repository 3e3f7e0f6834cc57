#pragma once

#include "assets/png.hpp"

// What every derived frame must show, whether freshly derived or read back
// from the disk cache.
namespace hd {

// With `transparent` (the game's picture has transparent pixels) at least
// one pixel must have alpha 0; then at least one must be visible (alpha of
// 128 or more).
void validate_rgba(const assets::RgbaImage& image, bool transparent);

// A frame whose aspect was rounded to whole pixels must be fully opaque.
void validate_opaque_rounding(const assets::RgbaImage& image, bool rounding);

}  // namespace hd
