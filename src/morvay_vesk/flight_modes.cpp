/*
 * Runs the window-less flight modes. Each one takes the base registry by value, reads what it
 * needs from it, then moves it into mod activation, so the base must not be used after activate.
 * Both modes step a simulation world with the active registry and scripts, and print the final
 * tick and the world's digest.
 */
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "assets/demo.hpp"
#include "core/json_codec.hpp"
#include "core/parse_int.hpp"
#include "modding/active_mods.hpp"
#include "morvay_vesk/modes.hpp"
#include "morvay_vesk/trace_file.hpp"
#include "persistence/pilot.hpp"
#include "simulation/world.hpp"

namespace morvay_vesk {

namespace {

// Ticks flown by --headless when --ticks is absent.
constexpr std::int32_t default_headless_ticks = 500;

// Takes the base registry over: copying it cost some 2 ms of the start-up.
modding::ActiveMods activate(content::Registry&& base, const Flight& flight) {
    return modding::ActiveMods::build(std::move(base), flight.discovery, flight.enabled, flight.catalog);
}

// Maps one recorded demo frame to the simulation's input; fields not set here keep their defaults.
simulation::Input replay_input(const assets::DemoFrame& frame) {
    return simulation::Input{
        .pointer = simulation::Point{frame.x, frame.y},
        .bank = frame.bank,
        .fire = frame.fire,
        .cycle = frame.cycle,
        .bomb = frame.bomb,
    };
}

}  // namespace

void headless_mode(std::string_view mission, content::Registry base, const Flight& flight, std::ostream& out) {
    modding::ActiveMods active = activate(std::move(base), flight);
    persistence::Pilot pilot = persistence::Pilot::make_default();
    pilot.mission = content::ContentId::make(mission);
    simulation::World world = simulation::World::create(pilot.mission, pilot, active.registry);

    const auto ticks = flight.arguments.value("--ticks");
    // A count of 0 or below steps nothing and reports the initial world.
    const std::int32_t requested = ticks ? core::parse_int<std::int32_t>(*ticks) : default_headless_ticks;
    simulation::Input input;
    // Fire is held on every tick, and no other input changes.
    input.fire = true;
    for (std::int32_t t = 0; t < requested; ++t) {
        world.step(input, active.registry, active.scripts);
        // The loop stops at the first tick whose outcome leaves Playing, so the reported tick can
        // be below the requested count.
        if (world.outcome != simulation::Outcome::Playing) break;
    }
    out << fmt::format("tick={} outcome={} enemies={} credits={} digest={}\n", world.tick,
                       simulation::variant_name(world.outcome), world.enemies.size(), world.player.credits,
                       world.digest());
}

void replay_mode(std::string_view asset, content::Registry base, const Flight& flight, std::ostream& out) {
    const assets::Demo demo = assets::decode_demo(flight.catalog.named(asset));
    // The pilot is built from base here, before base is moved into activation below; this order is
    // required.
    persistence::Pilot pilot = persistence::Pilot::demo(demo.sector, base);
    // The demo's sector and wave are zero-based: sector 0 and wave 2 give base:sector_1_wave_3.
    pilot.mission = content::ContentId(fmt::format("base:sector_{}_wave_{}", demo.sector + 1, demo.wave + 1));
    modding::ActiveMods active = activate(std::move(base), flight);
    simulation::World world = simulation::World::create(pilot.mission, pilot, active.registry);

    // The trace is created before the count is read: a bad count leaves it empty.
    std::optional<TraceFile> trace;
    if (const auto path = flight.arguments.value("--trace")) trace.emplace(std::filesystem::path(*path));
    const auto ticks = flight.arguments.value("--ticks");
    // The count is clamped to the recording: --ticks 1000 on a 300-frame demo steps 300 frames,
    // and no --ticks means all frames.
    const std::uint64_t count =
        std::min<std::uint64_t>(ticks ? core::parse_int<std::uint64_t>(*ticks) : demo.frames.size(), demo.frames.size());

    // A finished world no longer changes, but every frame is still stepped
    // and traced.
    for (std::uint64_t f = 0; f < count; ++f) {
        world.step(replay_input(demo.frames[f]), active.registry, active.scripts);
        // Each line is the world's compact JSON state after that frame's step.
        if (trace) trace->line(core::json::to_compact(world.reference_state(active.registry)));
    }
    // Closed explicitly so that a write or close failure is thrown; the destructor alone would
    // swallow it.
    if (trace) trace->close();
    out << fmt::format("Replay tick={} digest={}\n", world.tick, world.digest());
}

}  // namespace morvay_vesk
