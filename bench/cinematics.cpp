// The movie player's work per tick and per presented frame: a tick that
// paints a frame (small deltas like the game's, or whole screens), and the
// faded palette.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>

#include "assets/palette.hpp"
#include "cinematics/cinematic.hpp"
#include "synthetic/agx.hpp"
#include "synthetic/movie_data.hpp"
#include "synthetic/pictures.hpp"

namespace {

// 70 of these make one second and a little: one tick per call.
constexpr std::uint64_t one_tick = 14285715;

// The landing painting a new frame on every tick, for ever.
cinematics::Cinematic endless_landing(const synthetic::MovieData& data) {
    const synthetic::GameData game = data.write();
    std::vector<cinematics::ClipSpec> rows = cinematics::movie_clips(cinematics::CinematicKind::Landing);
    rows[0].ticks_per_frame = 0;
    rows[0].repeats = std::numeric_limits<std::uint32_t>::max();
    return cinematics::Cinematic::load_clips(game.open(), rows);
}

void tick_with_frame(benchmark::State& state) {
    synthetic::MovieData data;
    if (state.range(0) != 0) {
        // Every frame repaints the whole screen.
        const std::string name(assets::names::clip_landing);
        for (std::uint32_t n = 0; n < 33; ++n) {
            const synthetic::AgxFrame frame(n == 0 ? std::optional<std::uint8_t>(0) : std::nullopt,
                                               {{0, synthetic::Bytes(64000, static_cast<std::uint8_t>(n))}});
            data.frames[{name, n}] = frame.bytes();
        }
    }
    cinematics::Cinematic movie = endless_landing(data);
    for (auto _ : state) {
        movie.advance(one_tick);
        benchmark::DoNotOptimize(movie.picture().pixels.data());
    }
    state.counters["frame"] = static_cast<double>(movie.frame_index());
}
BENCHMARK(tick_with_frame)->ArgName("whole_screen")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void faded_palette(benchmark::State& state) {
    const synthetic::GameData game = synthetic::MovieData().write();
    const cinematics::Cinematic intro = cinematics::Cinematic::load(game.open(), cinematics::CinematicKind::Intro);
    const assets::Palette colours = assets::decode_palette(synthetic::sample_game_palette());
    for (auto _ : state) benchmark::DoNotOptimize(intro.palette(colours));
}
BENCHMARK(faded_palette)->Unit(benchmark::kMicrosecond);

}  // namespace
