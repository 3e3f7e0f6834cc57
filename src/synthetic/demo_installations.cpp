#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "synthetic/demo_palette.hpp"
#include "synthetic/demo_tiles.hpp"

// The installations tileset: concrete pads, structures standing on them and
// their ruins. Every tile is a whole slab of concrete, so pads laid side by
// side make one paved area; structures cast their shadow down to the left.
namespace synthetic::tiles {

namespace {

using paint::Run;

constexpr std::int32_t side = 32;
constexpr std::uint32_t seed = 71;

std::uint16_t concrete(std::int32_t x, std::int32_t y) {
    const double stain = paint::fractal(x, y, 16, seed, side);
    const double grain = paint::unit(x, y, seed + 1);
    // Slabs of 16 with a darker joint.
    if (x % 16 == 0 || y % 16 == 0) return runs::greys.at(10);
    return runs::greys.at(13 - (stain < 0.35 ? 1 : 0) + (grain > 0.94 ? 1 : grain < 0.05 ? -1 : 0));
}

// Paints the concrete, then `shape` over it: it gives a shade on `run` or -1
// where the structure leaves the pad bare; the pad darkens under the shadow,
// the structure's shape moved 3 left and 4 down.
template <typename Shape>
assets::Sprite structure(const Run& run, Shape&& shape) {
    assets::Sprite sprite{side, side, std::vector<std::uint16_t>(side * side)};
    for (std::int32_t y = 0; y < side; ++y) {
        for (std::int32_t x = 0; x < side; ++x) {
            std::uint16_t colour = concrete(x, y);
            if (shape(x + 3, y - 4) >= 0) colour = static_cast<std::uint16_t>(std::max<std::int32_t>(colour - 5, runs::greys.first));
            const std::int32_t k = shape(x, y);
            if (k >= 0) colour = run.at(k);
            sprite.pixels[static_cast<std::size_t>(y * side + x)] = colour;
        }
    }
    return sprite;
}

// A dome with a firing slit facing down.
std::int32_t bunker(std::int32_t x, std::int32_t y) {
    const double dx = x + 0.5 - 16, dy = y + 0.5 - 15, r = 11.5;
    const double d2 = dx * dx + dy * dy;
    if (d2 > r * r) return -1;
    if (d2 > (r - 1) * (r - 1)) return 2;
    if (dy > 3 && dy < 6 && std::abs(dx) < 6) return 0;
    const double nz = std::sqrt(std::max(0.0, r * r - d2)) / r;
    const double light = (-dx - dy) / r * 0.55 + nz * 0.6;
    return std::clamp(static_cast<std::int32_t>(std::lround(2 + 5 * light)), 1, 7);
}

// A long shed with a ribbed roof and a door at its lower end.
std::int32_t hangar(std::int32_t x, std::int32_t y) {
    if (x < 5 || x > 26 || y < 3 || y > 27) return -1;
    if (x == 5 || x == 26 || y == 3 || y == 27) return 2;
    if (y >= 24 && x >= 10 && x <= 21) return 1;
    const std::int32_t rib = (x - 6) % 4;
    const std::int32_t side_light = x < 16 ? 1 : -1;
    return 6 + side_light + (rib == 0 ? -2 : rib == 1 ? 1 : 0);
}

// Two round fuel tanks seen from above.
std::int32_t tanks(std::int32_t x, std::int32_t y) {
    for (const auto& [cx, cy] : {std::pair{11.0, 11.0}, std::pair{22.0, 21.0}}) {
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::sqrt(dx * dx + dy * dy);
        if (d > 7.5) continue;
        if (d > 6.5) return 11;
        if (d < 1.5) return 13;
        return 17 + (dx + dy < 0 ? 1 : -1) - (d > 5 ? 1 : 0);
    }
    return -1;
}

// A number from 0 to 4 that grows with the angle of (dx, dy), without
// trigonometry: a quarter of the way round per unit.
double pseudo_angle(double dx, double dy) {
    const double sum = std::abs(dx) + std::abs(dy);
    if (sum == 0.0) return 0.0;
    const double p = dy / sum;
    return dx >= 0 ? (dy >= 0 ? p : 4.0 + p) : 2.0 - p;
}

// A gun behind a ring of sandbags.
std::int32_t gun_pit(std::int32_t x, std::int32_t y) {
    const double dx = x + 0.5 - 16, dy = y + 0.5 - 16, d = std::sqrt(dx * dx + dy * dy);
    if (std::abs(dx) <= 1.0 && dy > 0 && dy < 10) return 1;  // the barrel, pointing down
    if (d < 4.5) return d < 3.0 ? 4 : 2;
    if (d > 13.0) return -1;
    if (d > 9.0) {
        // Bags in a ring, each lit from the top left.
        const double bump = pseudo_angle(dx, dy) * 5.0;
        return 4 + (bump - std::floor(bump) < 0.5 ? 1 : 0) + (dx + dy < 0 ? 1 : -1);
    }
    return 0;  // the pit's floor
}

// A scorched pad with rubble of the structure that stood there.
assets::Sprite ruin(const Run& run, std::uint32_t kind) {
    assets::Sprite sprite{side, side, std::vector<std::uint16_t>(side * side)};
    for (std::int32_t y = 0; y < side; ++y) {
        for (std::int32_t x = 0; x < side; ++x) {
            const double dx = x + 0.5 - 16, dy = y + 0.5 - 16;
            const double d = std::sqrt(dx * dx + dy * dy) + 4.0 * (paint::fractal(x, y, 8, seed + kind, side) - 0.5);
            std::uint16_t colour = concrete(x, y);
            if (d < 14) colour = runs::greys.at(d < 5 ? 1 : d < 9 ? 3 : 6);
            const double bits = paint::unit(x / 2, y / 2, seed + 10 + kind);
            if (d < 12 && d > 3 && bits < 0.22) colour = run.at(bits < 0.08 ? 2 : 5);
            sprite.pixels[static_cast<std::size_t>(y * side + x)] = colour;
        }
    }
    return sprite;
}

// A painted marking: a ring with an H in it, parking lines, or edge lights.
assets::Sprite marked(Installation tile) {
    assets::Sprite sprite{side, side, std::vector<std::uint16_t>(side * side)};
    const std::uint16_t paint_colour = runs::sand.at(13);
    for (std::int32_t y = 0; y < side; ++y) {
        for (std::int32_t x = 0; x < side; ++x) {
            std::uint16_t colour = concrete(x, y);
            const double dx = x + 0.5 - 16, dy = y + 0.5 - 16, d = std::sqrt(dx * dx + dy * dy);
            switch (tile) {
                case Installation::landing_pad:
                    if ((d > 10 && d < 12) ||
                        ((std::abs(dx) > 3 && std::abs(dx) < 5.5 && std::abs(dy) < 6) || (std::abs(dx) < 5 && std::abs(dy) < 1))) {
                        colour = paint_colour;
                    }
                    break;
                case Installation::parking:
                    if ((x == 3 || x == 28 || x == 15) && (y % 8) < 6) colour = runs::greys.at(17);
                    break;
                case Installation::lit_pad:
                    // Lights down both edges; along each edge the bright one runs downwards.
                    if ((x == 3 || x == 28) && y % 6 == 2) colour = runs::chaser.at(4 - (y / 6) % 5);
                    if ((x == 2 || x == 4 || x == 27 || x == 29) && y % 6 == 2) colour = runs::greys.at(6);
                    break;
                default:
                    break;
            }
            sprite.pixels[static_cast<std::size_t>(y * side + x)] = colour;
        }
    }
    return sprite;
}

}  // namespace

assets::Sprite draw_installation(Installation tile) {
    switch (tile) {
        case Installation::pad:
        case Installation::landing_pad:
        case Installation::parking:
        case Installation::lit_pad:
            return marked(tile);
        case Installation::bunker: return structure(runs::olive, bunker);
        case Installation::hangar: return structure(runs::steel, hangar);
        case Installation::tanks: return structure(runs::greys, tanks);
        case Installation::gun_pit: return structure(runs::olive, gun_pit);
        case Installation::bunker_ruin: return ruin(runs::olive, 0);
        case Installation::hangar_ruin: return ruin(runs::steel, 1);
        case Installation::tanks_ruin: return ruin(runs::greys, 2);
        case Installation::gun_pit_ruin: return ruin(runs::olive, 3);
    }
    return structure(runs::greys, [](std::int32_t, std::int32_t) { return -1; });
}

}  // namespace synthetic::tiles
