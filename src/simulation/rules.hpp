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

// Raises the shield by `amount` (within 0..100), or with a full shield tops
// up a running super shield by a quarter of it. Only while the inventory
// holds "base:energy"; the inventory counts follow, with the overflows.
void add_energy(Player& player, std::int32_t amount, std::uint32_t energy_overflow,
                std::uint32_t super_shield_overflow);

}  // namespace simulation
