#pragma once

#include <cstdint>
#include <span>

namespace menu_art {

// The PNG bytes of the built-in menu background (8-bit RGB, 1586 x 992),
// drawn by tools/menu_background.cpp and compiled in from
// menu_background.png.
std::span<const std::uint8_t> bundled_png();

}  // namespace menu_art
