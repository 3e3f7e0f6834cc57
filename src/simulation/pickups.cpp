#include <algorithm>
#include <unordered_set>

#include "assets/catalog_names.hpp"
#include "core/error.hpp"
#include "simulation/arithmetic.hpp"
#include "simulation/base_items.hpp"
#include "simulation/rules.hpp"
#include "simulation/tick.hpp"

// The pickup phase: collectable items drift down (the game's own circle as
// they go) and the craft collects them: energy, a super shield, inventory,
// shield and credits. Its "on_pickup" events go to tick.late_events.
namespace simulation {

namespace {

constexpr std::uint32_t super_shield_max = 100;
// Inventory kinds plus super-shield reserves a pickup may raise to.
constexpr std::size_t inventory_limit = 20;

// A content pickup is removed within this distance of the craft's corner.
constexpr std::int32_t content_reach = 24;
// A removed game credits item stays in view this many ticks.
constexpr std::uint32_t credits_display = 50;
// Pickups leave below these lines.
constexpr std::int32_t game_bottom = 200;
constexpr std::int32_t bottom = 219;
// A game pickup is drawn this far up and left of its circle's centre.
constexpr std::int32_t game_half_size = 8;

std::size_t held_kinds(const Player& player) {
    return player.inventory.size() + player.super_shield_reserves.size();
}

const content::ItemDef& item_definition(const content::Registry& registry, const Pickup& pickup) {
    const auto found = registry.items.find(pickup.item);
    // Only a registry other than the world's own can lack it.
    if (found == registry.items.end()) throw core::Error("unknown item");
    return found->second;
}

// The first super shield charges at once; later ones wait in reserve.
void grant_super_shield(World& world, std::uint32_t amount) {
    Player& player = world.player;
    if (held_kinds(player) >= inventory_limit) return;
    const auto held = player.inventory.find(base_item::super_shield);
    if (held != player.inventory.end()) {
        player.super_shield_reserves.push_back(amount);
        return;
    }
    player.super_shield = static_cast<std::int32_t>(std::min(amount, super_shield_max));
    world.super_shield_overflow = amount >= super_shield_max ? amount - super_shield_max : 0;
    player.inventory[base_item::super_shield] = amount;
}

void grant_item(Player& player, const content::ItemDef& item) {
    auto held = player.inventory.find(item.id);
    if (held == player.inventory.end()) {
        if (held_kinds(player) >= inventory_limit) return;
        held = player.inventory.emplace(item.id, 0).first;
    }
    // A count already above the maximum stays.
    const std::uint32_t old = held->second;
    held->second = std::max(old, std::min(saturating_add(old, item.initial_count), item.max_count));
    if (item.special && !player.selected) player.selected = item.id;
}

// Collects a pickup: grants, shield, credits, sound and "on_pickup". False
// when the pickup stays on the field (a game credits item still on show).
bool collect(World& world, TickContext& tick, Pickup& pickup) {
    const content::ItemDef& item = item_definition(tick.registry, pickup);
    Player& player = world.player;
    const bool game_energy = item.id == base_item::energy && item.legacy == base_item::energy_number;
    const bool super_shield = item.id == base_item::super_shield;
    if (game_energy) {
        add_energy(player, static_cast<std::int32_t>(item.initial_count), world.energy_overflow,
                   world.super_shield_overflow);
    } else if (super_shield) {
        grant_super_shield(world, item.initial_count);
    } else if (item.credits == 0) {
        grant_item(player, item);
    }
    if (!game_energy && !super_shield) {
        player.shield = std::min(core::wrapping_add(player.shield, item.shield), charge_max);
    }
    player.credits = saturating_add(player.credits, item.credits);

    bool stays = false;
    if (pickup.legacy) {
        world.play_sound(assets::names::sound_bonus);
        if (item.credits > 0) {
            pickup.legacy->countdown = credits_display;
            stays = true;
        }
    }
    tick.late_events.push_back(HookEvent{item.id, Payload{{"entity", pickup.entity}}, Hook::OnPickup});
    return stays;
}

// The game's motion: around a 16-step circle whose centre drifts down.
void circle(World& world, const content::Registry& registry, Pickup& pickup) {
    LegacyPickup& motion = *pickup.legacy;
    motion.art_frame = motion.frame;
    motion.previous = Point{pickup.x, pickup.y};
    const std::size_t step = motion.position & 15;
    pickup.x = core::wrapping_sub(core::wrapping_add(circle_x[step], motion.x), game_half_size);
    pickup.y = core::wrapping_sub(core::wrapping_add(circle_y[step], motion.y), game_half_size);
    motion.cycle = (motion.cycle + 1) & 3;
    motion.y = core::wrapping_add(motion.y, 1);
    if (world.tick % 2 == 1) {
        motion.position = (motion.position + 1) & 15;
        const content::ItemDef& item = item_definition(registry, pickup);
        const std::uint32_t frames = item.art && item.art->frames != 0 ? item.art->frames : 1;
        motion.frame = (motion.frame + 1) % frames;
    }
}

bool inside_craft(const Player& player, std::int32_t x, std::int32_t y) {
    return player.x < x && x < core::wrapping_add(player.x, 32) && player.y < y && y < core::wrapping_add(player.y, 32);
}

}  // namespace

void add_energy(Player& player, std::int32_t amount, std::uint32_t energy_overflow,
                std::uint32_t super_shield_overflow) {
    const auto energy = player.inventory.find(base_item::energy);
    if (energy == player.inventory.end()) return;
    if (player.shield < charge_max) {
        player.shield = std::clamp(core::wrapping_add(player.shield, amount), 0, charge_max);
        energy->second = charge_count(player.shield, energy_overflow);
        return;
    }
    // A full shield passes a quarter of the energy to a running super shield.
    const auto super_shield = player.inventory.find(base_item::super_shield);
    if (super_shield == player.inventory.end() || player.super_shield <= 0) return;
    player.super_shield = std::min(core::wrapping_add(player.super_shield, amount >> 2), charge_max);
    super_shield->second = charge_count(player.super_shield, super_shield_overflow);
}

namespace phase {

void pickups(World& world, TickContext& tick) {
    std::unordered_set<EntityId> removed;
    const Player& player = world.player;
    for (Pickup& pickup : world.pickups) {
        if (!pickup.legacy) {
            pickup.y = core::wrapping_add(pickup.y, 1);
            // The shield plays no part: a lost craft still collects these.
            if (within(pickup.x, player.x, content_reach) && within(pickup.y, player.y, content_reach) &&
                !collect(world, tick, pickup)) {
                removed.insert(pickup.entity);
            }
            continue;
        }
        circle(world, tick.registry, pickup);
        LegacyPickup& motion = *pickup.legacy;
        if (!motion.countdown && player.shield >= 1 && inside_craft(player, motion.x, motion.y) &&
            !collect(world, tick, pickup)) {
            removed.insert(pickup.entity);
        }
        if (motion.countdown) {
            const std::uint32_t before = *motion.countdown;
            motion.countdown = before == 0 ? 0 : before - 1;
            if (before <= 1) removed.insert(pickup.entity);
        }
        if (core::wrapping_sub(motion.y, game_half_size) > game_bottom) removed.insert(pickup.entity);
    }
    std::erase_if(world.pickups, [&removed](const Pickup& pickup) {
        return pickup.y > bottom || removed.contains(pickup.entity);
    });
}

}  // namespace phase

}  // namespace simulation
