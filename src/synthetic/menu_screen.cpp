/*
 * Draws a fixed menu frame on a render::Canvas using the small font. Also builds a briefing strip
 * that lays a ship sprite over a ground picture and maps each palette index through the sample
 * game palette to RGBA.
 */
#include "synthetic/menu_screen.hpp"

#include "assets/palette.hpp"
#include "render/font.hpp"
#include "synthetic/font_file.hpp"
#include "synthetic/pictures.hpp"

namespace synthetic {

render::Canvas menu_screen(std::size_t scale) {
    const auto font = render::BitmapFont::decode(small_font().bytes());
    render::Canvas canvas(scale);
    canvas.clear(256);
    // Title bar and the menu's list on the left.
    canvas.rect(0, 0, 320, 14, 259);
    font.text(canvas, 6, 4, "HANGAR - MISSION SELECT", 260);
    canvas.rect(8, 20, 144, 172, 257);
    // Nine rows sit 18 pixels apart, starting at y 26; row 2 is drawn as the chosen row, with its
    // own colours and text.
    for (std::int32_t i = 0; i < 9; ++i) {
        const bool chosen = i == 2;
        canvas.rect(12, 26 + 18 * i, 136, 14, chosen ? 262 : 258);
        font.text(canvas, 16, 30 + 18 * i, chosen ? "SECTOR 1 WAVE 3" : "SECTOR 1 WAVE 1", chosen ? 263 : 261);
    }
    // The briefing box: a frame, the strip and text below it.
    canvas.rect(156, 62, 140, 78, 263);
    canvas.rect(160, 66, 132, 70, 264);
    canvas.rect(156, 146, 156, 46, 258);
    font.text(canvas, 162, 152, "CREDITS 125000", 200);
    font.text(canvas, 162, 162, "Fly low over the river", 1);
    font.text(canvas, 162, 172, "and take out the bridge.", 1);
    return canvas;
}

core::RgbaImage briefing_strip(std::size_t cells) {
    const assets::Palette palette = assets::decode_palette(sample_game_palette());
    constexpr std::size_t w = 132, h = 70;
    const assets::Sprite ground = ground_picture(w * cells, h, 70);
    const assets::Sprite ship = ship_sprite(24, 192);
    core::RgbaImage strip{static_cast<std::uint32_t>(w * cells), static_cast<std::uint32_t>(h), {}};
    strip.pixels.resize(w * cells * h * 4);
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w * cells; ++x) {
            const std::size_t cell = x / w;
            // sx and sy are unsigned and wrap to large values above or left of the ship, but they
            // are only used after the range test below. In cell c the ship starts at x 54 within
            // the cell and at y 40 - 8c, so in cell 0 it covers y 40 to 63 and in cell 2 it covers
            // y 24 to 47.
            const std::size_t sx = x % w - 54, sy = y - (40 - 8 * cell);
            std::uint16_t v = ground.pixels[y * w * cells + x];
            if (x % w >= 54 && sx < 24 && y >= 40 - 8 * cell && sy < 24) {
                const std::uint16_t s = ship.pixels[sy * 24 + sx];
                if (s != assets::transparent) v = s;
            }
            std::uint8_t* p = strip.pixels.data() + (y * w * cells + x) * 4;
            // Each palette entry takes three bytes (red, green, blue), so index v starts at byte
            // 3v.
            p[0] = palette[3 * v];
            p[1] = palette[3 * v + 1];
            p[2] = palette[3 * v + 2];
            p[3] = 255;
        }
    }
    return strip;
}

}  // namespace synthetic
