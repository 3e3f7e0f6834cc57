// Start-up cost of an HD pack: loading a pack of 2000 frames reads, decodes
// and hashes every catalog picture it replaces and resolves every PNG path
// (no PNG is opened). Beside it, the floor: the same catalog reads, decodes
// and hashes alone.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "core/sha256.hpp"
#include "hd/hd_assets.hpp"
#include "synthetic/hd_pack.hpp"
#include "synthetic/writers.hpp"

namespace {

constexpr std::uint32_t frame_count = 2000;
constexpr std::uint32_t first_asset = 0x1000;

// 2000 pictures of 32 x 32 (a reserved colour in each, so every frame keeps
// a class map), 2000 PNGs, sequences of 8 frames.
struct Pack2000 {
    synthetic::HdGameData game;
    assets::Catalog catalog;

    Pack2000() : catalog(build(game)) {}

    static assets::Catalog build(synthetic::HdGameData& game) {
        const auto png = synthetic::solid_png(64, 64, {10, 20, 30, 255});
        synthetic::HdManifest manifest;
        for (std::uint32_t i = 0; i < frame_count; ++i) {
            synthetic::Bytes indices(32 * 32);
            for (std::size_t p = 0; p < indices.size(); ++p) indices[p] = static_cast<std::uint8_t>((p + i) % 240);
            indices[i % indices.size()] = 245;
            const std::uint32_t id = first_asset + i;
            const auto picture = game.picture(id, synthetic::raw_picture(32, 32, indices));
            const std::string file = fmt::format("sprites/{:05x}.png", id);
            game.pack_file(file, png);
            if (i % 8 == 0) manifest.sequences.push_back({fmt::format("seq{}", i / 8), id, 8, {}});
            manifest.sequences.back().frames.push_back(synthetic::hd_frame(i % 8, file, picture));
        }
        return game.write(manifest);
    }
};

const Pack2000& pack() {
    static const Pack2000 instance;
    return instance;
}

void LoadLazy2000(benchmark::State& state) {
    const Pack2000& fixture = pack();
    for (auto _ : state) {
        hd::HdAssets assets = hd::HdAssets::load_lazy(fixture.game.pack_dir(), fixture.catalog, std::nullopt);
        if (assets.registered_count() != frame_count) state.SkipWithError("frames were rejected");
        benchmark::DoNotOptimize(assets);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frame_count));
}
BENCHMARK(LoadLazy2000)->Unit(benchmark::kMillisecond);

void CatalogReadDecodeHash2000(benchmark::State& state) {
    const Pack2000& fixture = pack();
    for (auto _ : state) {
        for (std::uint32_t id = first_asset; id < first_asset + frame_count; ++id) {
            const auto bytes = fixture.catalog.read(id);
            benchmark::DoNotOptimize(assets::Sprite::decode(bytes));
            benchmark::DoNotOptimize(core::sha256_hex(bytes));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frame_count));
}
BENCHMARK(CatalogReadDecodeHash2000)->Unit(benchmark::kMillisecond);

}  // namespace
