/*
 * Builds the supply room's buy and sell lists, the pilot's inventory list and the detail panel for
 * one item. Lists come from the active mods' registry: the shop drops salvage, the inventory drops
 * zero-count entries and items the registry lacks, and both sort by game number, then id. Shop
 * rows sit one below their list index because row 0 is the mode switch; `toggle_shop_mode` carries
 * the selected item over to the other mode's list. `shop_info` gathers class, details and prices,
 * and gets its buy and sell verdicts by running the pilot's rules on a copy, so the real pilot
 * never changes.
 */
#include <algorithm>
#include <limits>
#include <tuple>

#include "core/text.hpp"
#include "desktop/menus/menus.hpp"
#include "persistence/ship_rules.hpp"

namespace desktop {

namespace {

// The game's salvage items (18 to 23) are collected in flight, never sold
// in the supply room.
constexpr std::uint32_t first_salvage_item = 18;
// Game numbers compared with `ItemDef::legacy` and `WeaponDef::legacy` below.
constexpr std::uint32_t mega_bomb_item = 11;
constexpr std::uint32_t energy_grab_weapon = 10;
// About 23.33 ticks a second; it turns a weapon's cooldown in ticks into shots per second.
constexpr double ticks_per_second = 70.0 / 3.0;

// Game items in the game's order, then package items by id.
bool shop_before(const content::ItemDef* a, const content::ItemDef* b) {
    // Items without a game number take the largest value, so they sort after every numbered item,
    // and ties go by id: legacy 3, then legacy 7, then the package items in id order.
    constexpr std::uint32_t unnumbered = std::numeric_limits<std::uint32_t>::max();
    return std::forward_as_tuple(a->legacy.value_or(unnumbered), a->id) <
           std::forward_as_tuple(b->legacy.value_or(unnumbered), b->id);
}

// Takes the pointers by value, so the sort reorders only this copy.
std::vector<content::ContentId> in_shop_order(std::vector<const content::ItemDef*> items) {
    std::sort(items.begin(), items.end(), shop_before);
    std::vector<content::ContentId> ids;
    ids.reserve(items.size());
    for (const content::ItemDef* item : items) ids.push_back(item->id);
    return ids;
}

// The id of item row `row` of the Shop screen (row 0 is the mode switch).
std::optional<content::ContentId> shop_row_item(const Host& host, std::size_t row) {
    // Row 0 is the buy/sell switch and names no item.
    if (row == 0) return std::nullopt;
    // The list is rebuilt on every call and follows the current `shop_sell` mode.
    std::vector<content::ContentId> ids = host.shop_ids();
    // `row` is at least 1 here, so `row - 1` cannot wrap; row 3 reads `ids[2]`.
    if (row - 1 >= ids.size()) return std::nullopt;
    return std::move(ids[row - 1]);
}

struct ItemClass {
    std::string_view label;
    std::string_view usage;
};

// The checks run in order, so the bomb's game number wins over its consumable and special flags. A
// weapon that is neither special nor consumable is always equipped, and an item with none of these
// flags is passive.
ItemClass item_class(const content::ItemDef& item) {
    if (item.legacy == mega_bomb_item) {
        return {"BOMB", "Press the bound Mega bomb control. Each blast consumes one bomb."};
    }
    if (item.consumable) {
        if (item.special) {
            return {"CONSUMABLE",
                    "Select this item in Inventory and use the Special control; effects may be scripted."};
        }
        return {"CONSUMABLE", "Used by its pickup or scripted behavior; see the item description."};
    }
    if (item.special) {
        if (item.weapon) {
            return {"SELECTABLE", "Equip in Inventory or cycle specials in flight; fire using Fire or Special."};
        }
        return {"SELECTABLE", "Equip in Inventory or cycle specials in flight; activate using Special."};
    }
    if (item.weapon)
        return {"ALWAYS EQUIPPED", "Fires together with the forward guns while owned; no selection needed."};
    return {"PASSIVE", "Active while owned; no weapon selection needed."};
}

std::string_view target_text(content::Target target) {
    switch (target) {
        case content::Target::Air: return "air";
        case content::Target::Ground: return "ground";
        case content::Target::All: return "air + ground";
    }
    // Reached only for a value outside the named targets.
    return "air";
}

std::string_view behavior_text(content::WeaponBehavior behavior) {
    switch (behavior) {
        case content::WeaponBehavior::Straight: return "Straight";
        case content::WeaponBehavior::Homing: return "Homing";
        case content::WeaponBehavior::Beam: return "Beam";
        case content::WeaponBehavior::Spread: return "Spread";
        case content::WeaponBehavior::Bomb: return "Blast";
        case content::WeaponBehavior::EnergyGrab: return "Disables guns";
        case content::WeaponBehavior::Scripted: return "Custom discharge";
    }
    // Reached only for a value outside the named behaviours.
    return "Straight";
}

void weapon_details(const content::WeaponDef& weapon, std::vector<std::string>& details) {
    details.push_back(fmt::format("Targets: {}", target_text(weapon.target)));
    // The energy-grab weapon shows a fixed text instead of its damage field.
    details.push_back(weapon.legacy == energy_grab_weapon ? std::string("Damage 1; drains guns")
                                                          : fmt::format("Damage {} / hit", weapon.damage));
    // A cooldown of 7 ticks gives 23.33 / 7 = 3.33 shots a second; a cooldown of 0 is counted as
    // 1, so there is no division by zero and it shows 23.33/s.
    const double rate = ticks_per_second / std::max<double>(weapon.cooldown, 1);
    details.push_back(fmt::format("Cycle {} ticks ({:.2f}/s)", weapon.cooldown, rate));
    std::string behavior(behavior_text(weapon.behavior));
    // A script on a weapon of any other behaviour is added to its name, as in "Homing / scripted".
    if (weapon.script && weapon.behavior != content::WeaponBehavior::Scripted) behavior += " / scripted";
    details.push_back(std::move(behavior));
}

// Weapon lines are used only when the weapon id resolves in the registry; otherwise the item falls
// through to the generic lines. The super shield has its own block: modules from `item_count`,
// active charge from its inventory value (0 when it has no entry), and fresh charge from
// `initial_count`.
std::vector<std::string> item_details(const Host& host, const content::ItemDef& item) {
    std::vector<std::string> details;
    const content::Registry& registry = host.active_mods.registry;
    if (item.weapon) {
        const auto weapon = registry.weapons.find(*item.weapon);
        if (weapon != registry.weapons.end()) {
            weapon_details(weapon->second, details);
            return details;
        }
    }
    if (item.id == persistence::shop_item::super_shield) {
        const auto active = host.pilot.inventory.find(item.id);
        details.push_back(
            fmt::format("Modules {} / {}", host.pilot.item_count(item.id), persistence::max_super_shield_modules));
        details.push_back(fmt::format("Active charge {}", active == host.pilot.inventory.end() ? 0 : active->second));
        details.push_back(fmt::format("Fresh charge {}", item.initial_count));
        details.emplace_back("Reserves equip in order");
        return details;
    }
    details.push_back(fmt::format("Capacity {}", item.max_count));
    details.push_back(fmt::format("Purchase adds {}", item.initial_count));
    // Zero effects are left out; the `+` flag always shows a sign, as in "+20" or "-5".
    if (item.shield != 0) details.push_back(fmt::format("Energy effect {:+}", item.shield));
    if (item.credits != 0) details.push_back(fmt::format("Credit effect {:+}", std::int64_t{item.credits}));
    if (item.script) details.emplace_back("Scripted item effects");
    return details;
}

// Why the current pilot cannot change, as the player reads it; none when it can.
std::optional<std::string> change_refusal(const Host& host) {
    // A blocked host wins over the pilot's own validation, and its text is the one shown.
    if (host.blocked_reason) return std::string(blocked_error(*host.blocked_reason).what());
    try {
        validate_pilot(host, host.pilot);
    } catch (const core::Error& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

// The outcome of a shop rule tried on a copy of the pilot.
template <typename Rule>
std::string trial(const Host& host, Rule&& rule) {
    // The rule runs on a copy, so a buy or sell that succeeds here leaves the host's pilot
    // untouched. Only `core::Error` becomes a verdict; any other exception still propagates.
    persistence::Pilot copy = host.pilot;
    try {
        rule(copy);
    } catch (const core::Error& error) {
        return error.what();
    }
    return "Ready";
}

}  // namespace

std::vector<content::ContentId> Host::items() const { return shop_items(active_mods.registry); }

// Items without a game number, or with one below 18, are offered: legacy 17 is listed, legacy 18
// is not.
std::vector<content::ContentId> shop_items(const content::Registry& registry) {
    std::vector<const content::ItemDef*> offered;
    for (const auto& [id, item] : registry.items) {
        if (!item.legacy || *item.legacy < first_salvage_item) offered.push_back(&item);
    }
    return in_shop_order(std::move(offered));
}

std::vector<content::ContentId> owned_items(const std::map<content::ContentId, std::uint32_t>& inventory,
                                            const content::Registry& registry) {
    std::vector<const content::ItemDef*> owned;
    for (const auto& [id, count] : inventory) {
        // The pilot's item count: an equipped super-shield module counts
        // whatever its charge, every other entry by its count.
        const bool held = id == persistence::shop_item::super_shield || count > 0;
        const auto item = registry.items.find(id);
        // An inventory id the registry does not know is left out of the list.
        if (held && item != registry.items.end()) owned.push_back(&item->second);
    }
    return in_shop_order(std::move(owned));
}

std::vector<content::ContentId> Host::inventory_ids() const {
    return owned_items(pilot.inventory, active_mods.registry);
}

std::vector<content::ContentId> Host::shop_ids() const {
    // Buy mode lists every shop item. Sell mode lists what the pilot owns, without the forward
    // guns.
    if (!shop_sell) return items();
    std::vector<content::ContentId> ids = inventory_ids();
    std::erase(ids, persistence::shop_item::forward_guns);
    return ids;
}

void Host::toggle_shop_mode() {
    // The item is read before `shop_sell` flips, because `shop_row_item` reads the list of the
    // current mode.
    const std::optional<content::ContentId> kept = shop_row_item(*this, selection);
    shop_sell = !shop_sell;
    selection = 0;
    if (!kept) return;
    const std::vector<content::ContentId> ids = shop_ids();
    const auto found = std::find(ids.begin(), ids.end(), *kept);
    // If the item is at index 4 of the new mode's list, the selection becomes row 5. An item
    // missing from that list leaves the selection on row 0.
    if (found != ids.end()) selection = 1 + static_cast<std::size_t>(found - ids.begin());
}

void Host::open_shop_details() {
    std::optional<content::ContentId> item = shop_row_item(*this, selection);
    // Row 0 or a row past the list opens nothing and plays no sound.
    if (!item) return;
    shop_detail_item = std::move(item);
    show(*this, Screen::ShopDetails);
    play_ui_sound(sounds::menu);
}

void Host::sell_inventory() {
    const std::vector<content::ContentId> ids = inventory_ids();
    // Unlike shop rows, inventory rows index the list directly, with no mode-switch row.
    if (selection >= ids.size()) return;
    const content::ContentId& item = ids[selection];
    edit_pilot([&](persistence::Pilot& edited) { edited.sell(item, active_mods.registry); });
    // The sale can remove the item's row, so the selection is clamped to the new last row.
    selection = std::min(selection, last_row(*this));
    status = "Sale complete";
}

ShopInfo Host::shop_info(const content::ContentId& id) const {
    // The refusal is worked out before the item lookup; an unknown id still throws.
    const std::optional<std::string> refusal = change_refusal(*this);
    const auto found = active_mods.registry.items.find(id);
    if (found == active_mods.registry.items.end()) throw core::Error("unknown shop item");
    const content::ItemDef& item = found->second;
    const ItemClass kind = item_class(item);

    ShopInfo info;
    info.name = item.name;
    // A description that is empty or only white space is replaced by the usage text of its class.
    info.description = core::trim_white_space(item.description).empty() ? std::string(kind.usage) : item.description;
    info.details = item_details(*this, item);
    info.class_label = kind.label;
    info.usage = kind.usage;
    // Slots count the distinct inventory entries plus each super-shield reserve.
    info.slots_used = pilot.inventory.size() + pilot.super_shield_reserves.size();
    info.price = item.price;
    info.resale = item.resale_price();
    info.owned = pilot.item_count(id);
    // When the pilot cannot change at all, both verdicts give that reason and no trial is run.
    if (refusal) {
        info.buy_check = *refusal;
        info.sell_check = *refusal;
    } else {
        const content::Registry& registry = active_mods.registry;
        info.buy_check = trial(*this, [&](persistence::Pilot& copy) { copy.buy(id, registry); });
        info.sell_check = trial(*this, [&](persistence::Pilot& copy) { copy.sell(id, registry); });
    }
    return info;
}

}  // namespace desktop
