#include "synthetic/demo_tiles.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "synthetic/demo_palette.hpp"

namespace synthetic::tiles {

namespace {

using paint::Run;

constexpr std::int32_t side = 32;

// ---- The catalogue ---------------------------------------------------------------

constexpr std::array<std::uint8_t, road_count> road_masks = {
    north | south, east | west,                                           // straight
    north | east,  east | south,         south | west,        west | north,  // bends
    north | east | south, east | south | west, south | west | north, west | north | east,  // junctions
    north | east | south | west,                                          // crossing
};

struct Catalogue {
    std::array<Corners, corner_tile_count> corners{};

    Catalogue() {
        corners[0] = {land, land, land, land};
        corners[1] = {low, low, low, low};
        corners[2] = {high, high, high, high};
        std::size_t next = 3;
        for (std::uint8_t code = 0; code < 81; ++code) {
            Corners c{};
            std::uint8_t rest = code;
            for (auto& corner : c) {
                corner = rest % 3;
                rest /= 3;
            }
            const auto [lo, hi] = std::minmax_element(c.begin(), c.end());
            if (*hi - *lo != 1) continue;
            corners[next++] = c;
        }
    }
};

const Catalogue& catalogue() {
    static const Catalogue made;
    return made;
}

// ---- How each sector's ground looks ------------------------------------------------

enum class Look : std::uint8_t { river, grass, forest, clay, sand, rock, sea, scrub, hill };

struct Road {
    Run surface;
    std::int32_t shade;   // of the surface
    bool lines;           // painted centre line, else wheel ruts
};

struct Style {
    std::array<Look, 3> looks;  // by height
    Run shore;                  // the band where land meets low ground
    std::int32_t shore_shade;
    double shore_band;
    bool cliff;                 // high ground ends in a lit cliff, else casts a shadow on the land
    Road road;
    std::uint32_t seed;
};

const Style& style(std::size_t tileset) {
    static const std::array<Style, 3> styles = {{
        // A green valley: a river, meadows, woods.
        {{Look::river, Look::grass, Look::forest}, runs::sand, 4, 0.07, false, {runs::greys, 7, true}, 11},
        // A desert: dry clay pans, sand, rocky mesas.
        {{Look::clay, Look::sand, Look::rock}, runs::sand, 3, 0.06, true, {runs::earth, 7, false}, 23},
        // A coast: the sea, scrubland with a sandy beach, grey hills.
        {{Look::sea, Look::scrub, Look::hill}, runs::sand, 10, 0.12, true, {runs::greys, 6, true}, 37},
    }};
    return styles.at(tileset - 1);
}

// A place on a tile: (x, y) the middle of the pixel drawn, in the tile's
// own 32 x 32 pixels (so pixel (0, 0) of a tile drawn at 1 is at (0.5,
// 0.5)), and (gx, gy) the pixel itself at the scale drawn, for fine grain.
struct Spot {
    double x;
    double y;
    std::int32_t gx;
    std::int32_t gy;
};

// Whether a spot lies on a crack of a seamless pattern of cells: on the line
// between two cells, `width` wide.
bool crack(const Spot& at, std::int32_t cells, std::uint32_t seed, double width) {
    double first = 1e9, second = 1e9;
    for (std::int32_t i = 0; i < cells; ++i) {
        const double cx = paint::unit(i, 0, seed) * side, cy = paint::unit(i, 1, seed) * side;
        // The nearest of the point's copies in the tiles around.
        double dx = std::abs(at.x - cx), dy = std::abs(at.y - cy);
        dx = std::min(dx, side - dx);
        dy = std::min(dy, side - dy);
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < first) {
            second = first;
            first = d;
        } else if (d < second) {
            second = d;
        }
    }
    return second - first < width;
}

// `count` crowns of trees or bushes of `size` to one and a half times that,
// packed over the tile: the shade of the crown above the spot, lit from the
// top left, or -1 on the ground between them. Another `texture` moves the
// crowns that do not reach the tile's border.
std::int32_t crown(const Spot& at, std::uint32_t seed, double size, std::int32_t count, std::uint32_t texture) {
    double best = 0.0, lit = 0.0;
    for (std::int32_t i = 0; i < count; ++i) {
        double cx = paint::unit(i, 0, seed) * side, cy = paint::unit(i, 1, seed) * side;
        const double r = size + 0.6 * size * paint::unit(i, 2, seed);
        const auto inside = [&](double c) { return c - r > 0.0 && c + r < side; };
        if (texture != 0 && inside(cx) && inside(cy)) {
            cx = r + paint::unit(i, 3, seed + texture) * (side - 2 * r);
            cy = r + paint::unit(i, 4, seed + texture) * (side - 2 * r);
        }
        double dx = at.x - cx, dy = at.y - cy;
        if (dx > side / 2) dx -= side;
        if (dx < -side / 2) dx += side;
        if (dy > side / 2) dy -= side;
        if (dy < -side / 2) dy += side;
        const double height = r - std::sqrt(dx * dx + dy * dy);
        if (height > best) {
            best = height;
            lit = -(dx + dy) / r;
        }
    }
    if (best <= 0.0) return -1;
    return 4 + static_cast<std::int32_t>(std::lround(1.4 * lit)) + (best > 0.5 * size ? 1 : 0);
}

// A colour as a place on a run, so that borders can lighten or darken it.
struct Shade {
    Run run;
    std::int32_t k = 0;
    bool fixed = false;  // an animated entry, left as it is

