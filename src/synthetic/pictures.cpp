/*
 * Generates procedural pictures, a palette and lightning arcs for rendering tests. Each picture is
 * an assets::Sprite of 16-bit palette indices, computed per pixel from its coordinates and the
 * base colour `first`. The palette is filled range by range, with later writes overriding earlier
 * ones. The arcs are plain records filled field by field.
 */
#include "synthetic/pictures.hpp"

#include <algorithm>
#include <cstdlib>

namespace synthetic {

assets::Sprite ship_sprite(std::size_t size, std::uint8_t first) {
    assets::Sprite sprite = assets::Sprite::blank(size, size);
    const auto n = static_cast<long>(size);
    for (long y = 0; y < n; ++y) {
        // The hull widens from the nose down to two thirds, then narrows.
        const long half = y < 2 * n / 3 ? (y * 3) / 4 / 2 + 1 : (n - y) * 3 / 4;
        for (long x = 0; x < n; ++x) {
            // Distance from the centre column, symmetric for even n: with n = 16, columns 7 and 8
            // both give 0 and columns 0 and 15 give 7.
            const long off = std::labs(2 * x - (n - 1)) / 2;
            if (off > half) continue;
            // Shade rises from the centre outwards and is capped at 7; with half 4 and off 3 it is
            // 24 / 5 = 4.
            const long shade = std::min<long>(7, (off * 8) / (half + 1));
            // The outermost pixel on each side of a row, and the whole last row, take first + 7.
            const bool rim = off == half || y == n - 1;
            sprite.pixels[static_cast<std::size_t>(y * n + x)] =
                static_cast<std::uint16_t>(rim ? first + 7 : first + shade);
        }
    }
    return sprite;
}

assets::Sprite ground_picture(std::size_t width, std::size_t height, std::uint8_t first) {
    assets::Sprite picture{width, height, std::vector<std::uint16_t>(width * height)};
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const bool block = ((x / 16) + (y / 16)) % 2 == 0;
            const bool stripe = (x + y) % 48 < 6;
            // Stripe pixels add 4, otherwise even blocks add 0 and odd blocks add 2, and (x/5 +
            // y/7) % 2 adds a 0 or 1 dither, so indices run from first to first + 5.
            picture.pixels[y * width + x] = static_cast<std::uint16_t>(first + (stripe ? 4 : block ? 0 : 2) + (x / 5 + y / 7) % 2);
        }
    }
    return picture;
}

std::array<std::uint8_t, 768> sample_game_palette() {
    std::array<std::uint8_t, 768> p{};
    const auto set = [&](std::size_t i, int r, int g, int b) {
        p[3 * i] = static_cast<std::uint8_t>(r);
        p[3 * i + 1] = static_cast<std::uint8_t>(g);
        p[3 * i + 2] = static_cast<std::uint8_t>(b);
    };
    // Every channel stays within 0 to 63, e.g. the greens reach 8 + 63 x 3 / 4 = 55 and the warm
    // range's red reaches 20 + 47 x 43 / 47 = 63.
    for (int i = 0; i < 64; ++i) set(static_cast<std::size_t>(i), i, i, i);
    for (int i = 0; i < 64; ++i) set(static_cast<std::size_t>(64 + i), i / 4, 8 + i * 3 / 4, i / 5);
    for (int i = 0; i < 64; ++i) set(static_cast<std::size_t>(128 + i), i / 3, i / 2, 12 + i * 3 / 4);
    for (int i = 0; i < 48; ++i) set(static_cast<std::size_t>(192 + i), 20 + i * 43 / 47, i * 63 / 47, i / 6);
    for (int i = 0; i < 16; ++i) set(static_cast<std::size_t>(240 + i), 40 + i, 0, 40 + i);
    // Runs last and overwrites greys 1 to 5; index 3 becomes (63, 45, 10).
    for (int i = 1; i <= 5; ++i) set(static_cast<std::size_t>(i), 63, 63 - 6 * i, 10);
    return p;
}

simulation::LightningArc lightning_arc(std::int32_t x, std::int32_t y, std::int32_t to_x, std::int32_t to_y,
                                       std::uint32_t age, std::uint32_t seed, std::uint32_t lifetime) {
    simulation::LightningArc arc;
    arc.x = x;
    arc.y = y;
    arc.to_x = to_x;
    arc.to_y = to_y;
    arc.lifetime = lifetime;
    arc.age = age;
    arc.seed = seed;
    return arc;
}

std::vector<simulation::LightningArc> sample_arcs() {
    return {lightning_arc(30, 40, 60, 60, 0), lightning_arc(40, 150, 140, 110, 1), lightning_arc(170, 20, 300, 190, 2)};
}

}  // namespace synthetic
