#include "simulation/tick.hpp"

// The pickup phase: collectable items drift, circle and are collected. Its
// "on_pickup" events go to tick.late_events.
namespace simulation::phase {

void pickups(World&, TickContext&) {}

}  // namespace simulation::phase
