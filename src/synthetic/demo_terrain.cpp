#include "synthetic/demo_terrain.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <utility>

#include "assets/level.hpp"
#include "assets/palette.hpp"
#include "synthetic/demo_paint.hpp"
#include "synthetic/demo_tiles.hpp"
#include "synthetic/game_data_set.hpp"

namespace synthetic {

namespace {

using tiles::high;
using tiles::land;
using tiles::low;

constexpr std::int32_t columns = static_cast<std::int32_t>(assets::level_columns);
constexpr std::int32_t rows = static_cast<std::int32_t>(assets::level_cell_count / assets::level_columns);

// A level as the generator lays it out: heights at the corners of the cells
// (rows + 1 by columns + 1), road edges and installations per cell.
struct Plan {
    std::vector<std::uint8_t> heights = std::vector<std::uint8_t>((rows + 1) * (columns + 1), land);
    std::vector<std::uint8_t> roads = std::vector<std::uint8_t>(rows * columns, 0);
    std::vector<std::int32_t> installations = std::vector<std::int32_t>(rows * columns, -1);

    std::uint8_t& height(std::int32_t r, std::int32_t c) { return heights[static_cast<std::size_t>(r * (columns + 1) + c)]; }
    std::uint8_t& road(std::int32_t r, std::int32_t c) { return roads[static_cast<std::size_t>(r * columns + c)]; }
    std::int32_t& installation(std::int32_t r, std::int32_t c) {
        return installations[static_cast<std::size_t>(r * columns + c)];
    }
    // Makes the cell's four corners land, for a road or a pad.
    void clear(std::int32_t r, std::int32_t c) {
        for (std::int32_t dr = 0; dr <= 1; ++dr) {
            for (std::int32_t dc = 0; dc <= 1; ++dc) height(r + dr, c + dc) = land;
        }
    }
};

// Smooth wandering along the level, from -1 to 1.
double wander(double row, std::uint32_t seed) { return 2.0 * paint::fractal(row, 0.5, 24, seed) - 1.0; }

// Rough ground of a sector: where it lies low and where high.
void shape_ground(Plan& plan, std::size_t sector, bool mirrored, std::uint32_t seed) {
    for (std::int32_t r = 0; r <= rows; ++r) {
        for (std::int32_t c = 0; c <= columns; ++c) {
            // Columns count from the side the water keeps to.
            const double x = mirrored ? columns - c : c;
            const double lie = paint::fractal(r, x, 5, seed + 1);
            std::uint8_t h = land;
            if (sector == 1) {
                // A river that wanders down the level and widens into pools.
                const double centre = 2.4 + 1.1 * wander(r, seed + 2);
                const double width = 1.05 + 0.9 * std::max(0.0, wander(r, seed + 3) - 0.3);
                if (std::abs(x - centre) < width) h = low;
                else if (lie > 0.62) h = high;
            } else if (sector == 2) {
                // Dry pans and rocky mesas.
                if (lie < 0.3) h = low;
                else if (lie > 0.66) h = high;
            } else {
                // The sea along one side, islands in it, hills inland.
                const double coast = 2.6 + 1.2 * wander(r, seed + 4) + 1.6 * (lie - 0.5);
                if (x < coast) h = paint::fractal(r, x, 3, seed + 5) > 0.74 ? land : low;
                else if (lie > 0.64 && x > coast + 1.5) h = high;
            }
            plan.height(r, c) = h;
        }
    }
}

// A road up the whole level, keeping to a few columns and jogging sideways
// now and then; returns its column in every row.
std::vector<std::int32_t> lay_road(Plan& plan, std::int32_t first, std::int32_t last, std::uint32_t seed) {
    std::vector<std::int32_t> column(rows);
    std::int32_t current = (first + last) / 2;
    std::int32_t next_turn = rows - 1 - 6 - static_cast<std::int32_t>(paint::hash(0, 0, seed) % 6);
    for (std::int32_t r = rows - 1; r >= 0; --r) {
        column[static_cast<std::size_t>(r)] = current;
        if (r != next_turn) {
            plan.road(r, current) |= tiles::north | tiles::south;
            continue;
        }
        std::int32_t target = first + static_cast<std::int32_t>(paint::hash(r, 1, seed) % (last - first + 1));
        if (target == current) target = target == last ? first : target + 1;
        const std::int32_t step = target > current ? 1 : -1;
        const std::uint8_t ahead = step > 0 ? tiles::east : tiles::west;
        const std::uint8_t behind = step > 0 ? tiles::west : tiles::east;
        plan.road(r, current) |= tiles::south | ahead;
        for (std::int32_t c = current + step; c != target; c += step) plan.road(r, c) |= tiles::east | tiles::west;
        plan.road(r, target) |= tiles::north | behind;
        current = target;
        next_turn = r - 9 - static_cast<std::int32_t>(paint::hash(r, 2, seed) % 12);
    }
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t c = 0; c < columns; ++c) {
            if (plan.road(r, c) != 0) plan.clear(r, c);
        }
    }
    return column;
}

