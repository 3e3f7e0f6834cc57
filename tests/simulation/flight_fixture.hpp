#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "simulation/tick.hpp"
#include "tick_fixture.hpp"

// Helpers of the flight tests over tick_test's registry: terrain for both of
// its missions, single phases run on their own, and draw counting.
namespace flight_test {

// Tile kinds: 0 soft, with destroyed artwork, paying 20; 1 without health
// (content missions cannot hurt it) and without destroyed artwork; 2 tough,
// with destroyed artwork, paying 9.
inline std::vector<content::TileDef> tiles() {
    content::TileDef soft;
    soft.health = 5;
    soft.reward = 20;
    soft.destroyed = content::Art{};
    content::TileDef bare;
    bare.health = 0;
    content::TileDef tough;
    tough.health = 9;
    tough.reward = 9;
    tough.destroyed = content::Art{};
    return {soft, bare, tough};
}

// The test registry whose two missions fly over `layout` in `columns`
// columns; the game level does not end by itself.
inline content::Registry registry(std::uint32_t columns, std::vector<std::uint64_t> layout) {
    content::Registry registry = tick_test::registry();
    for (const content::ContentId& mission : {tick_test::content_mission, tick_test::game_level}) {
        content::MissionDef& def = registry.missions.at(mission);
        def.columns = columns;
        def.layout = layout;
        def.tiles = tiles();
        if (def.legacy_map) def.auto_complete = false;
    }
    return registry;
}

// A flight over a grid of soft tiles.
inline tick_test::Flight flight(const content::ContentId& mission, std::uint32_t columns, std::uint32_t rows) {
    return tick_test::Flight(registry(columns, std::vector<std::uint64_t>(std::size_t{columns} * rows, 0)), mission);
}

// Runs one phase of the tick on its own; `adjust` may set the facts that
// earlier phases hand on.
template <typename Adjust>
void run(tick_test::Flight& flight, simulation::phase::Phase phase, Adjust&& adjust) {
    const simulation::Input input;
    simulation::TickContext tick(input, flight.registry, flight.registry.missions.at(flight.world.mission));
    adjust(tick);
    phase(flight.world, tick);
}

inline void run(tick_test::Flight& flight, simulation::phase::Phase phase) {
    run(flight, phase, [](simulation::TickContext&) {});
}

// How many draws lead from one seed to another; 999 when none up to 4096.
inline std::uint32_t draws_between(std::int32_t before, std::int32_t after) {
    simulation::LegacyRng rng{before};
    for (std::uint32_t n = 0; n <= 4096; ++n) {
        if (rng.seed == after) return n;
        rng.next();
    }
    return 999;
}

}  // namespace flight_test
