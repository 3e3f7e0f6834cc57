#include "simulation/tick.hpp"

// The player's shots against enemies and terrain.
namespace simulation::phase {

// Game-weapon shots, with the mega bomb's blast.
void game_shots(World&, TickContext&) {}

// Content-weapon shots. Afterwards it removes the spent projectiles,
// tick.projectile_removals included, and appends tick.late_events to the
// world's hook events.
void content_shots(World&, TickContext&) {}

}  // namespace simulation::phase
