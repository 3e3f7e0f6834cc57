// Composing the flight view's terrain layer with HD tiles: 320 x 268 logical
// pixels at scale 4 (1280 x 1072), covered by 32 x 32 tiles as the terrain
// grid places them, each an HD tile of its own colours; seams blended. With
// the colour memo warm (one palette for the mission) and cold (a palette
// change).
// Beside them, the layer's upscale alone.
#include <benchmark/benchmark.h>

#include "render/scale.hpp"
#include "synthetic/pictures.hpp"
#include "terrain_hd/terrain_hd.hpp"

namespace {

constexpr std::size_t scale = 4;
constexpr std::size_t tile_size = 32;

struct Scene {
    assets::Palette palette = assets::decode_palette(synthetic::sample_game_palette());
    assets::Sprite logical = synthetic::ground_picture(320, 268, 64);
    assets::Sprite layer = render::upscale(logical, scale);
    std::vector<terrain_hd::Replacement> tiles;

    Scene() {
        // Cells at x = 16 + 32 c, rows from 2 down, the last of each row
        // clipped by the layer's edge.
        for (std::int32_t row = 0; row < 9; ++row) {
            for (std::int32_t column = 0; column < 10; ++column) {
                terrain_hd::Replacement tile;
                tile.x = 16 + 32 * column;
                tile.y = 2 + 32 * row;
                tile.width = tile.height = tile_size;
                tile.sprite = assets::Sprite::blank(tile_size * scale, tile_size * scale);
                for (std::size_t y = 0; y < tile.sprite.height; ++y) {
                    for (std::size_t x = 0; x < tile.sprite.width; ++x) {
                        const auto shade = static_cast<std::size_t>(row * 7 + column * 5) + (x * 3 + y * 5) / 40;
                        tile.sprite.pixels[y * tile.sprite.width + x] = static_cast<std::uint16_t>(64 + shade % 60);
                    }
                }
                tiles.push_back(std::move(tile));
            }
        }
    }
};

void ComposeLayer320x268Scale4(benchmark::State& state) {
    const Scene scene;
    terrain_hd::TerrainHd terrain;
    terrain.compose_with_palette_constraints(scene.layer, scene.tiles, {}, {}, scale, scene.palette);
    for (auto _ : state) {
        benchmark::DoNotOptimize(terrain.compose_with_palette_constraints(scene.layer, scene.tiles, {}, {}, scale, scene.palette));
    }
}
BENCHMARK(ComposeLayer320x268Scale4)->Unit(benchmark::kMillisecond);

// Every composition under another palette than the last: the memo starts
// empty each time.
void ComposeLayer320x268Scale4ColdMemo(benchmark::State& state) {
    const Scene scene;
    std::array<assets::Palette, 2> palettes{scene.palette, scene.palette};
    palettes[1][767] ^= 1;
    terrain_hd::TerrainHd terrain;
    std::size_t turn = 0;
    for (auto _ : state) {
        const assets::Palette& palette = palettes[turn++ % 2];
        benchmark::DoNotOptimize(terrain.compose_with_palette_constraints(scene.layer, scene.tiles, {}, {}, scale, palette));
    }
}
BENCHMARK(ComposeLayer320x268Scale4ColdMemo)->Unit(benchmark::kMillisecond);

void UpscaleLayer320x268Scale4(benchmark::State& state) {
    const Scene scene;
    for (auto _ : state) benchmark::DoNotOptimize(render::upscale(scene.logical, scale));
}
BENCHMARK(UpscaleLayer320x268Scale4)->Unit(benchmark::kMillisecond);

}  // namespace