// Bases of two by two pads beside the road, joined to it, every 18 to 26
// rows, on the side `away` (+1 right, -1 left, 0 either) where there is room;
// later waves put more structures on them.
void build_bases(Plan& plan, const std::vector<std::int32_t>& road, std::int32_t away, std::size_t wave,
                 std::uint32_t seed) {
    using tiles::Installation;
    constexpr std::array<Installation, 3> pads = {Installation::landing_pad, Installation::parking, Installation::lit_pad};
    std::int32_t count = 0;
    const auto straight = [&](std::int32_t r) {
        const std::int32_t at = road[static_cast<std::size_t>(r)];
        return road[static_cast<std::size_t>(r - 1)] == at && plan.road(r, at) == (tiles::north | tiles::south) &&
               plan.road(r - 1, at) == (tiles::north | tiles::south);
    };
    for (std::int32_t from = rows - 9; from > 8; from -= 18 + static_cast<std::int32_t>(paint::hash(from, 3, seed) % 9), ++count) {
        // The road runs straight past both rows of the base: the first such
        // stretch a few rows on, so that the first mission passes a base.
        std::int32_t r = from;
        while (r > from - 6 && r > 8 && !straight(r)) --r;
        if (!straight(r)) continue;
        const std::int32_t at = road[static_cast<std::size_t>(r)];
        bool right = away == 0 ? paint::hash(r, 4, seed) % 2 == 0 : away > 0;
        if (at + 2 >= columns) right = false;
        if (at - 2 < 0) right = true;
        const std::int32_t near = right ? at + 1 : at - 1;
        const std::int32_t far = right ? at + 2 : at - 2;
        plan.road(r, at) |= right ? tiles::east : tiles::west;
        const std::int32_t structures = 1 + static_cast<std::int32_t>((wave + static_cast<std::size_t>(count)) % 3);
        // The cell the road enters stays a pad; structures fill the others.
        const std::array<std::pair<std::int32_t, std::int32_t>, 3> others = {{{r, far}, {r - 1, near}, {r - 1, far}}};
        plan.installation(r, near) = static_cast<std::int32_t>(pads[paint::hash(r, 5, seed) % pads.size()]);
        for (std::size_t i = 0; i < others.size(); ++i) {
            const auto [rr, cc] = others[i];
            const auto pick = paint::hash(rr, cc, seed + 6);
            plan.installation(rr, cc) =
                static_cast<std::int32_t>(static_cast<std::int32_t>(i) < structures
                                              ? static_cast<Installation>(tiles::first_structure + pick % tiles::structure_count)
                                              : pads[pick % pads.size()]);
        }
        for (const auto& [rr, cc] : {std::pair{r, near}, std::pair{r, far}, std::pair{r - 1, near}, std::pair{r - 1, far}}) {
            plan.clear(rr, cc);
        }
    }
}

// Low ground never meets high ground at a corner: high ground next to low
// ground sinks to land, so rivers and coasts keep their course.
void settle(Plan& plan) {
    for (std::int32_t r = 0; r <= rows; ++r) {
        for (std::int32_t c = 0; c <= columns; ++c) {
            if (plan.height(r, c) != high) continue;
            for (std::int32_t dr = -1; dr <= 1; ++dr) {
                for (std::int32_t dc = -1; dc <= 1; ++dc) {
                    const std::int32_t nr = r + dr, nc = c + dc;
                    if (nr < 0 || nc < 0 || nr > rows || nc > columns) continue;
                    if (plan.height(nr, nc) == low) plan.height(r, c) = land;
                }
            }
        }
    }
}

}  // namespace

std::size_t tileset_size(std::size_t tileset) {
    return tileset == tiles::installations_tileset ? tiles::installation_count : tiles::sector_tile_count;
}

std::optional<std::size_t> destroyed_tile(std::size_t tileset, std::size_t tile) {
    if (tileset != tiles::installations_tileset) return std::nullopt;
    if (tile < tiles::first_structure || tile >= tiles::first_structure + tiles::structure_count) return std::nullopt;
    return tile + tiles::structure_count;
}

