#pragma once

#include <cstddef>
#include <cstdint>

#include "simulation/base_items.hpp"

// The ship's limits that pilot checks and the supply room share.
namespace persistence {

namespace shop_item = simulation::base_item;

// Inventory entries plus spare super-shield modules.
inline constexpr std::size_t ship_slots = 20;
// The equipped super-shield module plus the spares.
inline constexpr std::size_t max_super_shield_modules = 5;
inline constexpr std::uint32_t max_recharge_ticks = 96;

}  // namespace persistence
