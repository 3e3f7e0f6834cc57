#pragma once

#include "synthetic/game_data_set.hpp"

// The complete synthetic data set with records at the edges of what the
// game data may hold, for the tests of the base content and of game levels:
// a repeating gunner that drops energy, a ground unit with health and speed
// out of range, a boss with a negative reward that dives, a record with all
// thirty path points, spawns whose missing enemy still ends a group, tiles
// that name themselves, one with negative health, and a ground of three
// tiles. The demo campaign of `complete()` has none of these.
namespace odd_game_data {

synthetic::GameDataSet set();

}  // namespace odd_game_data
