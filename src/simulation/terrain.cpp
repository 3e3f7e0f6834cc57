#include "simulation/tick.hpp"

// The terrain phases: the scroll, the destruction of a game level's tiles
// whose health fell below zero, and the pending terrain blasts.
namespace simulation::phase {

// Raises the scroll by one, capped on game levels.
void scroll_terrain(World&, TickContext&) {}

// Destroys the visible game-level tiles whose health fell below zero.
void destroy_tiles(World&, TickContext&) {}

// Counts the terrain delays down and fires the blasts that are due.
void terrain_delays(World&, TickContext&) {}

}  // namespace simulation::phase