    Shade shifted(std::int32_t by) const { return fixed ? *this : Shade{run, k + by, false}; }
    std::uint16_t index() const { return run.at(k); }
};

// Position within a repeating band of `period`, from 0.
double band(double v, double period) { return v - period * std::floor(v / period); }

// Water's ripples: short dashes of the shimmering entries.
Shade water(const Spot& at, std::uint32_t seed, std::int32_t k) {
    const double bend = std::floor(3.0 * paint::noise(at.x - 0.5, 0, 16, seed, side) + 0.5);
    const double row = at.y - 0.5 + bend;
    const double line = std::floor(row / 8.0);
    if (band(row, 8.0) < 1.0 && band(at.x - 0.5 + 11.0 * line, 32.0) < 6.0) {
        const auto step = static_cast<std::int32_t>(std::floor((at.x - 0.5) / 2.0) + std::floor((at.y - 0.5) / 8.0));
        return Shade{runs::shimmer, ((step % 5) + 5) % 5, true};
    }
    return Shade{runs::water, k};
}

Shade ground(Look look, const Spot& at, std::uint32_t seed, std::uint32_t texture) {
    const double blotch = paint::fractal(at.x - 0.5, at.y - 0.5, 16, seed + 3, side, texture) - 0.5;
    const double grain = paint::unit(at.gx, at.gy, seed + 5);
    const auto shade = [&](std::int32_t base, double amount) {
        return base + static_cast<std::int32_t>(std::lround(blotch * amount));
    };
    switch (look) {
        case Look::river:
            return water(at, seed, shade(6, 3.0));
        case Look::sea:
            return water(at, seed, shade(4, 3.0));
        case Look::grass:
            return {runs::grass, shade(7, 5.0) + (grain > 0.97 ? 1 : 0)};
        case Look::forest: {
            const std::int32_t c = crown(at, seed + 7, 5.0, 9, texture);
            return {runs::forest, c < 0 ? 1 : c};
        }
        case Look::clay:
            if (crack(at, 6, seed + 9, 0.9)) return {runs::earth, 4};
            return {runs::earth, shade(8, 3.0) + (grain < 0.08 ? -1 : 0)};
        case Look::sand: {
            const double bend = std::floor(8.0 * paint::noise(at.x - 0.5, at.y - 0.5, 16, seed + 11, side) + 0.5);
            const double phase = band(at.y - 0.5 + bend, 8.0);
            return {runs::sand, shade(8, 3.0) + (phase < 1.0 ? -1 : phase < 2.0 ? 1 : 0)};
        }
        case Look::rock:
            if (crack(at, 5, seed + 13, 0.7)) return {runs::earth, 7};
            return {runs::earth, shade(11, 4.0) + (grain < 0.1 ? -1 : 0)};
        case Look::scrub: {
            const std::int32_t bush = crown(at, seed + 17, 2.5, 5, texture);
            if (bush >= 0) return {runs::forest, bush};
            return {runs::olive, shade(4, 3.0) + (grain < 0.08 ? -1 : 0)};
        }
        case Look::hill:
            if (crack(at, 5, seed + 23, 0.7)) return {runs::greys, 8};
            return {runs::greys, shade(10, 4.0) + (grain < 0.1 ? -1 : 0)};
    }
    return {};
}

// Small things scattered over pure ground: flowers, stones, bushes.
std::uint16_t detail(std::size_t tileset, std::uint8_t level, std::uint8_t variant, const Spot& at,
                     std::uint16_t under) {
    const std::uint32_t seed = 101u * variant + 7u * level + 1000u * static_cast<std::uint32_t>(tileset);
    // Clusters of a few pixels around seeded points, kept off the edges.
    for (std::int32_t i = 0; i < 7; ++i) {
        const double cx = 4.5 + std::floor(paint::unit(i, 0, seed) * 24);
        const double cy = 4.5 + std::floor(paint::unit(i, 1, seed) * 24);
        const double dx = at.x - cx, dy = at.y - cy;
        const double r2 = dx * dx + dy * dy;
        if (r2 > 5.5) continue;
        const bool top = dx + dy < 0;
        if (level == land && tileset == 1 && variant == 1) {  // flowers
            if (r2 < 0.6 || (r2 < 1.6 && dx > 0.4 && std::abs(dy) < 0.6)) {
                return i % 3 == 0 ? runs::sand.at(15) : runs::purples.at(13);
            }
            continue;
        }
        if ((level == land && variant == 2) || level == high) {  // bushes or boulders, lit from the top left
            const Run run = tileset == 2 ? runs::earth : runs::forest;
            const std::int32_t base = tileset == 2 ? 9 : 3;
            return run.at(base + (top ? 2 : 0) - (r2 > 2.5 ? 1 : 0));
        }
        if (r2 > 2.5) continue;
        if (level == low && tileset != 3) {  // lily pads, dry grass
            return tileset == 1 ? runs::grass.at(9) : runs::earth.at(11);
        }
        return runs::greys.at(top ? 13 : 9);  // stones
    }
    return under;
}

double bilinear(const Corners& c, double u, double v) {
    const double top = c[0] + (c[1] - c[0]) * u;
    const double bottom = c[2] + (c[3] - c[2]) * u;
    return top + (bottom - top) * v;
}

// How far (x, y) lies from a road's centre line, and whether it lies on a
// painted dash of it.
struct RoadPoint {
    double distance;
    bool dash;
};

RoadPoint road_point(std::uint8_t edges, double x, double y) {
    constexpr double middle = side / 2.0;
    // A bend is a quarter circle around the corner between its two edges.
    const auto arc = [&](double cx, double cy) {
        const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
        return RoadPoint{std::abs(d - middle), false};
    };
    switch (edges) {
        case north | east: return arc(side, 0);
        case east | south: return arc(side, side);
        case south | west: return arc(0, side);
        case west | north: return arc(0, 0);
        default: break;
    }
    RoadPoint best{1e9, false};
    const bool junction = (edges & (north | south)) != 0 && (edges & (east | west)) != 0;
    const auto take = [&](double distance, double along) {
        if (distance < best.distance) {
            const bool painted = !junction && std::abs(distance) < 1.0 && band(along, 8.0) < 4.0;
            best = RoadPoint{distance, painted};
        }
    };
    const double centre = std::sqrt((x - middle) * (x - middle) + (y - middle) * (y - middle));
    if (edges & north) take(y <= middle ? std::abs(x - middle) : centre, y);
    if (edges & south) take(y >= middle ? std::abs(x - middle) : centre, y);
    if (edges & west) take(x <= middle ? std::abs(y - middle) : centre, x);
    if (edges & east) take(x >= middle ? std::abs(y - middle) : centre, x);
    return best;
}

// The variants of pure ground: (height, detail, texture).
constexpr std::array<std::array<std::uint8_t, 3>, variant_count> variants = {{
    {land, 1, 0}, {land, 2, 0}, {land, 3, 0}, {low, 1, 0}, {high, 1, 0},
    {land, 0, 1}, {land, 0, 2}, {low, 0, 1}, {high, 0, 1},
}};

std::size_t variant_of(std::uint8_t level, std::uint8_t detail, std::uint8_t texture) {
    for (std::size_t k = 0; k < variants.size(); ++k) {
        if (variants[k] == std::array<std::uint8_t, 3>{level, detail, texture}) return corner_tile_count + k;
    }
    throw std::logic_error("no such variant of pure ground");
}

}  // namespace

