// The demo's flight as a player sees it: ground whose tiles join and stay
// calm, enemies that stand out from it, and a palette whose shading never
// lands on the entries that blink in flight.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "assets/level.hpp"
#include "assets/sprite.hpp"
#include "render/shadow.hpp"
#include "synthetic/demo_art.hpp"
#include "synthetic/demo_campaign.hpp"
#include "synthetic/demo_palette.hpp"
#include "synthetic/demo_terrain.hpp"

namespace {

using synthetic::paint::Run;

constexpr std::size_t tile_side = 32;
constexpr std::size_t installations = 3;  // the fourth tileset, counted from 0

// What a palette entry colours: the run it belongs to (water and its glints
// alike), or the entry itself outside the runs.
std::size_t kind_of(std::uint16_t index) {
    namespace runs = synthetic::runs;
    const std::array<Run, 17> all = {runs::greys,   runs::reds,   runs::fire,    runs::grass, runs::forest, runs::olive,
                                     runs::earth,   runs::sand,   runs::sky,     runs::water, runs::blues,  runs::purples,
                                     runs::orange,  runs::yellow, runs::steel,   runs::chaser, runs::shimmer};
    for (std::size_t r = 0; r < all.size(); ++r) {
        if (index >= all[r].first && index < all[r].first + all[r].count) return all[r].first == runs::shimmer.first ? 9 : r;
    }
    return 100 + index;
}

double luminance(const synthetic::GamePalette& palette, std::uint16_t index) {
    const auto linear = [](std::uint8_t six) {
        const double v = ((six << 2) | (six >> 4)) / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const auto& c = palette.colours[index];
    return 0.2126 * linear(c[0]) + 0.7152 * linear(c[1]) + 0.0722 * linear(c[2]);
}

struct Tiles {
    std::map<std::array<std::uint16_t, 2>, assets::Sprite> pictures;

    const assets::Sprite& operator()(const std::array<std::uint16_t, 2>& cell) {
        auto found = pictures.find(cell);
        if (found == pictures.end()) {
            const auto bytes = synthetic::tile_picture(synthetic::demo_palette(), cell[1] + 1u, cell[0]);
            found = pictures.emplace(cell, assets::Sprite::decode(bytes)).first;
        }
        return found->second;
    }
};

// Every pair of ground cells side by side or one above the other, in every
// level, meets along an edge of the same kinds of ground: rivers, shores,
// woods and roads run on from tile to tile. Pads stand on their own.
TEST(DemoGround, NeighbouringTilesJoin) {
    Tiles tiles;
    for (std::size_t sector = 1; sector <= 3; ++sector) {
        for (std::size_t wave = 1; wave <= 9; ++wave) {
            SCOPED_TRACE("sector " + std::to_string(sector) + " wave " + std::to_string(wave));
            const auto cells = synthetic::terrain_cells(sector, wave);
            ASSERT_EQ(cells.size(), assets::level_cell_count);
            const std::size_t columns = assets::level_columns;
            std::size_t worst = 0;
            for (std::size_t i = 0; i < cells.size(); ++i) {
                ASSERT_LT(cells[i][0], synthetic::tileset_size(cells[i][1] + 1u)) << "cell " << i;
                if (cells[i][1] == installations) continue;
                const assets::Sprite& here = tiles(cells[i]);
                const auto mismatches = [&](std::size_t other, bool beside) {
                    if (cells[other][1] == installations) return std::size_t{0};
                    const assets::Sprite& next = tiles(cells[other]);
                    std::size_t count = 0;
                    for (std::size_t k = 0; k < tile_side; ++k) {
                        const std::uint16_t a = beside ? here.pixels[k * tile_side + tile_side - 1]
                                                       : here.pixels[(tile_side - 1) * tile_side + k];
                        const std::uint16_t b = beside ? next.pixels[k * tile_side] : next.pixels[k];
                        if (kind_of(a) != kind_of(b)) ++count;
                    }
                    return count;
                };
                if (i % columns + 1 < columns) worst = std::max(worst, mismatches(i + 1, true));
                if (i + columns < cells.size()) worst = std::max(worst, mismatches(i + columns, false));
            }
            EXPECT_LE(worst, 4u);
        }
    }
}

// Plain ground of every sector tileset, low, land and high, in all its
// textures, keeps its brightness close to its middle: a calm texture.
TEST(DemoGround, PlainGroundIsCalm) {
    const synthetic::GamePalette palette = synthetic::demo_palette();
    for (std::size_t tileset = 1; tileset <= 3; ++tileset) {
        std::vector<std::uint16_t> plain;
        for (std::size_t k = 0; k < synthetic::tileset_size(tileset); ++k) {
            const assets::Sprite tile = assets::Sprite::decode(synthetic::tile_picture(palette, tileset, k));
            // Plain ground: one kind of ground wall to wall.
            const bool plain_tile = std::all_of(tile.pixels.begin(), tile.pixels.end(), [&](std::uint16_t p) {
                return kind_of(p) == kind_of(tile.pixels[0]);
            });
            if (!plain_tile) continue;
            plain.push_back(static_cast<std::uint16_t>(k));
            double sum = 0.0;
            for (const std::uint16_t p : tile.pixels) sum += luminance(palette, p);
            const double mean = sum / static_cast<double>(tile.pixels.size());
            std::size_t far = 0;
            for (const std::uint16_t p : tile.pixels) {
                const double l = luminance(palette, p);
                // Within a contrast of 1.6 : 1 either way.
                if ((std::max(l, mean) + 0.05) / (std::min(l, mean) + 0.05) > 1.6) ++far;
            }
            EXPECT_LE(far, tile.pixels.size() / 20) << "tileset " << tileset << " tile " << k;
        }
        EXPECT_GE(plain.size(), 3u) << "tileset " << tileset;
    }
}

// Structures of the fourth tileset have ruins of their own; nothing else
// can be destroyed.
TEST(DemoGround, OnlyStructuresHaveRuins) {
    for (std::size_t tileset = 1; tileset <= 4; ++tileset) {
        const auto records = synthetic::demo_tile_records(tileset);
        ASSERT_EQ(records.size(), synthetic::tileset_size(tileset));
        std::size_t structures = 0;
        for (std::size_t k = 0; k < records.size(); ++k) {
            const auto ruin = synthetic::destroyed_tile(tileset, k);
            if (!ruin) {
                EXPECT_EQ(records[k].destroyed, static_cast<std::int32_t>(k));
                continue;
            }
            ++structures;
            EXPECT_NE(*ruin, k);
            EXPECT_FALSE(synthetic::destroyed_tile(tileset, *ruin).has_value());
            EXPECT_EQ(records[k].destroyed, static_cast<std::int32_t>(*ruin));
        }
        EXPECT_EQ(structures > 0, tileset == 4) << "tileset " << tileset;
    }
}

// Every frame of every demo enemy is a shape, not a block: clear around it
// and ringed with a dark outline, so it stands out on any ground. No two
// kinds share a picture, nor one kind in two sectors (the scouts of one
// sector that fly different paths may).
TEST(DemoSprites, EnemiesAreOutlinedShapesOfTheirOwn) {
    const synthetic::GamePalette palette = synthetic::demo_palette();
    const auto libraries = synthetic::demo_libraries();
    std::vector<assets::Sprite> firsts;
    std::vector<std::pair<std::size_t, std::optional<synthetic::EnemyKind>>> kinds;
    for (std::size_t n = 1; n <= libraries.size(); ++n) {
        if (!libraries[n - 1]) continue;
        for (std::size_t p = 0; p < libraries[n - 1]->size(); ++p) {
            const auto& record = (*libraries[n - 1])[p];
            const auto frames = static_cast<std::uint32_t>(std::clamp(record.values[7], 1, 4));
            for (std::uint32_t f = 0; f < frames; ++f) {
                SCOPED_TRACE("enemy " + std::to_string(n) + "_" + std::to_string(p) + " frame " + std::to_string(f));
                const assets::Sprite s = assets::Sprite::decode(synthetic::enemy_picture(palette, n, p, f, record));
                if (f == 0) {
                    firsts.push_back(s);
                    kinds.emplace_back(n, synthetic::enemy_kind(record));
                }
                const std::size_t w = s.width, h = s.height;
                for (const std::size_t corner : {std::size_t{0}, w - 1, (h - 1) * w, h * w - 1}) {
                    EXPECT_EQ(s.pixels[corner], assets::transparent);
                }
                for (std::size_t y = 0; y < h; ++y) {
                    for (std::size_t x = 0; x < w; ++x) {
                        const std::uint16_t v = s.pixels[y * w + x];
                        if (v == assets::transparent) continue;
                        const bool edge = x == 0 || y == 0 || x + 1 == w || y + 1 == h ||
                                          s.pixels[y * w + x - 1] == assets::transparent ||
                                          s.pixels[y * w + x + 1] == assets::transparent ||
                                          s.pixels[(y - 1) * w + x] == assets::transparent ||
                                          s.pixels[(y + 1) * w + x] == assets::transparent;
                        // Lights may sit on the rim; the rest of it is dark.
                        if (edge && luminance(palette, v) > 0.05) {
                            EXPECT_TRUE(kind_of(v) == kind_of(synthetic::runs::fire.first) ||
                                        kind_of(v) == kind_of(synthetic::runs::reds.first) ||
                                        kind_of(v) == kind_of(synthetic::runs::blues.first) ||
                                        kind_of(v) == kind_of(synthetic::runs::yellow.first))
                                << "bright rim pixel " << v << " at " << x << ", " << y;
                        }
                    }
                }
            }
        }
    }
    for (std::size_t a = 0; a < firsts.size(); ++a) {
        for (std::size_t b = a + 1; b < firsts.size(); ++b) {
            if (kinds[a] != kinds[b]) {
                EXPECT_NE(firsts[a], firsts[b]) << a << " and " << b;
            }
        }
    }
}

// Shadows, glows and engine flames shade every colour to the nearest of
// the palette. None of them may land on the running, pulsing or blinking
// entries, or shaded ground would flicker and blink black.
TEST(DemoPalette, ShadingNeverLandsOnBlinkingEntries) {
    const synthetic::Bytes bytes = synthetic::demo_palette().bytes();
    std::array<std::uint8_t, 768> palette{};
    std::copy(bytes.begin(), bytes.end(), palette.begin());
    for (const std::int32_t shift : {-9, -6, 2, 4, 6, 8, 9, 10, 12, 14, 16}) {
        const render::ShadeTable table = render::legacy_light_table(palette, shift);
        for (std::size_t i = 0; i < 240; ++i) {
            const std::uint16_t to = table[i];
            const bool animated = to >= synthetic::runs::chaser.first && !(to >= synthetic::runs::shimmer.first &&
                                                                            to < synthetic::runs::pulse_red);
            EXPECT_FALSE(animated) << "entry " << i << " shaded by " << shift << " lands on " << to;
        }
    }
}

}  // namespace
