/*
 * Turns the demo's palette-index pictures into RGBA images: ground tiles and ship banks are drawn
 * at a scale, then rgba_of looks each index up in the demo palette.
 */
#include "synthetic/demo_hd.hpp"

#include "synthetic/demo_palette.hpp"
#include "synthetic/demo_tiles.hpp"
#include "synthetic/flight_pictures.hpp"

namespace synthetic {

core::RgbaImage rgba_of(const assets::Sprite& sprite, const GamePalette& palette) {
    core::RgbaImage image{static_cast<std::uint32_t>(sprite.width), static_cast<std::uint32_t>(sprite.height),
                          Bytes(sprite.pixels.size() * 4)};
    for (std::size_t i = 0; i < sprite.pixels.size(); ++i) {
        const std::uint16_t v = sprite.pixels[i];
        // Indices above 255 are skipped, leaving that pixel's four bytes as constructed, alpha
        // included.
        if (v > 255) continue;
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint8_t six = palette.colours[v][k];
            // Widens a six-bit level to eight bits by repeating its top bits: 63 gives 252 | 3 =
            // 255, and 32 gives 128 | 2 = 130.
            image.pixels[4 * i + k] = static_cast<std::uint8_t>((six << 2) | (six >> 4));
        }
        image.pixels[4 * i + 3] = 255;
    }
    return image;
}

core::RgbaImage hd_ground_tile(std::size_t tileset, std::size_t tile, std::int32_t scale) {
    return rgba_of(tiles::draw_ground(tileset, tiles::sector_tile(tile), scale), demo_palette());
}

core::RgbaImage hd_ship(std::size_t set, std::int32_t bank, std::int32_t scale) {
    const GamePalette palette = demo_palette();
    return rgba_of(flight_ship(palette, set, bank, scale), palette);
}

}  // namespace synthetic
