#pragma once

#include <cstdint>
#include <optional>

#include "content/registry.hpp"
#include "simulation/world.hpp"

namespace desktop::flight {

// The detector's reading: the average remaining health, in percent, of the
// bosses whose centre is not above the screen's top edge; none when no boss
// qualifies. The HUD draws it and the mission ticks advance the sweep by it.
std::optional<std::int64_t> detector_reading(const content::Registry& registry, const simulation::World& world);

}  // namespace desktop::flight
