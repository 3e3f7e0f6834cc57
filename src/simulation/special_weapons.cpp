#include <algorithm>
#include <cstdint>
#include <vector>

#include "assets/catalog_names.hpp"
#include "simulation/arithmetic.hpp"
#include "simulation/rules.hpp"
#include "simulation/tick.hpp"

// The special controls: the selected special (fired, or used on a press), the
// cycle through the owned specials and the mega bomb press.
namespace simulation {

namespace {

const content::ContentId mega_bomb_item("base:mega_bomb");

constexpr std::int32_t shield_max = 100;

Payload use_payload(const World& world) {
    return Payload{
        {"entity", player_entity},
        {"tick", world.tick},
        {"x", std::int64_t{world.player.x}},
        {"y", std::int64_t{world.player.y}},
    };
}

// Uses a weaponless special on its press: a consumable one is spent, its
// shield and credits apply, and its script hears "on_use".
void use_item(World& world, const content::ItemDef& item, std::uint32_t& count) {
    Player& player = world.player;
    if (item.consumable) {
        --count;
        if (count == 0) player.selected.reset();
    }
    player.shield = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{player.shield} + item.shield, 0, shield_max));
    player.credits = saturating_add(player.credits, item.credits);
    world.event(item.id, use_payload(world));
}

}  // namespace

std::optional<content::ContentId> next_special(const Player& player, const content::Registry& registry) {
    std::vector<GameOrder> owned;
    for (const auto& [id, count] : player.inventory) {
        if (count == 0) continue;
        const auto item = registry.items.find(id);
        if (item != registry.items.end() && item->second.special) owned.push_back(game_order(item->second.legacy, id));
    }
    if (owned.empty()) return std::nullopt;
    std::sort(owned.begin(), owned.end());
    if (!player.selected) return owned.front().id;

    // The selected item need not be owned, nor known.
    const auto selected_item = registry.items.find(*player.selected);
    const std::optional<std::uint32_t> selected_number =
        selected_item == registry.items.end() ? std::nullopt : selected_item->second.legacy;
    const GameOrder selected = game_order(selected_number, *player.selected);
    const auto after = std::upper_bound(owned.begin(), owned.end(), selected);
    return (after == owned.end() ? owned.front() : *after).id;
}

namespace phase {

void special_input(World& world, TickContext& tick) {
    const bool held_before = world.special_held;
    world.special_held = tick.special;
    Player& player = world.player;
    if (!tick.special || !player.selected) return;
    const auto found = tick.registry.items.find(*player.selected);
    if (found == tick.registry.items.end()) return;
    const content::ItemDef& item = found->second;

    const auto entry = player.inventory.find(item.id);
    if (entry != player.inventory.end() && entry->second != 0) tick.fired = true;
    if (item.weapon) {
        // A special with a weapon fires on every held tick; its cooldown
        // decides whether shots leave.
        world.fire(*item.weapon, tick.registry);
    } else if (!held_before && entry != player.inventory.end() && entry->second != 0) {
        use_item(world, item, entry->second);
    }
}

void cycle_special(World& world, TickContext& tick) {
    if (tick.cycle && !world.cycle_held) {
        world.play_sound(assets::names::sound_menu);
        world.player.selected = next_special(world.player, tick.registry);
    }
    world.cycle_held = tick.cycle;
}

void mega_bomb_press(World& world, TickContext& tick) {
    const bool pressed = tick.bomb && !world.bomb_held;
    world.bomb_held = tick.bomb;
    if (!pressed) return;
    auto owned = world.player.inventory.find(mega_bomb_item);
    if (owned == world.player.inventory.end() || owned->second == 0) return;
    tick.fired = true;
    const auto item = tick.registry.items.find(mega_bomb_item);
    if (item == tick.registry.items.end() || !item->second.weapon) return;
    const std::size_t before = world.projectiles.size();
    world.fire(*item->second.weapon, tick.registry);
    // A press that fires nothing (cooling down, shot limit) keeps the bomb.
    if (world.projectiles.size() > before) --owned->second;
}

}  // namespace phase

}  // namespace simulation
