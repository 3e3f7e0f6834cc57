// Writes pictures of HD art at work from synthetic data, for looking at:
// hd_gallery OUTPUT_DIR makes there
// - derived.png: a ship's HD frame derived from a 300 x 300 PNG for a
//   48 x 48 game picture (reduced to 192 x 192 with Lanczos-3);
// - sprite-s1.png, sprite-s4.png: that frame mapped onto the game palette at
//   scales 1 and 4 (each pixel in the colour group of the game pixel below);
// - terrain-original.png, terrain-hd.png: a 320 x 268 terrain layer at
//   scale 4 from game tiles, and the same with HD tiles composed over it,
//   seams blended (a few cells keep their game tiles);
// - terrain-zoom.png: a 640 x 480 part of both, side by side, at full size;
// - terrain-seam.png: two 48 x 48 spots of both layers (game left, HD right)
//   enlarged 6 times: above, where two grass tiles meet (blended towards
//   their midway colour); below, where HD tiles meet a cell that keeps its
//   game tile (each HD tile fades into the game pixels along its border).
#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "assets/png.hpp"
#include "hd/hd_assets.hpp"
#include "render/scale.hpp"
#include "synthetic/hd_pack.hpp"
#include "synthetic/pictures.hpp"
#include "terrain_hd/terrain_hd.hpp"
#include "tool_main.hpp"

