#pragma once

#include <cstdint>
#include <optional>

#include "content/registry.hpp"
#include "simulation/records.hpp"

namespace simulation {

struct World;

// The special the cycle control selects next: the owned specials ordered by
// (game number, or 4294967295 without one; id), the first one after the
// selected item's key, wrapping around. Absent when the player owns none.
std::optional<content::ContentId> next_special(const Player& player, const content::Registry& registry);

// The one way harm reaches the player: through the super shield while the
// inventory holds one, else into the shield. Does nothing while a game-level
// mission's end timer runs.
void damage_player(World& world, std::int32_t amount);

}  // namespace simulation
