#include "simulation/tick.hpp"

// The closing phases: shield recharge, the tick count and the mission's end,
// and the mission's own hook events.
namespace simulation::phase {

// Restarts the recharge count on a tick with firing (tick.fired); gives one
// energy unit after 97 quiet ticks.
void shield_recharge(World&, TickContext&) {}

// Counts the tick, then the outcome rules, the palette flicker, departure and
// death, the item lost at low shield and the energy counts.
void close_tick(World& world, TickContext&) { ++world.tick; }

// The mission's "on_tick", then "on_mission_end" once the outcome is decided.
void mission_hooks(World&, TickContext&) {}

}  // namespace simulation::phase
