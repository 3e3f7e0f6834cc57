#include "content/item.hpp"

namespace content {

std::uint32_t ItemDef::resale_price() const {
    // Deliberate: the game's energy refill and super shield sell for half the
    // price whatever a purchase adds.
    if (id.str() == "base:super_shield" || id.str() == "base:energy") return price / 2;
    const std::uint32_t per_purchase = initial_count == 0 ? 1 : initial_count;
    return price / per_purchase / 2;
}

}  // namespace content
