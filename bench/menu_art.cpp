// Menu frames at the largest display scale: composing a menu canvas with the
// artwork already resized, beside the in-flight conversion of the same canvas
// and the one-off resize of the artwork for a new canvas size. Then the
// pieces of the desktop's start and first Title frame: decoding the built-in
// picture, the side panels, and the artwork filled into the 16:9 Title
// canvas at scale 4.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "assets/palette.hpp"
#include "core/lanczos.hpp"
#include "menu_art/menu_art.hpp"
#include "render/canvas.hpp"
#include "synthetic/menu_screen.hpp"
#include "synthetic/pictures.hpp"

namespace {

constexpr std::size_t scale = 4;

assets::Palette palette() { return assets::decode_palette(synthetic::sample_game_palette()); }

void compose_menu(benchmark::State& state) {
    const bool scanlines = state.range(0) != 0;
    menu_art::MenuArt art = menu_art::MenuArt::bundled();
    art.set_briefing("strip", synthetic::briefing_strip(4), 4, scale);
    const render::Canvas canvas = synthetic::menu_screen(scale);
    const assets::Palette colours = palette();
    std::vector<std::uint8_t> frame;
    art.compose_into(canvas, colours, scanlines, frame);  // resizes the artwork once
    for (auto _ : state) {
        art.compose_into(canvas, colours, scanlines, frame);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(compose_menu)->ArgName("scanlines")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void canvas_rgba_peer(benchmark::State& state) {
    const render::Canvas canvas = synthetic::menu_screen(scale);
    const assets::Palette colours = palette();
    std::vector<std::uint8_t> frame;
    for (auto _ : state) {
        canvas.rgba_into(colours, false, frame);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(canvas_rgba_peer)->Unit(benchmark::kMillisecond);

void resize_artwork(benchmark::State& state) {
    const menu_art::MenuArt art = menu_art::MenuArt::bundled();
    for (auto _ : state) benchmark::DoNotOptimize(core::lanczos_fill(art.art(), 320 * scale, 200 * scale));
}
BENCHMARK(resize_artwork)->Unit(benchmark::kMillisecond);

void decode_bundled(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(menu_art::MenuArt::bundled());
}
BENCHMARK(decode_bundled)->Unit(benchmark::kMillisecond);

void sidebars(benchmark::State& state) {
    const menu_art::MenuArt art = menu_art::MenuArt::bundled();
    for (auto _ : state) benchmark::DoNotOptimize(art.sidebars());
}
BENCHMARK(sidebars)->Unit(benchmark::kMillisecond);

void first_title_frame(benchmark::State& state) {
    const menu_art::MenuArt art = menu_art::MenuArt::bundled();
    render::Canvas canvas(400, 225, scale);
    canvas.clear(menu_art::code_artwork);
    const assets::Palette colours = palette();
    std::unique_ptr<menu_art::MenuArt> fresh;
    std::vector<std::uint8_t> frame;
    for (auto _ : state) {
        state.PauseTiming();
        fresh.reset();
        frame = {};
        fresh = std::make_unique<menu_art::MenuArt>(art);  // no resized copy yet
        state.ResumeTiming();
        frame = fresh->compose(canvas, colours, false);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(first_title_frame)->Unit(benchmark::kMillisecond);

}  // namespace
