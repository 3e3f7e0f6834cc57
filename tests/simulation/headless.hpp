#pragma once

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "content/registry.hpp"
#include "simulation/world.hpp"

namespace headless_test {

// Flies `world` for `ticks` steps with fire held and nothing else, as the
// command line's headless run does, and gives the run's report line.
inline std::string fly(simulation::World& world, const content::Registry& registry, std::uint64_t ticks) {
    simulation::Input input;
    input.fire = true;
    for (std::uint64_t i = 0; i < ticks; ++i) world.step(input, registry);
    return fmt::format("tick={} outcome={} enemies={} credits={} digest={}", world.tick, world.outcome,
                       world.enemies.size(), world.player.credits, world.digest());
}

}  // namespace headless_test
