// Deriving HD frames: the PNG read, hashed and decoded, the region checked
// and reduced with Lanczos-3. A pack derives each frame on its first use,
// so a pack of large pictures derives frame after frame in one HdAssets;
// the first derive of a new pack is measured beside that. Beside them, the
// reduction alone and the PNG decode alone, and the PNG decode against the
// codec's own. The derives count the page faults each one takes.
#include <benchmark/benchmark.h>
#include <spng.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "assets/png.hpp"
#include "core/lanczos.hpp"
#include "hd/hd_assets.hpp"
#include "synthetic/hd_pack.hpp"

namespace {

// Frames of 320 x 200 from 2000 x 1250 PNGs, and of 80 x 50 from 1280 x 800
// PNGs, each PNG of its own content: more of each kind than the pack's
// cache of decoded PNGs holds, so that taking them in turn decodes every one.
constexpr std::uint32_t screen_id = 0x100;
constexpr std::uint32_t small_id = 0x200;
constexpr std::uint32_t frames_per_kind = 10;

// The artwork with the first pixel's red set to `variant`.
core::RgbaImage variant_of(core::RgbaImage image, std::uint32_t variant) {
    image.pixels[0] = static_cast<std::uint8_t>(variant);
    return image;
}

struct Pack {
    synthetic::HdGameData game;
    core::RgbaImage large = synthetic::hd_artwork(2000, 1250);
    core::RgbaImage medium = synthetic::hd_artwork(1280, 800);
    assets::Catalog catalog;

    Pack() : catalog(build(game, large, medium)) {}

    static assets::Catalog build(synthetic::HdGameData& game, const core::RgbaImage& large,
                                 const core::RgbaImage& medium) {
        synthetic::HdManifest manifest;
        for (std::uint32_t i = 0; i < frames_per_kind; ++i) {
            game.add_frame(manifest, screen_id + i, synthetic::ordinary_picture(320, 200), variant_of(large, i));
            game.add_frame(manifest, small_id + i, synthetic::ordinary_picture(80, 50), variant_of(medium, i));
        }
        return game.write(manifest);
    }
};

const Pack& pack() {
    static const Pack instance;
    return instance;
}

// Minor page faults of the process (all its threads) so far.
long minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// One pack deriving the kind's frames in turn, as a frame's first use does:
// the frame's PNG is read and hashed for its facts (which the pack forgets
// before each derive, outside the timing), decoded (the decoded PNGs are
// evicted by the others in turn), its frame reduced and kept. The derived
// frames of 2000 x 1250 PNGs are evicted by the others in turn too; those of
// 1280 x 800 PNGs are small enough for the cache to hold them all, so with
// `forget_derived` the pack forgets them before each derive. The pack has
// derived every frame once before the timing starts, as a pack does that
// has been in use for a while: its caches are full, and each derive evicts.
void derive_in_turn(benchmark::State& state, std::uint32_t first_id, bool forget_derived) {
    const Pack& fixture = pack();
    hd::HdAssets assets = hd::HdAssets::load_lazy(fixture.game.pack_dir(), fixture.catalog, std::nullopt);
    for (std::uint32_t i = 0; i < frames_per_kind; ++i) assets.rgba_frame(first_id + i);
    std::uint32_t next = 0;
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        assets.png_info.clear();
        if (forget_derived) assets.derived_frames = hd::LruCache<hd::FrameKey, assets::RgbaImage>();
        const std::uint64_t decodes = assets.png_decodes;
        const std::uint32_t asset = first_id + next;
        next = (next + 1) % frames_per_kind;
        state.ResumeTiming();
        const long before = minor_faults();
        const auto frame = assets.rgba_frame(asset);
        faults += minor_faults() - before;
        if (!frame || assets.png_decodes != decodes + 1) state.SkipWithError("the frame was not derived from its PNG");
        benchmark::DoNotOptimize(frame);
    }
    state.counters["faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}

// The first derive of a new pack (made outside the timing), the pack's end
// included.
void derive_in_fresh_pack(benchmark::State& state, std::uint32_t asset) {
    const Pack& fixture = pack();
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        hd::HdAssets assets = hd::HdAssets::load_lazy(fixture.game.pack_dir(), fixture.catalog, std::nullopt);
        state.ResumeTiming();
        const long before = minor_faults();
        const auto frame = assets.rgba_frame(asset);
        faults += minor_faults() - before;
        if (!frame) state.SkipWithError("the frame did not derive");
        benchmark::DoNotOptimize(frame);
    }
    state.counters["faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}

void Derive2000x1250To1280x800(benchmark::State& state) { derive_in_turn(state, screen_id, false); }
BENCHMARK(Derive2000x1250To1280x800)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void DeriveInFreshPack2000x1250To1280x800(benchmark::State& state) { derive_in_fresh_pack(state, screen_id); }
BENCHMARK(DeriveInFreshPack2000x1250To1280x800)->Unit(benchmark::kMillisecond)->MinTime(1.0);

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

void Derive1280x800To320x200(benchmark::State& state) { derive_in_turn(state, small_id, true); }
BENCHMARK(Derive1280x800To320x200)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void Lanczos1280x800To320x200(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(core::lanczos_resize(pack().medium, 320, 200));
}
BENCHMARK(Lanczos1280x800To320x200)->Unit(benchmark::kMillisecond);

}  // namespace
