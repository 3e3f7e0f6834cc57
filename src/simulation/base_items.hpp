#pragma once

#include <algorithm>
#include <cstdint>

#include "content/content_id.hpp"
#include "simulation/arithmetic.hpp"

// The base content's items that the flight and shop rules know by id, and the
// count the inventory keeps for a charge.
namespace simulation {

namespace base_item {
inline const content::ContentId energy{"base:energy"};
inline const content::ContentId super_shield{"base:super_shield"};
inline const content::ContentId forward_guns{"base:forward_guns"};
// The game's number of its energy item.
inline constexpr std::uint32_t energy_number = 16;
}  // namespace base_item

// The shield and super shield hold 0..100; the inventory counts add what the
// pilot brought above that.
inline constexpr std::int32_t charge_max = 100;

// The inventory count of a charge: the charge, not below 0, plus the pilot's
// overflow, saturating.
constexpr std::uint32_t charge_count(std::int32_t charge, std::uint32_t overflow) {
    return saturating_add(static_cast<std::uint32_t>(std::max(charge, 0)), overflow);
}

}  // namespace simulation
