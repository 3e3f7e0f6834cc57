// Writes pictures of HD art at work from the demo's own synthetic data, for
// looking at: hd_gallery OUTPUT_DIR makes there
// - derived.png: the craft's HD frame derived from a 320 x 320 PNG for its
//   32 x 32 game picture (reduced to 128 x 128 with Lanczos-3);
// - sprite-s1.png, sprite-s4.png: that frame mapped onto the game palette at
//   scales 1 and 4 (each pixel in the colour group of the game pixel below);
// - terrain-original.png, terrain-hd.png: a 320 x 268 terrain layer at
//   scale 4 from the tiles of the first mission around its first base, and
//   the same with HD ground tiles composed over it, seams blended (the
//   base's cells keep their game tiles);
// - terrain-zoom.png: a 640 x 480 part of both, side by side, at full size;
// - terrain-seam.png: two 48 x 48 spots of both layers (game left, HD right)
//   enlarged 6 times: above, where two ground tiles meet (blended towards
//   their midway colour); below, where HD tiles meet a cell that keeps its
//   game tile (each HD tile fades into the game pixels along its border).
#include <algorithm>
#include <array>
#include <map>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "assets/png.hpp"
#include "hd/hd_assets.hpp"
#include "render/scale.hpp"
#include "assets/level.hpp"
#include "synthetic/demo_hd.hpp"
#include "synthetic/demo_palette.hpp"
#include "synthetic/demo_terrain.hpp"
#include "synthetic/flight_pictures.hpp"
#include "synthetic/hd_pack.hpp"
#include "terrain_hd/terrain_hd.hpp"
#include "tool_main.hpp"

namespace {

namespace fs = std::filesystem;
using synthetic::Bytes;

constexpr std::uint32_t ship_id = 0x100;
constexpr std::uint32_t first_tile_id = 0x200;
constexpr std::size_t terrain_scale = 4;
constexpr std::int32_t rows_shown = 9;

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

void run(const fs::path& out) {
    fs::create_directories(out);
    const synthetic::GamePalette game_palette = synthetic::demo_palette();
    const assets::Palette palette = assets::decode_palette(game_palette.bytes());
    synthetic::HdGameData game;
    synthetic::HdManifest manifest;
    game.add_frame(manifest, ship_id, synthetic::picture_of(synthetic::flight_ship(game_palette, 0, 3)),
                   synthetic::hd_ship(0, 3, 10));

    // Nine rows of the first mission around its first base, from the bottom.
    const auto cells = synthetic::terrain_cells(1, 1);
    const std::int32_t columns = static_cast<std::int32_t>(assets::level_columns);
    const std::int32_t rows = static_cast<std::int32_t>(cells.size()) / columns;
    std::int32_t base_row = rows - 1;
    const auto has_base = [&](std::int32_t row) {
        return std::any_of(cells.begin() + row * columns, cells.begin() + (row + 1) * columns,
                           [](const auto& cell) { return cell[1] == 3; });
    };
    while (base_row > 0 && !has_base(base_row)) --base_row;
    const std::int32_t first_row = std::clamp(base_row - rows_shown / 2, 0, rows - rows_shown);
    // Each pair (tile, tileset) shown is one picture; ground tiles get HD art.
    std::map<std::array<std::uint16_t, 2>, std::uint32_t> ids;
    for (std::int32_t row = 0; row < rows_shown; ++row) {
        for (std::int32_t column = 0; column < columns; ++column) {
            const auto cell = cells[static_cast<std::size_t>((first_row + row) * columns + column)];
            if (ids.contains(cell)) continue;
            const auto id = first_tile_id + static_cast<std::uint32_t>(ids.size());
            ids.emplace(cell, id);
            const synthetic::Bytes picture = synthetic::tile_picture(game_palette, cell[1] + 1u, cell[0]);
            if (cell[1] == 3) {
                game.picture(id, picture);
            } else {
                game.add_frame(manifest, id, picture,
                               synthetic::hd_ground_tile(cell[1] + 1u, cell[0], static_cast<std::int32_t>(terrain_scale)));
            }
        }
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
    std::pair<std::size_t, std::size_t> kept_corner{0, 0};
    for (std::int32_t row = 0; row < rows_shown; ++row) {
        for (std::int32_t column = 0; column < columns; ++column) {
            const auto cell = cells[static_cast<std::size_t>((first_row + row) * columns + column)];
            const std::uint32_t id = ids.at(cell);
            const std::int32_t x = 16 + 32 * column, y = 2 + 32 * row;
            const assets::Sprite tile = assets::Sprite::decode(catalog.read(id));
            for (std::size_t j = 0; j < 32; ++j) {
                for (std::size_t i = 0; i < 32; ++i) {
                    const std::size_t lx = static_cast<std::size_t>(x) + i, ly = static_cast<std::size_t>(y) + j;
                    if (lx < 320 && ly < 268) logical.pixels[ly * 320 + lx] = tile.pixels[j * 32 + i];
                }
            }
            if (cell[1] == 3) {  // this cell keeps its game tile
                if (kept_corner.first == 0) kept_corner = {static_cast<std::size_t>(x), static_cast<std::size_t>(y)};
                continue;
            }
            auto sprite = pack.terrain_sprite_with_palette(id, terrain_scale, palette);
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
    // original: the seam of the cells (0, 0) and (1, 0) at layer x = 192,
    // and the top left corner of the first kept cell.
    constexpr std::size_t spot = 48, enlarge = 6, side = spot * enlarge;
    const std::array<std::pair<std::size_t, std::size_t>, 2> spots{
        {{168, 48}, {kept_corner.first * terrain_scale - spot / 2, kept_corner.second * terrain_scale - spot / 2}}};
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
