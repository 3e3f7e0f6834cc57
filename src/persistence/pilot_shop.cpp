/*
 * Buys, sells and counts ship items against the registry's prices and the ship's limits.
 * Super-shield modules are kept as one equipped inventory entry plus a list of spare charges, and
 * both count toward the slot limit. Energy and forward guns follow rules of their own, and other
 * items count units.
 */
#include <algorithm>
#include <limits>

#include "content/registry.hpp"
#include "core/error.hpp"
#include "simulation/arithmetic.hpp"
#include "persistence/pilot.hpp"
#include "persistence/ship_rules.hpp"

// The supply room. Every check comes before the first change, so a refused
// purchase or sale leaves the pilot as it was.
namespace persistence {

namespace {

// An id absent from the registry throws here, before buy or sell touch credits or inventory.
const content::ItemDef& shop_item_of(const content::Registry& registry, const content::ContentId& id) {
    const auto found = registry.items.find(id);
    if (found == registry.items.end()) throw core::Error("unknown shop item");
    return found->second;
}

// Every refund saturates.
std::uint32_t add_credits(std::uint32_t credits, std::uint32_t refund) {
    return simulation::saturating_add(credits, refund);
}

[[noreturn]] void refuse_not_owned() { throw core::Error("item is not owned"); }

}  // namespace

void Pilot::buy(const content::ContentId& id, const content::Registry& registry) {
    const content::ItemDef& item = shop_item_of(registry, id);
    if (credits < item.price) throw core::Error("not enough credits");
    // Each spare super-shield module takes a slot of its own, like an inventory entry.
    const std::size_t slots_used = inventory.size() + super_shield_reserves.size();

    if (id == shop_item::super_shield) {
        const bool equipped = inventory.contains(id);
        // Counts the equipped module with the spares: one equipped and four spares give 1 + 4 = 5,
        // which reaches the limit and refuses the purchase.
        if ((equipped ? 1 : 0) + super_shield_reserves.size() >= max_super_shield_modules) {
            throw core::Error("ship already carries five super-shield modules");
        }
        if (slots_used >= ship_slots) throw core::Error("ship inventory is full");
        credits -= item.price;
        // The module's capacity plays no part: a new module comes at its charge.
        if (equipped) {
            // With a module already equipped, the new one goes to the end of the spares, the last
            // to be promoted when the equipped one is sold.
            super_shield_reserves.push_back(item.initial_count);
        } else {
            inventory.emplace(id, item.initial_count);
        }
        return;
    }

    const auto entry = inventory.find(id);
    const std::uint32_t current = entry == inventory.end() ? 0 : entry->second;
    if (current >= item.max_count) throw core::Error("item capacity reached");
    // Topping up an item already carried needs no free slot.
    if (entry == inventory.end() && slots_used >= ship_slots) throw core::Error("ship inventory is full");
    credits -= item.price;
    // A purchase that the cap cuts short still costs the full price.
    inventory[id] = std::min(item.max_count, simulation::saturating_add(current, item.initial_count));
}

void Pilot::sell(const content::ContentId& id, const content::Registry& registry) {
    const content::ItemDef& item = shop_item_of(registry, id);
    const auto entry = inventory.find(id);

    if (id == shop_item::energy) {
        if (entry == inventory.end()) refuse_not_owned();
        // More than one initial_count of charge must be held: with initial_count 100, a charge of
        // 150 sells down to 50, but 100 cannot be sold.
        if (entry->second <= item.initial_count) throw core::Error("retain at least some normal shield energy");
        entry->second -= item.initial_count;
        // Energy and super-shield modules refund half the price, rounded down by integer division.
        credits = add_credits(credits, item.price / 2);
        return;
    }
    if (id == shop_item::forward_guns) throw core::Error("essential ship equipment cannot be sold");
    if (id == shop_item::super_shield) {
        if (entry == inventory.end()) refuse_not_owned();
        if (entry->second < item.initial_count) {
            throw core::Error("only a fully charged equipped super-shield module can be sold");
        }
        credits = add_credits(credits, item.price / 2);
        // The oldest spare module becomes the equipped one.
        if (super_shield_reserves.empty()) {
            inventory.erase(entry);
        } else {
            entry->second = super_shield_reserves.front();
            super_shield_reserves.erase(super_shield_reserves.begin());
        }
        return;
    }

    // A zero-count entry is refused as not owned rather than being decremented.
    if (entry == inventory.end() || entry->second == 0) refuse_not_owned();
    entry->second -= 1;
    credits = add_credits(credits, item.resale_price());
    if (entry->second == 0) {
        inventory.erase(entry);
        // Removing the last unit also clears the selection if it named this item.
        if (selected == id) selected.reset();
    }
}

std::uint32_t Pilot::item_count(const content::ContentId& id) const {
    const auto entry = inventory.find(id);
    if (id == shop_item::super_shield) {
        // Super-shield counts modules, not charge: the equipped entry counts as one whatever its
        // value, plus one for each spare.
        const std::size_t modules = super_shield_reserves.size() + (entry == inventory.end() ? 0 : 1);
        return static_cast<std::uint32_t>(std::min<std::size_t>(modules, std::numeric_limits<std::uint32_t>::max()));
    }
    return entry == inventory.end() ? 0 : entry->second;
}

}  // namespace persistence