std::vector<std::array<std::uint16_t, 2>> terrain_cells(std::size_t sector, std::size_t wave) {
    const auto seed = static_cast<std::uint32_t>(1000 * sector + 17 * wave);
    const bool mirrored = wave % 2 == 0;
    Plan plan;
    shape_ground(plan, sector, mirrored, seed);
    // The road keeps to the side away from the water.
    const auto side = [&](std::int32_t c) { return mirrored ? columns - 1 - c : c; };
    const std::vector<std::int32_t> road =
        sector == 2 ? lay_road(plan, 2, 6, seed + 10) : lay_road(plan, std::min(side(5), side(7)), std::max(side(5), side(7)), seed + 10);
    build_bases(plan, road, sector == 2 ? 0 : mirrored ? -1 : 1, wave, seed + 20);
    settle(plan);

    const auto own = static_cast<std::uint16_t>(sector - 1);
    const auto installations = static_cast<std::uint16_t>(tiles::installations_tileset - 1);
    std::vector<std::array<std::uint16_t, 2>> cells(assets::level_cell_count);
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t c = 0; c < columns; ++c) {
            auto& cell = cells[static_cast<std::size_t>(r * columns + c)];
            if (const std::int32_t kind = plan.installation(r, c); kind >= 0) {
                cell = {static_cast<std::uint16_t>(kind), installations};
                continue;
            }
            if (const std::uint8_t edges = plan.road(r, c); edges != 0) {
                cell = {static_cast<std::uint16_t>(tiles::road_tile(edges)), own};
                continue;
            }
            const tiles::Corners corners = {plan.height(r, c), plan.height(r, c + 1), plan.height(r + 1, c),
                                            plan.height(r + 1, c + 1)};
            std::size_t tile = tiles::corner_tile(corners);
            // Pure ground takes one of its textures, now and then with a
            // little detail on it.
            const double chance = paint::unit(r, c, seed + 30);
            const auto pick = static_cast<std::uint8_t>(1 + paint::hash(r, c, seed + 31) % 3);
            if (tile < 3 && chance < 0.14) {
                tile = tiles::variant_tile(corners[0], pick);
            } else if (tile < 3 && chance < 0.7) {
                tile = tiles::texture_tile(corners[0], static_cast<std::uint8_t>(1 + pick % 2));
            }
            cell = {static_cast<std::uint16_t>(tile), own};
        }
    }
    return cells;
}

namespace {

// Tile `tile` of tileset `tileset` (1 to 4).
assets::Sprite tile_sprite(std::size_t tileset, std::size_t tile) {
    return tileset == tiles::installations_tileset
               ? tiles::draw_installation(static_cast<tiles::Installation>(tile % tiles::installation_count))
               : tiles::draw_ground(tileset, tiles::sector_tile(tile % tiles::sector_tile_count));
}

}  // namespace