namespace {

namespace fs = std::filesystem;
using synthetic::Bytes;

constexpr std::uint32_t ship_id = 0x100;
constexpr std::uint32_t first_tile_id = 0x200;
constexpr std::size_t tile_kinds = 4;
constexpr std::size_t terrain_scale = 4;

void save(const fs::path& path, const core::RgbaImage& image) {
    const auto bytes = assets::encode_png(image);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Palette indices as colours; transparent pixels stay clear.
core::RgbaImage colours(const assets::Sprite& sprite, const assets::Palette& palette) {
    core::RgbaImage image{static_cast<std::uint32_t>(sprite.width), static_cast<std::uint32_t>(sprite.height),
                          Bytes(sprite.pixels.size() * 4)};
    for (std::size_t i = 0; i < sprite.pixels.size(); ++i) {
        const std::uint16_t v = sprite.pixels[i];
        if (v > 255) continue;
        for (std::size_t k = 0; k < 3; ++k) image.pixels[4 * i + k] = palette[3 * v + k];
        image.pixels[4 * i + 3] = 255;
    }
    return image;
}

// A small hash for texture.
std::uint32_t noise(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// The ship: an ellipse of blues with a band of the animated colour 242 and
// a transparent background.
assets::Sprite ship_picture() {
    assets::Sprite picture = assets::Sprite::blank(48, 48);
    for (std::size_t y = 0; y < 48; ++y) {
        for (std::size_t x = 0; x < 48; ++x) {
            const double dx = (2.0 * x + 1 - 48) / 44, dy = (2.0 * y + 1 - 48) / 44;
            if (dx * dx + dy * dy > 1) continue;
            picture.pixels[y * 48 + x] = static_cast<std::uint16_t>(y >= 22 && y < 26 ? 242 : 140 + (x + y) % 40);
        }
    }
    return picture;
}

// Each tile kind's base colour and texture strength, in 8-bit RGB.
struct Kind {
    std::array<int, 3> colour;
    int texture;
};
constexpr std::array<Kind, tile_kinds> kinds{{
    {{40, 150, 30}, 40},   // grass
    {{150, 110, 40}, 30},  // earth
    {{40, 80, 200}, 20},   // water
    {{110, 110, 110}, 50}, // rock
}};

// HD art of a tile kind: its colour with a diagonal light and fine texture.
core::RgbaImage tile_art(std::size_t kind, std::uint32_t size) {
    core::RgbaImage image{size, size, Bytes(std::size_t{size} * size * 4)};
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            const int light = static_cast<int>((x + y) * 40 / (2 * size)) - 20;
            const int grain = static_cast<int>(noise(x / 3, y / 3, static_cast<std::uint32_t>(kind)) % 64) *
                              kinds[kind].texture / 64 - kinds[kind].texture / 2;
            std::uint8_t* p = &image.pixels[(std::size_t{y} * size + x) * 4];
            for (std::size_t k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(std::clamp(kinds[kind].colour[k] + light + grain, 0, 255));
            p[3] = 255;
        }
    }
    return image;
}

// The game's tile of a kind: a coarse pattern of palette indices near the
// kind's colour.
assets::Sprite game_tile(std::size_t kind, const assets::Palette& palette) {
    assets::Sprite tile{32, 32, std::vector<std::uint16_t>(32 * 32)};
    for (std::size_t y = 0; y < 32; ++y) {
        for (std::size_t x = 0; x < 32; ++x) {
            const int shade = ((x / 4 + y / 4) % 2 == 0 ? 12 : -12);
            std::array<int, 3> c = kinds[kind].colour;
            std::uint16_t best = 0;
            long best_distance = -1;
            for (std::uint16_t i = 0; i < 240; ++i) {
                long d = 0;
                for (std::size_t k = 0; k < 3; ++k) d += (c[k] + shade - palette[3 * i + k]) * (c[k] + shade - palette[3 * i + k]);
                if (best_distance < 0 || d < best_distance) best = i, best_distance = d;
            }
            tile.pixels[y * 32 + x] = best;
        }
    }
    return tile;
}

void run(const fs::path& out) {
    fs::create_directories(out);
    const assets::Palette palette = assets::decode_palette(synthetic::sample_game_palette());
    synthetic::HdGameData game;
    synthetic::HdManifest manifest;
    game.add_frame(manifest, ship_id, synthetic::picture_of(ship_picture()), synthetic::hd_sprite_artwork(300, 300));
    for (std::size_t kind = 0; kind < tile_kinds; ++kind) {
        game.add_frame(manifest, first_tile_id + static_cast<std::uint32_t>(kind),
                       synthetic::picture_of(game_tile(kind, palette)), tile_art(kind, 128));
    }
    const assets::Catalog catalog = game.write(manifest);
    hd::HdAssets pack = hd::HdAssets::load_lazy(game.pack_dir(), catalog, std::nullopt);

    const auto derived = pack.rgba_frame(ship_id);
    if (!derived) throw std::runtime_error("the ship did not derive: " + pack.warnings.back());
    save(out / "derived.png", derived->image);
    for (const std::size_t scale : {1u, 4u}) {
        save(out / ("sprite-s" + std::to_string(scale) + ".png"), colours(*pack.sprite(ship_id, scale, palette), palette));
    }

    // The terrain grid: cells of 32 x 32 at x = 16 + 32 c, rows from y = 2.
    assets::Sprite logical{320, 268, std::vector<std::uint16_t>(320 * 268, 0)};
    std::vector<terrain_hd::Replacement> replacements;
    std::vector<terrain_hd::RetainedOriginalPlacement> retained;
    std::vector<terrain_hd::PaletteConstraintPlacement> constraints;
    for (std::int32_t row = 0; row < 9; ++row) {
        for (std::int32_t column = 0; column < 10; ++column) {
            const auto kind = static_cast<std::size_t>((column / 3 + row / 3 + (column * row) % 2) % tile_kinds);
            const std::int32_t x = 16 + 32 * column, y = 2 + 32 * row;
            const assets::Sprite tile = assets::Sprite::decode(catalog.read(first_tile_id + static_cast<std::uint32_t>(kind)));
            for (std::size_t j = 0; j < 32; ++j) {
                for (std::size_t i = 0; i < 32; ++i) {
                    const std::size_t lx = static_cast<std::size_t>(x) + i, ly = static_cast<std::size_t>(y) + j;
                    if (lx < 320 && ly < 268) logical.pixels[ly * 320 + lx] = tile.pixels[j * 32 + i];
                }
            }
            if ((column + 2 * row) % 7 == 3) continue;  // this cell keeps its game tile
            auto sprite = pack.terrain_sprite_with_palette(first_tile_id + static_cast<std::uint32_t>(kind), terrain_scale, palette);
            if (!sprite) throw std::runtime_error("a tile did not derive: " + pack.warnings.back());
            replacements.push_back({std::move(sprite->sprite), x, y, 32, 32});
        }
    }
    const assets::Sprite original = render::upscale(logical, terrain_scale);
    terrain_hd::TerrainHd terrain;
    const auto composed = terrain.compose_with_palette_constraints(original, replacements, retained, constraints,
                                                                   terrain_scale, palette);
    for (const auto result : composed.results) {
        if (result != terrain_hd::OverlayResult::Applied) throw std::runtime_error("a tile was not applied");
    }
    save(out / "terrain-original.png", colours(original, palette));
    save(out / "terrain-hd.png", colours(composed.layer, palette));

    // A 640 x 480 part of both layers side by side, at full size.
    assets::Sprite zoom{1280, 480, std::vector<std::uint16_t>(1280 * 480)};
    for (std::size_t y = 0; y < 480; ++y) {
        for (std::size_t x = 0; x < 1280; ++x) {
            const assets::Sprite& from = x < 640 ? original : composed.layer;
            zoom.pixels[y * 1280 + x] = from.pixels[(y + 240) * from.width + x % 640 + 320];
        }
    }
    save(out / "terrain-zoom.png", colours(zoom, palette));

    // Two spots of 48 x 48 layer pixels, each shown enlarged beside its game
    // original: the seam of grass cells (0, 0) and (1, 0) at layer x = 192,
    // and the corner of the kept cell (1, 1) at layer (192, 136).
    constexpr std::size_t spot = 48, enlarge = 6, side = spot * enlarge;
    const std::array<std::pair<std::size_t, std::size_t>, 2> spots{{{168, 48}, {168, 112}}};
    assets::Sprite seams{2 * side, spots.size() * side, std::vector<std::uint16_t>(2 * side * spots.size() * side)};
    for (std::size_t s = 0; s < spots.size(); ++s) {
        for (std::size_t y = 0; y < side; ++y) {
            for (std::size_t x = 0; x < 2 * side; ++x) {
                const assets::Sprite& from = x < side ? original : composed.layer;
                const std::size_t lx = spots[s].first + (x % side) / enlarge, ly = spots[s].second + y / enlarge;
                seams.pixels[(s * side + y) * seams.width + x] = from.pixels[ly * from.width + lx];
            }
        }
    }
    save(out / "terrain-seam.png", colours(seams, palette));
}

}  // namespace

int main(int argc, char** argv) { return tool_main(argc, argv, "OUTPUT_DIR", run); }
