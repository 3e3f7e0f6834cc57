#include <algorithm>
#include <optional>

#include "assets/catalog_names.hpp"
#include "simulation/arithmetic.hpp"
#include "simulation/base_items.hpp"
#include "simulation/effects.hpp"
#include "simulation/rules.hpp"
#include "simulation/tick.hpp"

// The closing phases: the shield recharge, the tick count, the mission's end
// (at once for content missions; for game levels through the end timer, with
// the craft's fly-out or its death burst), the item lost when the shield runs
// low, and the mission's own hook events.
namespace simulation {

namespace {

using core::wrapping_add;
using core::wrapping_sub;

constexpr std::uint32_t recharge_interval = 97;
constexpr std::uint32_t hardest_with_recharge = 2;

constexpr std::uint32_t end_timer_start = 60;
constexpr std::uint32_t fly_out_start = 40;
constexpr std::uint32_t death_burst_at = 24;
constexpr std::int32_t death_burst_size = 512;

// The fly-out steers into this band at the screen's middle while climbing.
constexpr std::int32_t band_left = 152;
constexpr std::int32_t band_right = 168;
constexpr std::int32_t fly_out_step_x = 8;
constexpr std::int32_t fly_out_step_y = -4;

// The explosion sounds of the death sequence pan hard to one side.
constexpr std::int32_t pan_right = 225;
constexpr std::int32_t pan_left = 30;

constexpr std::int32_t low_shield = 11;

// Items the game takes away when the shield runs low: its weapons and salvage.
bool losable(std::uint32_t number) { return (number >= 1 && number <= 14) || (number >= 18 && number <= 23); }

void add_effect(World& world, std::int32_t x, std::int32_t y, EffectKind kind, bool ground) {
    original_effect(world.visual_effects.size(), world.effects, Effect::at(x, y, kind, ground));
}

bool has_boss(const World& world, const content::Registry& registry) {
    return std::any_of(world.enemies.begin(), world.enemies.end(),
                       [&registry](const Enemy& enemy) { return enemy_definition(registry, enemy).boss; });
}

void outcome_rules(World& world, TickContext& tick) {
    const content::MissionDef& mission = tick.mission;
    const bool spawns_done = world.spawn_cursor == mission.spawns.size();
    if (world.legacy_transition) {
        if (mission.auto_complete && spawns_done && world.enemies.empty() && !world.end_timer &&
            !tick.end_timer_expired) {
            world.end_timer = end_timer_start;
        }
        return;
    }
    if (world.player.shield <= 0) {
        world.outcome = Outcome::Failed;
    } else if (mission.auto_complete && world.tick >= mission.duration && spawns_done &&
               !has_boss(world, tick.registry)) {
        world.outcome = Outcome::Complete;
    }
}

// Odd ticks from the third on redraw the chance of a blue flash.
void palette_flicker(World& world) {
    if (world.tick >= 3 && world.tick % 2 == 1) world.palette_blue = world.rng.next() % 3 == 0;
}

// The level is clear: the craft keeps its last motion, then steers to the
// middle and climbs out of the screen.
void fly_out(World& world, TickContext& tick) {
    Player& player = world.player;
    const std::uint32_t timer = *world.end_timer;
    if (timer == fly_out_start) {
        world.control_paused = true;
        world.departure_delta = {wrapping_sub(player.x, player.px), wrapping_sub(player.y, player.py)};
        world.play_sound(assets::names::sound_fly_by);
    } else if (timer < fly_out_start) {
        const std::int32_t dx = player.x < band_left ? fly_out_step_x : player.x <= band_right ? 0 : -fly_out_step_x;
        world.departure_delta = {dx, fly_out_step_y};
        // Deliberate: from the tick after the pause began the control pause
        // moves the craft too, so it moves twice per tick.
        if (!tick.recorded_bank) {
            player.x = wrapping_add(player.x, dx);
            player.y = wrapping_add(player.y, fly_out_step_y);
            player.bank = follow_bank(player.bank, dx);
        }
    }
}

// The shield is gone: explosions every tick, then the burst that takes the
// craft. Every draw is taken whether or not the cap lets its effect in.
void death(World& world) {
    const Player& player = world.player;
    const std::int32_t d1 = world.rng.next();
    const std::int32_t d2 = world.rng.next();
    add_effect(world, wrapping_add(player.x, d2 % 32), wrapping_add(player.y, d1 % 32), EffectKind::MediumAir, true);
    const std::int32_t d3 = world.rng.next();
    const std::int32_t d4 = world.rng.next();
    add_effect(world, wrapping_add(player.x, d4 % 32), wrapping_add(player.y, d3 % 32), EffectKind::SmallAir, false);
    if (world.end_timer && *world.end_timer > death_burst_at) {
        const std::int32_t side = world.rng.next();
        world.play_sound(assets::names::sound_air_explosion);
        if (!world.sound_events.empty()) world.sound_events.back().pan = side % 2 == 1 ? pan_right : pan_left;
    }
    if (!world.end_timer) world.end_timer = end_timer_start;
    if (*world.end_timer != death_burst_at) return;
    world.draw_player = false;
    world.play_sound(assets::names::sound_air_explosion);
    world.play_sound(assets::names::sound_air_explosion_2);
    add_effect(world, wrapping_add(player.x, 16), wrapping_add(player.y, 16), EffectKind::LargeAir, false);
    for (std::int32_t i = 0; i < death_burst_size; ++i) {
        const std::int32_t e1 = world.rng.next();
        const std::int32_t e2 = world.rng.next();
        add_effect(world, wrapping_add(player.x, 2 * (e1 % 32) - 16), wrapping_add(player.y, 2 * (e2 % 32) - 16),
                   i % 2 == 0 ? EffectKind::AirBlast : EffectKind::LargeAir, false);
    }
    world.play_sound(assets::names::sound_air_explosion_2);
}

// The selected special, else the owned weapon or salvage of the highest
// game number (the greater id on a tie).
std::optional<content::ContentId> item_to_lose(const Player& player, const content::Registry& registry) {
    if (player.selected && registry.items.contains(*player.selected)) return player.selected;
    std::optional<content::ContentId> lost;
    std::uint32_t highest = 0;
    for (const auto& [id, count] : player.inventory) {
        const auto item = registry.items.find(id);
        if (item == registry.items.end() || !item->second.legacy || !losable(*item->second.legacy)) continue;
        // Key order walks ids upwards, so a tie goes to the later one.
        if (!lost || *item->second.legacy >= highest) {
            lost = id;
            highest = *item->second.legacy;
        }
    }
    return lost;
}

void lose_item(World& world, const content::Registry& registry) {
    Player& player = world.player;
    if (player.shield < low_shield && player.shield < world.previous_shield && player.super_shield <= 0) {
        if (const auto lost = item_to_lose(player, registry); lost && player.inventory.erase(*lost) != 0) {
            if (player.selected == lost) player.selected = next_special(player, registry);
        }
        world.play_sound(assets::names::sound_crash);
    }
    world.previous_shield = player.shield;
}

void set_count(Inventory& inventory, const content::ContentId& item, std::int32_t charge, std::uint32_t overflow) {
    if (const auto entry = inventory.find(item); entry != inventory.end()) entry->second = charge_count(charge, overflow);
}

// The inventory counts carry what the pilot brought above 100.
void keep_counts(World& world) {
    Inventory& inventory = world.player.inventory;
    if (world.energy_overflow != 0) set_count(inventory, base_item::energy, world.player.shield, world.energy_overflow);
    if (world.super_shield_overflow != 0) {
        if (inventory.contains(base_item::super_shield)) {
            set_count(inventory, base_item::super_shield, world.player.super_shield, world.super_shield_overflow);
        } else {
            world.super_shield_overflow = 0;
        }
    }
}

}  // namespace

namespace phase {

void shield_recharge(World& world, TickContext& tick) {
    if (world.difficulty > hardest_with_recharge) return;
    if (tick.fired) {
        world.shield_recharge_ticks = 0;
        return;
    }
    world.shield_recharge_ticks = saturating_add(world.shield_recharge_ticks, 1u);
    if (world.shield_recharge_ticks < recharge_interval) return;
    const auto energy = tick.registry.items.find(base_item::energy);
    if (!world.end_timer && energy != tick.registry.items.end() && energy->second.legacy == base_item::energy_number) {
        add_energy(world.player, 1, world.energy_overflow, world.super_shield_overflow);
    }
    world.shield_recharge_ticks = 0;
}

void close_tick(World& world, TickContext& tick) {
    ++world.tick;
    outcome_rules(world, tick);
    if (world.legacy_transition) {
        palette_flicker(world);
        if (world.player.shield > 0) {
            if (world.end_timer) fly_out(world, tick);
        } else {
            death(world);
        }
        if (tick.end_timer_expired) world.outcome = world.player.shield > 0 ? Outcome::Complete : Outcome::Failed;
    }
    lose_item(world, tick.registry);
    keep_counts(world);
}

void mission_hooks(World& world, TickContext&) {
    world.queue(world.mission,
                Payload{
                    {"tick", world.tick},
                    {"player_x", std::int64_t{world.player.x}},
                    {"player_y", std::int64_t{world.player.y}},
                    {"enemies", std::uint64_t{world.enemies.size()}},
                },
                Hook::OnTick);
    if (world.outcome == Outcome::Playing) return;
    world.queue(world.mission, Payload{{"success", world.outcome == Outcome::Complete}, {"tick", world.tick}},
                Hook::OnMissionEnd);
}

}  // namespace phase

}  // namespace simulation