Bytes briefing_view(const GamePalette& palette, const std::vector<std::array<std::uint16_t, 2>>& cells,
                    std::uint32_t scale) {
    constexpr std::int32_t width = 320, height = 200, tile = 32;
    // The level's columns in the middle, dark margins on both sides.
    constexpr std::int32_t left = (width - columns * tile) / 2;
    // The stretch the mission opens on, a few rows in from the start.
    constexpr std::int32_t top = (rows - 4) * tile - height;  // of the level, in pixels
    // A reconnaissance picture of blocks of 4 x 4 pixels, each the palette
    // colour nearest the mean of its tile's pixels there, in the sixteen
    // colours the picture uses most, at four bits a pixel: the start-up
    // proves every briefing picture, and that inflates six times faster
    // than RGB; blocks of repeated pixels and rows inflate several times
    // faster than the tiles' grain.
    constexpr std::int32_t block = 4, blocks = tile / block;
    constexpr std::size_t kept = 16;
    using Rgb = std::array<std::uint8_t, 3>;
    // The colours as the game shows them.
    const assets::Palette shown = assets::decode_palette(palette.bytes());
    std::array<Rgb, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) std::copy_n(&shown[3 * i], 3, colours[i].begin());
    const auto distance = [](const Rgb& a, const Rgb& b) {
        std::uint32_t sum = 0;
        for (std::size_t ch = 0; ch < 3; ++ch) {
            const std::int32_t d = std::int32_t{a[ch]} - b[ch];
            sum += static_cast<std::uint32_t>(d * d);
        }
        return sum;
    };
    const auto nearest = [&](const Rgb& colour, const std::vector<std::uint8_t>& among) {
        return *std::min_element(among.begin(), among.end(), [&](std::uint8_t a, std::uint8_t b) {
            return distance(colours[a], colour) < distance(colours[b], colour);
        });
    };
    std::vector<std::uint8_t> every(colours.size());
    std::iota(every.begin(), every.end(), std::uint8_t{0});

    // The picture in palette indices, one a block.
    constexpr std::int32_t across = width / block, down = height / block;
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(across * down), nearest({12, 16, 22}, every));
    std::map<std::array<std::uint16_t, 2>, std::array<std::uint8_t, blocks * blocks>> drawn;
    const auto means = [&](const std::array<std::uint16_t, 2>& cell) -> const std::array<std::uint8_t, blocks * blocks>& {
        auto it = drawn.find(cell);
        if (it != drawn.end()) return it->second;
        const assets::Sprite sprite = tile_sprite(std::min<std::size_t>(cell[1], 3) + 1, cell[0]);
        std::array<std::uint8_t, blocks * blocks> out{};
        for (std::int32_t b = 0; b < blocks * blocks; ++b) {
            std::array<std::uint32_t, 3> sum{};
            for (std::int32_t k = 0; k < block * block; ++k) {
                const std::uint16_t index =
                    paint::get(sprite, (b % blocks) * block + k % block, (b / blocks) * block + k / block);
                const auto& c = colours[std::min<std::size_t>(index, colours.size() - 1)];
                for (std::size_t ch = 0; ch < 3; ++ch) sum[ch] += c[ch];
            }
            Rgb mean{};
            for (std::size_t ch = 0; ch < 3; ++ch) mean[ch] = static_cast<std::uint8_t>(sum[ch] / (block * block));
            out[static_cast<std::size_t>(b)] = nearest(mean, every);
        }
        return drawn.emplace(cell, out).first->second;
    };
    for (std::int32_t by = 0; by < down; ++by) {
        const std::int32_t ly = top + by * block;
        for (std::int32_t c = 0; c < columns; ++c) {
            const auto& cell_means = means(cells.at(static_cast<std::size_t>((ly / tile) * columns + c)));
            const std::size_t block_row = static_cast<std::size_t>((ly % tile) / block * blocks);
            for (std::int32_t bx = 0; bx < blocks; ++bx) {
                picture[static_cast<std::size_t>(by * across + (left / block) + c * blocks + bx)] =
                    cell_means[block_row + static_cast<std::size_t>(bx)];
            }
        }
    }

    // The colours used most, passing over those close to one already kept
    // while others are left (so a shore keeps its sand beside many greens),
    // the rest drawn in the nearest of them.
    std::array<std::size_t, 256> uses{};
    for (const std::uint8_t index : picture) ++uses[index];
    std::vector<std::uint8_t> candidates = every;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](std::uint8_t a, std::uint8_t b) { return uses[a] > uses[b]; });
    std::erase_if(candidates, [&](std::uint8_t index) { return uses[index] == 0; });
    std::vector<std::uint8_t> order;
    for (const std::uint32_t apart : {32u * 32u, 0u}) {
        for (const std::uint8_t index : candidates) {
            if (order.size() == kept) break;
            if (std::find(order.begin(), order.end(), index) != order.end()) continue;
            const bool distinct = std::all_of(order.begin(), order.end(), [&](std::uint8_t other) {
                return distance(colours[index], colours[other]) >= apart;
            });
            if (distinct) order.push_back(index);
        }
    }
    // A picture of fewer colours still fills the sixteen entries.
    for (std::size_t i = 0; order.size() < kept; ++i) {
        if (std::find(order.begin(), order.end(), every[i]) == order.end()) order.push_back(every[i]);
    }
    std::array<std::uint8_t, 256> entry{};  // palette index to PNG entry
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const std::uint8_t chosen = nearest(colours[i], order);
        entry[i] = static_cast<std::uint8_t>(std::find(order.begin(), order.end(), chosen) - order.begin());
    }

    const std::size_t s = scale, row_bytes = width * s / 2;
    PngImage png;
    png.width = static_cast<std::uint32_t>(width * s);
    png.height = static_cast<std::uint32_t>(height * s);
    png.color_type = 3;
    png.bit_depth = 4;
    for (const std::uint8_t index : order) png.plte.push_back(colours[index]);
    png.data.resize(row_bytes * height * s);
    for (std::int32_t y = 0; y < height * static_cast<std::int32_t>(s); ++y) {
        std::uint8_t* row = png.data.data() + static_cast<std::size_t>(y) * row_bytes;
        const std::size_t by = static_cast<std::size_t>(y) / (block * s);
        for (std::size_t x = 0; x < width * s; ++x) {
            const std::uint8_t value = entry[picture[by * across + x / (block * s)]];
            row[x / 2] = static_cast<std::uint8_t>(x % 2 == 0 ? value << 4 : row[x / 2] | value);
        }
    }
    return png.bytes();
}

Bytes tile_picture(const GamePalette&, std::size_t tileset, std::size_t tile) {
    const assets::Sprite sprite = tile_sprite(tileset, tile);
    std::vector<std::uint8_t> indices(sprite.pixels.begin(), sprite.pixels.end());
    return raw_picture(static_cast<std::int32_t>(sprite.width), static_cast<std::int32_t>(sprite.height), indices);
}

}  // namespace synthetic
