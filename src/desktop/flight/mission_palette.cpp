#include <algorithm>

#include "desktop/host/host.hpp"

namespace desktop {

// Darkens a colour by `steps` levels of the game's 6-bit palette.
Colour mission_palette(Colour colour, std::uint8_t steps) {
    for (auto& component : colour) {
        const int level = std::max((component >> 2) - static_cast<int>(steps), 0);
        component = static_cast<std::uint8_t>((level << 2) | (level >> 4));
    }
    return colour;
}

}  // namespace desktop
