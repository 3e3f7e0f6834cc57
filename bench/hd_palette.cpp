// Mapping a derived HD frame onto the palette: a 64 x 64 sprite at scale 4
// (256 x 256 indices) from a frame already derived, the sprite cache emptied
// before each iteration. Beside it, a sprite cache hit.
#include <benchmark/benchmark.h>

#include "assets/palette.hpp"
#include "hd/hd_assets.hpp"
#include "synthetic/hd_pack.hpp"
#include "synthetic/pictures.hpp"

namespace {

constexpr std::uint32_t ship_id = 0x100;

// A 64 x 64 game picture: an ellipse of ordinary colours with a few of the
// animated ones, transparent around it, and its HD art at four times the size.
struct Pack {
    synthetic::HdGameData game;
    synthetic::HdManifest manifest;
    assets::Catalog catalog;
    assets::Palette palette = assets::decode_palette(synthetic::sample_game_palette());

    Pack() : catalog(build(game, manifest)) {}

    static assets::Catalog build(synthetic::HdGameData& game, synthetic::HdManifest& manifest) {
        assets::Sprite picture = assets::Sprite::blank(64, 64);
        for (std::size_t y = 0; y < 64; ++y) {
            for (std::size_t x = 0; x < 64; ++x) {
                const double dx = (2.0 * x + 1 - 64) / 58, dy = (2.0 * y + 1 - 64) / 58;
                if (dx * dx + dy * dy <= 1) picture.pixels[y * 64 + x] = static_cast<std::uint16_t>(x % 13 == 0 ? 242 : 128 + (x + y) % 60);
            }
        }
        game.add_frame(manifest, ship_id, synthetic::picture_of(picture), synthetic::hd_sprite_artwork(256, 256));
        return game.write(manifest);
    }
};

void MapSprite64AtScale4(benchmark::State& state) {
    Pack fixture;
    hd::HdAssets assets = hd::HdAssets::load_lazy(fixture.game.pack_dir(), fixture.catalog, std::nullopt);
    if (!assets.rgba_frame(ship_id)) state.SkipWithError("the frame did not derive");
    for (auto _ : state) {
        state.PauseTiming();
        assets.sprites = hd::LruCache<hd::SpriteKey, assets::Sprite>();  // the derived frame stays in memory
        state.ResumeTiming();
        benchmark::DoNotOptimize(assets.sprite(ship_id, 4, fixture.palette));
    }
}
BENCHMARK(MapSprite64AtScale4)->Unit(benchmark::kMillisecond);

void SpriteCacheHit64AtScale4(benchmark::State& state) {
    Pack fixture;
    hd::HdAssets assets = hd::HdAssets::load_lazy(fixture.game.pack_dir(), fixture.catalog, std::nullopt);
    if (!assets.sprite(ship_id, 4, fixture.palette)) state.SkipWithError("the frame did not derive");
    for (auto _ : state) benchmark::DoNotOptimize(assets.sprite(ship_id, 4, fixture.palette));
}
BENCHMARK(SpriteCacheHit64AtScale4)->Unit(benchmark::kMillisecond);

}  // namespace
