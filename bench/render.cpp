// Frame costs of the software renderer at the largest display scale.
#include <benchmark/benchmark.h>

#include <vector>

#include "assets/palette.hpp"
#include "render/canvas.hpp"
#include "render/lightning.hpp"
#include "render/scale.hpp"
#include "simulation/world.hpp"
#include "synthetic/pictures.hpp"

namespace {

constexpr std::size_t scale = 4;
constexpr std::size_t sprites_per_frame = 200;

assets::Palette palette() { return assets::decode_palette(synthetic::sample_game_palette()); }

// A whole 320 x 200 screen of ground with ships on it.
assets::Sprite screen_picture() {
    assets::Sprite screen = synthetic::ground_picture(320, 200, 64);
    const assets::Sprite ship = synthetic::ship_sprite(32, 192);
    // Twelve 32 x 32 ships; the modulo by 288 and 168 (320 and 200 less 32) keeps each one inside
    // the screen. For example k = 7 gives ox = 371 % 288 = 83 and oy = 259 % 168 = 91.
    for (std::size_t k = 0; k < 12; ++k) {
        const std::size_t ox = (k * 53) % 288, oy = (k * 37) % 168;
        for (std::size_t y = 0; y < 32; ++y) {
            for (std::size_t x = 0; x < 32; ++x) {
                const auto v = ship.pixels[y * 32 + x];
                // Transparent ship pixels are skipped so the ground shows through around the hull.
                if (v != assets::transparent) screen.pixels[(oy + y) * 320 + ox + x] = v;
            }
        }
    }
    return screen;
}

void upscale_screen(benchmark::State& state) {
    const assets::Sprite screen = screen_picture();
    for (auto _ : state) benchmark::DoNotOptimize(render::upscale(screen, scale));
}
BENCHMARK(upscale_screen)->Unit(benchmark::kMillisecond);

void blit_frame(render::Canvas& canvas, const assets::Sprite& ship) {
    for (std::size_t k = 0; k < sprites_per_frame; ++k) {
        // Spread over the screen and a little past its edges.
        const auto x = static_cast<std::int64_t>((k * 97) % 1344) - 32;
        // x runs from -32 to 1311 and y from -32 to 831, so some sprites are clipped at each edge.
        const auto y = static_cast<std::int64_t>((k * 61) % 864) - 32;
        canvas.blit(ship, x, y);
    }
}

void sprite_blits(benchmark::State& state) {
    // The ship is upscaled once outside the loop, so only the blits are timed.
    const assets::Sprite ship = render::upscale(synthetic::ship_sprite(32, 192), scale);
    // The canvas is never cleared between iterations; each frame blits over the last one's pixels.
    render::Canvas canvas(scale);
    for (auto _ : state) {
        blit_frame(canvas, ship);
        benchmark::DoNotOptimize(canvas.pixels().data());
    }
    // Counts sprites, so the rate reads as blits per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * sprites_per_frame));
}
BENCHMARK(sprite_blits)->Unit(benchmark::kMillisecond);

void rgba_conversion(benchmark::State& state) {
    render::Canvas canvas(scale);
    // Fills the canvas with the upscaled scene so the conversion reads varied indices; it is built
    // once and never changes.
    canvas.blit(render::upscale(screen_picture(), scale), 0, 0);
    const assets::Palette colours = palette();
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        canvas.rgba_into(colours, state.range(0) != 0, out);
        benchmark::DoNotOptimize(out.data());
    }
}
// Both values of the flag passed to rgba_into are timed.
BENCHMARK(rgba_conversion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The per-frame pair the targets name: the blits and the conversion.
void blits_and_rgba(benchmark::State& state) {
    const assets::Sprite ship = render::upscale(synthetic::ship_sprite(32, 192), scale);
    const assets::Palette colours = palette();
    render::Canvas canvas(scale);
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        blit_frame(canvas, ship);
        canvas.rgba_into(colours, true, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(blits_and_rgba)->Unit(benchmark::kMillisecond);

void lightning_frame(benchmark::State& state) {
    simulation::World world;
    // Eight arcs with spread endpoints and ages 0 to 3 within a lifetime of 8; for example k = 3
    // runs from (125, 31) to (210, 145).
    for (std::int32_t k = 0; k < 8; ++k) {
        simulation::LightningArc arc;
        arc.x = 20 + 35 * k;
        arc.y = 10 + 7 * k;
        arc.to_x = 300 - 30 * k;
        arc.to_y = 190 - 15 * k;
        arc.lifetime = 8;
        arc.age = static_cast<std::uint32_t>(k % 4);
        arc.seed = static_cast<std::uint32_t>(1000 + k);
        world.lightning_arcs.push_back(arc);
    }
    const assets::Palette colours = palette();
    render::Canvas background(scale);
    background.blit(render::upscale(screen_picture(), scale), 0, 0);
    render::LightningCache cache;
    // The cache is kept across iterations, while the canvas is restored from the background
    // outside the timing so every frame draws onto the same picture.
    render::Canvas canvas = background;
    for (auto _ : state) {
        state.PauseTiming();
        canvas = background;
        state.ResumeTiming();
        render::draw_world_lightning_arcs(canvas, world, colours, 0.5f, cache);
        benchmark::DoNotOptimize(canvas.pixels().data());
    }
}
BENCHMARK(lightning_frame)->Unit(benchmark::kMillisecond);

}  // namespace
