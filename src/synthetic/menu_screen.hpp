#pragma once

#include <cstddef>

#include "core/rgba_image.hpp"
#include "render/canvas.hpp"

// A menu frame as the menus draw one, and a briefing strip, for the menu
// artwork's benchmarks and gallery.
namespace synthetic {

// A 320 x 200 menu canvas at `scale`: tinted panels and rows, fixed-colour
// frames, text in palette and fixed colours, the briefing strip at (160, 66)
// and the artwork showing everywhere else.
render::Canvas menu_screen(std::size_t scale);

// A strip of `cells` pictures of 132 x 70, each a ship over ground in the
// sample game palette, the ship further up in every cell.
core::RgbaImage briefing_strip(std::size_t cells);

}  // namespace synthetic