GroundTile sector_tile(std::size_t k) {
    if (k < corner_tile_count) return GroundTile{catalogue().corners[k], 0, 0, 0};
    k -= corner_tile_count;
    if (k < variant_count) {
        const auto [level, detail, texture] = variants[k];
        return GroundTile{{level, level, level, level}, detail, 0, texture};
    }
    k -= variant_count;
    return GroundTile{{land, land, land, land}, 0, road_masks.at(k), 0};
}

std::size_t corner_tile(const Corners& corners) {
    const auto& all = catalogue().corners;
    const auto found = std::find(all.begin(), all.end(), corners);
    if (found == all.end()) throw std::logic_error("corner heights more than one apart");
    return static_cast<std::size_t>(found - all.begin());
}

std::size_t variant_tile(std::uint8_t level, std::uint8_t n) {
    return variant_of(level, level == land ? n : 1, 0);
}

std::size_t texture_tile(std::uint8_t level, std::uint8_t n) { return variant_of(level, 0, level == land ? n : 1); }

std::size_t road_tile(std::uint8_t edges) {
    const auto found = std::find(road_masks.begin(), road_masks.end(), edges);
    if (found == road_masks.end()) throw std::logic_error("no road tile of these edges");
    return corner_tile_count + variant_count + static_cast<std::size_t>(found - road_masks.begin());
}

