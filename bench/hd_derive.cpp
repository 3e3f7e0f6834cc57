// Deriving HD frames from a fresh pack (no frame in memory, no disk cache):
// the PNG read, hashed and decoded, the region checked and reduced with
// Lanczos-3. Beside each, the reduction alone and the PNG decode alone.
#include <benchmark/benchmark.h>

#include "assets/png.hpp"
#include "core/lanczos.hpp"
#include "hd/hd_assets.hpp"
#include "synthetic/hd_pack.hpp"

namespace {

constexpr std::uint32_t screen_id = 0x100;  // 320 x 200 from a 2000 x 1250 PNG
constexpr std::uint32_t small_id = 0x101;   // 80 x 50 from a 1280 x 800 PNG

struct Pack {
    synthetic::HdGameData game;
    core::RgbaImage large = synthetic::hd_artwork(2000, 1250);
    core::RgbaImage medium = synthetic::hd_artwork(1280, 800);
    assets::Catalog catalog;

    Pack() : catalog(build(game, large, medium)) {}

    static assets::Catalog build(synthetic::HdGameData& game, const core::RgbaImage& large,
                                 const core::RgbaImage& medium) {
        synthetic::HdManifest manifest;
        game.picture(screen_id, synthetic::ordinary_picture(320, 200));
        game.pack_png("large.png", large);
        manifest.sequences.push_back({"screen", screen_id, 1, {game.frame(screen_id, 0, "large.png")}});
        game.picture(small_id, synthetic::ordinary_picture(80, 50));
        game.pack_png("medium.png", medium);
        manifest.sequences.push_back({"small", small_id, 1, {game.frame(small_id, 0, "medium.png")}});
        return game.write(manifest);
    }
};

const Pack& pack() {
    static const Pack instance;
    return instance;
}

void derive(benchmark::State& state, std::uint32_t asset) {
    const Pack& fixture = pack();
    for (auto _ : state) {
        state.PauseTiming();
        hd::HdAssets assets = hd::HdAssets::load_lazy(fixture.game.pack_dir(), fixture.catalog, std::nullopt);
        state.ResumeTiming();
        const auto frame = assets.rgba_frame(asset);
        if (!frame) state.SkipWithError("the frame did not derive");
        benchmark::DoNotOptimize(frame);
    }
}

void Derive2000x1250To1280x800(benchmark::State& state) { derive(state, screen_id); }
BENCHMARK(Derive2000x1250To1280x800)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void Lanczos2000x1250To1280x800(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(core::lanczos_resize(pack().large, 1280, 800));
}
BENCHMARK(Lanczos2000x1250To1280x800)->Unit(benchmark::kMillisecond);

void DecodePng2000x1250(benchmark::State& state) {
    const auto bytes = assets::encode_png(pack().large);
    for (auto _ : state) benchmark::DoNotOptimize(assets::decode_png(bytes));
}
BENCHMARK(DecodePng2000x1250)->Unit(benchmark::kMillisecond);

void Derive1280x800To320x200(benchmark::State& state) { derive(state, small_id); }
BENCHMARK(Derive1280x800To320x200)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void Lanczos1280x800To320x200(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(core::lanczos_resize(pack().medium, 320, 200));
}
BENCHMARK(Lanczos1280x800To320x200)->Unit(benchmark::kMillisecond);

}  // namespace
