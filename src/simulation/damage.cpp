#include <algorithm>

#include "assets/catalog_names.hpp"
#include "simulation/arithmetic.hpp"
#include "simulation/base_items.hpp"
#include "simulation/rules.hpp"
#include "simulation/world.hpp"

// Harm to the player: the super shield takes it while the inventory holds
// one, drawing on the reserves when it breaks; otherwise the shield does.
namespace simulation {

namespace {

constexpr std::uint32_t super_shield_max = 100;
constexpr std::uint8_t super_shield_flash = 14;

}  // namespace

void damage_player(World& world, std::int32_t amount) {
    // The craft cannot be hurt while a game level's end sequence runs.
    if (world.end_timer && world.legacy_transition) return;
    const std::int32_t damage = world.difficulty == 0 && amount >= 2 ? amount >> 1 : amount;
    Player& player = world.player;

    const auto super_shield = player.inventory.find(base_item::super_shield);
    if (super_shield == player.inventory.end()) {
        player.shield = std::max(core::wrapping_sub(player.shield, damage), 0);
        if (const auto energy = player.inventory.find(base_item::energy); energy != player.inventory.end()) {
            energy->second = charge_count(player.shield, world.energy_overflow);
        }
        world.play_sound(assets::names::sound_player_hit);
        return;
    }

    world.add_visual_effect(VisualEffect::at({0, 0}, super_shield_flash, player_entity));
    player.super_shield = core::wrapping_sub(player.super_shield, damage);
    world.play_sound(assets::names::sound_super_shield_hit);
    if (player.super_shield >= 0) {
        super_shield->second = charge_count(player.super_shield, world.super_shield_overflow);
        return;
    }
    // Deliberate: a broken super shield swallows the rest of the hit; the next
    // reserve takes over whole.
    world.super_shield_overflow = 0;
    if (player.super_shield_reserves.empty()) {
        player.super_shield = 0;
        player.inventory.erase(super_shield);
        return;
    }
    const std::uint32_t reserve = player.super_shield_reserves.front();
    player.super_shield_reserves.erase(player.super_shield_reserves.begin());
    player.super_shield = static_cast<std::int32_t>(std::min<std::uint32_t>(reserve, super_shield_max));
    world.super_shield_overflow = reserve >= super_shield_max ? reserve - super_shield_max : 0;
    super_shield->second = reserve;
}

}  // namespace simulation