assets::Sprite draw_ground(std::size_t tileset, const GroundTile& tile, std::int32_t scale) {
    const Style& look = style(tileset);
    const std::int32_t size = side * scale;
    assets::Sprite sprite{static_cast<std::size_t>(size), static_cast<std::size_t>(size),
                          std::vector<std::uint16_t>(static_cast<std::size_t>(size * size))};
    for (std::int32_t gy = 0; gy < size; ++gy) {
        for (std::int32_t gx = 0; gx < size; ++gx) {
            const Spot at{(gx + 0.5) / scale, (gy + 0.5) / scale, gx, gy};
            const double u = at.x / side, v = at.y / side;
            // The height with a seamless wobble, so that borders meander;
            // pure ground never reaches a border.
            const double wobble = paint::fractal(at.x - 0.5, at.y - 0.5, 16, look.seed, side) - 0.5;
            const double height = bilinear(tile.corners, u, v) + 0.62 * wobble;
            Shade colour;
            if (height < 0.5) {
                colour = ground(look.looks[low], at, look.seed, tile.texture);
                // Water lightens over the shallows towards the shore.
                const double shallow = 0.5 - height;
                if (look.looks[low] != Look::clay && shallow < 0.18) {
                    colour = colour.shifted(shallow < 0.06 ? 3 : shallow < 0.12 ? 2 : 1);
                }
            } else if (height < 1.5) {
                colour = ground(look.looks[land], at, look.seed, tile.texture);
                if (height - 0.5 < look.shore_band) {
                    colour = Shade{look.shore, look.shore_shade + (height - 0.5 < 0.03 ? -1 : 0)};
                }
                // Woods cast a shadow on the land along their edge.
                if (!look.cliff && 1.5 - height < 0.08) colour = colour.shifted(-2);
            } else {
                colour = ground(look.looks[high], at, look.seed, tile.texture);
                if (look.cliff && height - 1.5 < 0.1) {
                    // The cliff's face: lit where it faces the top left.
                    const auto& c = tile.corners;
                    const double du = (c[1] - c[0]) * (1 - v) + (c[3] - c[2]) * v;
                    const double dv = (c[2] - c[0]) * (1 - u) + (c[3] - c[1]) * u;
                    colour = colour.shifted(du + dv > 0.0 ? 2 : -3);
                }
            }
            std::uint16_t index = colour.index();
            if (tile.variant != 0) index = detail(tileset, tile.corners[0], tile.variant, at, index);
            if (tile.road != 0) {
                const RoadPoint p = road_point(tile.road, at.x, at.y);
                const Road& road = look.road;
                if (p.distance < 5.5) {
                    const double grain = paint::unit(gx, gy, look.seed + 31);
                    index = road.surface.at(road.shade + (grain < 0.12 ? -1 : grain > 0.93 ? 1 : 0));
                    if (road.lines && p.dash) index = road.surface.at(road.shade + 7);
                    if (!road.lines && std::abs(p.distance - 3.0) < 0.8) index = road.surface.at(road.shade - 2);
                } else if (p.distance < 6.6) {
                    index = road.surface.at(road.shade - 3);
                }
            }
            sprite.pixels[static_cast<std::size_t>(gy * size + gx)] = index;
        }
    }
    return sprite;
}

}  // namespace synthetic::tiles
