// Deriving HD frames from a fresh pack (no frame in memory, no disk cache):
// the PNG read, hashed and decoded, the region checked and reduced with
// Lanczos-3. Beside each, the reduction alone and the PNG decode alone, and
// the PNG decode against the codec's own.
#include <benchmark/benchmark.h>
#include <spng.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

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

// The codec alone, decoding the whole image to 8-bit RGBA in one call.
core::RgbaImage codec_decode(const std::vector<std::uint8_t>& png) {
    const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), &spng_ctx_free);
    spng_set_png_buffer(ctx.get(), png.data(), png.size());
    spng_ihdr ihdr{};
    std::size_t length = 0;
    if (spng_get_ihdr(ctx.get(), &ihdr) != 0 || spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &length) != 0) {
        return {};
    }
    core::RgbaImage image{ihdr.width, ihdr.height, std::vector<std::uint8_t>(length)};
    if (spng_decode_image(ctx.get(), image.pixels.data(), length, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) return {};
    return image;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The same picture decoded by decode_png and by the codec alone, in turns
// within each iteration so that both meet the same load on a shared
// machine; the pixels must be the same. The iteration time is decode_png's;
// the counters give both medians and their ratio (decode_png over codec).
void DecodePng2000x1250AgainstCodec(benchmark::State& state) {
    const auto bytes = assets::encode_png(pack().large);
    if (assets::decode_png(bytes) != pack().large || codec_decode(bytes) != pack().large) {
        state.SkipWithError("the decoded pixels differ");
        return;
    }
    using Clock = std::chrono::steady_clock;
    std::vector<double> ours;
    std::vector<double> codec;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(assets::decode_png(bytes));
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(codec_decode(bytes));
        const auto end = Clock::now();
        ours.push_back(std::chrono::duration<double>(middle - start).count());
        codec.push_back(std::chrono::duration<double>(end - middle).count());
        state.SetIterationTime(ours.back());
    }
    state.counters["ours_ms"] = median(ours) * 1e3;
    state.counters["codec_ms"] = median(codec) * 1e3;
    state.counters["ratio"] = median(ours) / median(codec);
}
BENCHMARK(DecodePng2000x1250AgainstCodec)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

void Derive1280x800To320x200(benchmark::State& state) { derive(state, small_id); }
BENCHMARK(Derive1280x800To320x200)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void Lanczos1280x800To320x200(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(core::lanczos_resize(pack().medium, 320, 200));
}
BENCHMARK(Lanczos1280x800To320x200)->Unit(benchmark::kMillisecond);

}  // namespace
