#include <algorithm>
#include <vector>

#include "legacy_tables/legacy_tables.hpp"
#include "simulation/tick.hpp"

// The held fire button: which weapons fire, the cooldown test, the content
// weapons' shots and the countdown of the cooldowns. The game weapons' firing
// patterns are in game_weapons.cpp.
namespace simulation {

namespace {

// The game's mega bomb only fires from its own control.
constexpr std::uint32_t mega_bomb_number = 11;

// The weapons the fire button fires this tick, in firing order.
std::vector<content::ContentId> fire_list(const Player& player, const content::Registry& registry) {
    std::vector<content::ContentId> list;
    for (const auto& [id, count] : player.inventory) {
        if (count == 0) continue;
        const auto item = registry.items.find(id);
        if (item == registry.items.end()) continue;
        const content::ItemDef& def = item->second;
        if (def.special || def.legacy == mega_bomb_number || !def.weapon) continue;
        list.push_back(*def.weapon);
    }
    std::optional<content::ContentId> special_weapon;
    if (player.selected) {
        const auto item = registry.items.find(*player.selected);
        if (item != registry.items.end() && item->second.weapon) {
            special_weapon = *item->second.weapon;
            list.push_back(*special_weapon);
        }
    }
    if (list.size() >= 2) {
        const auto key = [&registry](const content::ContentId& weapon) {
            const auto def = registry.weapons.find(weapon);
            return game_order(def == registry.weapons.end() ? std::nullopt : def->second.legacy, weapon);
        };
        std::stable_sort(list.begin(), list.end(),
                         [&key](const content::ContentId& a, const content::ContentId& b) { return key(a) < key(b); });
    }
    // The selected special's weapon fires once, last, even when a plain item
    // carries it too.
    if (special_weapon) {
        std::erase(list, *special_weapon);
        list.push_back(*special_weapon);
    }
    return list;
}

// A content weapon: one shot per offset pair, straight up from the craft.
void fire_content_weapon(World& world, const content::WeaponDef& weapon) {
    const std::vector<content::Point> single{{0, 0}};
    const auto& offsets = weapon.offsets.empty() ? single : weapon.offsets;
    const std::int32_t vy = core::wrapping_neg(std::max(weapon.speed, 1));
    for (const content::Point& offset : offsets) {
        world.projectile(weapon.id, core::wrapping_add(core::wrapping_add(world.player.x, offset.x), 16),
                         core::wrapping_add(world.player.y, offset.y), 0, vy, false);
    }
    queue_fire_event(world, weapon.id, world.player.y);
}

}  // namespace

void queue_fire_event(World& world, const content::ContentId& weapon, std::int32_t y) {
    world.queue(weapon,
                Payload{
                    {"entity", player_entity},
                    {"hostile", false},
                    {"tick", world.tick},
                    {"x", std::int64_t{core::wrapping_add(world.player.x, 16)}},
                    {"y", std::int64_t{y}},
                },
                Hook::OnFire);
}

void World::fire(const content::ContentId& weapon_id, const content::Registry& registry) {
    const auto found = registry.weapons.find(weapon_id);
    if (found == registry.weapons.end()) return;
    const content::WeaponDef& weapon = found->second;
    if (const auto cooling = cooldowns.find(weapon_id); cooling != cooldowns.end() && cooling->second != 0) return;
    // From here the weapon cools down even when no shot leaves.
    cooldowns[weapon_id] = weapon.cooldown;

    if (weapon.behavior == content::WeaponBehavior::Scripted) {
        queue_fire_event(*this, weapon_id, player.y);
        return;
    }
    if (weapon.legacy) {
        const auto& rows = legacy_tables::weapon_rows;
        const auto row = std::find_if(rows.begin(), rows.end(), [&weapon](const legacy_tables::LegacyWeapon& r) {
            return r.index == *weapon.legacy;
        });
        if (row != rows.end()) {
            fire_game_weapon(*this, weapon, *row, registry);
            return;
        }
    }
    fire_content_weapon(*this, weapon);
}

namespace phase {

void fire_weapons(World& world, TickContext& tick) {
    if (!tick.fire) return;
    const std::vector<content::ContentId> list = fire_list(world.player, tick.registry);
    tick.fired = !list.empty();
    for (const content::ContentId& weapon : list) world.fire(weapon, tick.registry);
}

void count_down_cooldowns(World& world, TickContext&) {
    for (auto& [weapon, ticks] : world.cooldowns) {
        if (ticks != 0) --ticks;
    }
}

}  // namespace phase

}  // namespace simulation
