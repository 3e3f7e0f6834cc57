// The flight view of a fixed busy world at scale 4: the busy flight (see
// synthetic::write_busy_flight) flown for 468 frames of a smoke run with
// fire held (182 ticks, with a lightning arc alive), then drawn again and
// again: terrain, drones and tanks with their shadows, game enemies and their
// shots, the player's shots, explosions, pickups with glows, the lightning,
// the ship with its flames and the HUD. The terrain layer comes from its cache
// (the key unchanged) or is composed again on every frame (the scroll
// crossing a 32-pixel step each time). The HD variants fly with the pack that
// replaces a tile and the ship.
#include <benchmark/benchmark.h>

#include <optional>

#include "desktop/host/host.hpp"
#include "persistence/config.hpp"
#include "persistence/paths.hpp"
#include "synthetic/busy_flight.hpp"
#include "synthetic/game_data.hpp"

namespace {

constexpr std::size_t scale = 4;
constexpr std::uint64_t smoke_frame_ns = 16666667;
constexpr int frames_flown = 468;

struct BusyFlight {
    synthetic::TempDir dir;
    std::optional<desktop::Host> host;

    explicit BusyFlight(bool hd) {
        synthetic::write_busy_flight(dir.path());
        const persistence::Paths paths = persistence::Paths::under_profile_root(dir.path() / "profile");
        std::filesystem::create_directories(paths.config);
        persistence::Config config;
        config.scale = scale;
        config.hd_mode = hd;
        config.enabled_mods = {std::string(synthetic::busy_mod)};
        config.save(paths);
        assets::Catalog catalog = assets::Catalog::open(dir.path() / "data");
        content::Registry base = content::Registry::base(catalog);
        host.emplace(desktop::Host::create(
            desktop::StartArguments{std::move(catalog), std::move(base), paths, dir.path() / "mods", true}));
        host->create_pilot("Pilot", "MORVAY", 0);
        host->start(content::ContentId::make(synthetic::busy_mission));
        for (int frame = 0; frame < frames_flown; ++frame) {
            simulation::Input input;
            input.fire = true;
            host->update(input, smoke_frame_ns);
        }
    }
};

void draw_frames(benchmark::State& state, bool hd, bool recompose) {
    BusyFlight flight(hd);
    desktop::Host& host = *flight.host;
    render::Canvas canvas(scale);
    host.scene(canvas);
    const std::int32_t scroll = host.world->scroll;
    std::int32_t step = 0;
    for (auto _ : state) {
        if (recompose) {
            step ^= 1;
            host.world->scroll = scroll + 32 * step;
        }
        host.scene(canvas);
        benchmark::DoNotOptimize(canvas.pixels().data());
    }
    const simulation::World& world = *host.world;
    state.counters["enemies"] = static_cast<double>(world.enemies.size());
    state.counters["shots"] = static_cast<double>(world.projectiles.size());
    state.counters["effects"] = static_cast<double>(world.effects.size() + world.visual_effects.size());
    state.counters["arcs"] = static_cast<double>(world.lightning_arcs.size());
    state.counters["hd_warnings"] = static_cast<double>(host.hd.warnings.size());
}

void FlightSceneCachedTerrain(benchmark::State& state) { draw_frames(state, false, false); }
void FlightSceneRecomposedTerrain(benchmark::State& state) { draw_frames(state, false, true); }
void FlightSceneHdCachedTerrain(benchmark::State& state) { draw_frames(state, true, false); }
void FlightSceneHdRecomposedTerrain(benchmark::State& state) { draw_frames(state, true, true); }

BENCHMARK(FlightSceneCachedTerrain)->Unit(benchmark::kMicrosecond);
BENCHMARK(FlightSceneRecomposedTerrain)->Unit(benchmark::kMicrosecond);
BENCHMARK(FlightSceneHdCachedTerrain)->Unit(benchmark::kMicrosecond);
BENCHMARK(FlightSceneHdRecomposedTerrain)->Unit(benchmark::kMicrosecond);

}  // namespace
