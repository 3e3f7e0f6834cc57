/*
 * Carries out the commands that scripts issue against the simulation world. Each command type is
 * validated and then applied by one overload of the Apply visitor. A failed check throws
 * core::Error through refuse or Error::format. apply_commands runs a whole batch on a copy of the
 * world and assigns the copy back only when every command succeeds, so one refused command
 * discards the effects of the whole batch. Enemy, player and objective changes are recorded in
 * ContextChanges, and the shield items' inventory counts are kept in step with the player's shield
 * charge plus overflow.
 */
#include "simulation/commands.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "content/registry.hpp"
#include "core/error.hpp"
#include "simulation/arithmetic.hpp"
#include "simulation/rules.hpp"
#include "simulation/world.hpp"

namespace simulation {

namespace {

namespace c = modding::command;

// Coordinates are accepted from -32768 to 32768 inclusive; see within.
constexpr std::int64_t world_bound = 32768;
constexpr std::int64_t velocity_bound = 128;
constexpr std::int32_t max_damage = 100000;
constexpr std::int32_t max_shield_adjustment = 100000;
constexpr std::size_t max_effects = 4096;
constexpr std::size_t max_mod_sounds = 1024;
constexpr std::size_t max_objectives = 1024;
constexpr std::size_t max_objective_key = 128;
constexpr std::uint32_t min_arc_ticks = 1;
constexpr std::uint32_t max_arc_ticks = 12;
// Super-shield reserves and inventory entries together.
constexpr std::size_t max_inventory_slots = 19;
// A shield item's inventory count is its charge, up to this value, plus the overflow above it.
constexpr std::int32_t full_charge = 100;

const content::ContentId energy_item("base:energy");
const content::ContentId super_shield_item("base:super_shield");

// Inclusive on both ends, so within(-128, 128) holds and within(129, 128) does not.
constexpr bool within(std::int64_t value, std::int64_t bound) { return value >= -bound && value <= bound; }

[[noreturn]] void refuse(const char* message) { throw core::Error(message); }

// Ground flags of the script effect kinds, in kind order.
constexpr std::array<bool, effect_kind_count> effect_ground{
    true, true, false, true, false, false, false, true, true, true, true,
};

// Throws with message when no enemy has that entity id.
Enemy& enemy_or(World& world, std::uint64_t entity, const char* message) {
    Enemy* enemy = world.find_enemy(entity);
    if (enemy == nullptr) refuse(message);
    return *enemy;
}

// Clamps to the uint32 range, so -5 becomes 0.
std::uint32_t non_negative(std::int64_t value) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::uint32_t>::max()));
}

// A shield charge and its overflow beyond the full charge, kept in step with
// the inventory count of the item that stands for them.
struct Charge {
    // References into the world's fields, so a Charge must not outlive the World it came from.
    std::int32_t& charge;
    std::uint32_t& overflow;
};

// Only the energy and super shield items are backed by a charge; every other item yields nullopt.
std::optional<Charge> charge_of(World& world, const content::ContentId& item) {
    if (item == energy_item) return Charge{world.player.shield, world.energy_overflow};
    if (item == super_shield_item) return Charge{world.player.super_shield, world.super_shield_overflow};
    return std::nullopt;
}

void sync_after_give(Charge charge, std::uint32_t old_count, std::uint32_t& count) {
    // With no overflow, the new count becomes the state: a count of 130 sets the charge to 100 and
    // the overflow to 30.
    if (charge.overflow == 0) {
        if (count <= static_cast<std::uint32_t>(full_charge)) {
            charge.charge = static_cast<std::int32_t>(count);
        } else {
            charge.charge = full_charge;
            charge.overflow = count - full_charge;
        }
        return;
    }
    // Otherwise the added amount first fills the charge up to full and the rest goes to overflow;
    // the count is then rebuilt from the two. Example: charge 90, overflow 5, count 95 to 120:
    // added 25, charge 100, overflow 5+15=20, count 120.
    const std::int64_t added = std::int64_t{count} - old_count;
    // A negative charge is filled from 0.
    const std::int64_t s = std::max(charge.charge, 0);
    charge.charge = static_cast<std::int32_t>(std::min<std::int64_t>(s + added, full_charge));
    charge.overflow = saturating_add(charge.overflow, non_negative(added - (charge.charge - s)));
    count = saturating_add(charge.overflow, static_cast<std::uint32_t>(charge.charge));
}

void sync_after_consume(Charge charge, std::uint32_t amount, std::uint32_t count) {
    if (charge.overflow == 0) {
        // With no overflow, the charge follows the already reduced count, capped to the int32
        // range.
        charge.charge = static_cast<std::int32_t>(std::min<std::uint32_t>(count, std::numeric_limits<std::int32_t>::max()));
        return;
    }
    const std::int64_t s = std::max(charge.charge, 0);
    // Otherwise the amount is taken from the charge first and then from the overflow. Example:
    // charge 30, overflow 50, consume 40: charge 0, overflow 40. The caller has already lowered
    // the count.
    charge.charge = static_cast<std::int32_t>(std::max<std::int64_t>(s - amount, 0));
    charge.overflow = non_negative(std::int64_t{charge.overflow} - std::max<std::int64_t>(std::int64_t{amount} - s, 0));
}

// The anchor and offset of one arc end at (x, y).
struct ArcEnd {
    std::optional<EntityId> anchor;
    Point offset;
};

ArcEnd arc_end_at(World& world, std::optional<std::uint64_t> anchor, std::int32_t x, std::int32_t y) {
    // An unanchored end has no anchor and a default offset; only the absolute coordinates are used
    // for it.
    if (!anchor) return ArcEnd{};
    Point at{world.player.x, world.player.y};
    if (*anchor != player_entity) {
        const Enemy& enemy = enemy_or(world, *anchor, "arc anchor does not exist");
        at = {enemy.x, enemy.y};
    }
    // The offset is measured from the anchor's current position, in 64 bits, and refused if it
    // does not fit in int32.
    const std::int64_t ox = std::int64_t{x} - at.x;
    const std::int64_t oy = std::int64_t{y} - at.y;
    constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
    if (ox < low || ox > high || oy < low || oy > high) refuse("arc anchor offset overflow");
    return ArcEnd{anchor, Point{static_cast<std::int32_t>(ox), static_cast<std::int32_t>(oy)}};
}

// Mixes the arc's position in the list with both halves of the tick, so arcs created in the same
// tick get different seeds.
std::uint32_t arc_seed(std::size_t index, std::uint64_t tick) {
    return static_cast<std::uint32_t>(index) * 0x9E3779B9u ^ static_cast<std::uint32_t>(tick >> 32) ^
           static_cast<std::uint32_t>(tick) * 0x165667B1u;
}

void end_mission(World& world, Outcome outcome) {
    // Only the first Complete or Fail takes effect; later ones do not change the outcome and queue
    // no second hook.
    if (world.outcome != Outcome::Playing) return;
    world.outcome = outcome;
    world.queue(world.mission, Payload{{"success", outcome == Outcome::Complete}, {"tick", world.tick}},
                Hook::OnMissionEnd);
}

struct Apply {
    World& world;
    const content::Registry& registry;
    ContextChanges& changes;

    // The enemy a command changes, noted as changed.
    Enemy& changed_enemy(std::uint64_t entity, const char* message) const {
        // Records the entity on every call, so an enemy changed twice in one batch is listed
        // twice.
        Enemy& enemy = enemy_or(world, entity, message);
        changes.enemies.push_back(enemy.entity);
        return enemy;
    }

    void operator()(const c::Spawn& cmd) const {
        if (!within(cmd.x, world_bound) || !within(cmd.y, world_bound)) refuse("spawn position exceeds world bounds");
        // Only the position is checked here.
        world.spawn(content::ContentId::make(cmd.enemy), cmd.x, cmd.y, registry);
    }

    void operator()(const c::Projectile& cmd) const {
        const content::ContentId weapon = content::ContentId::make(cmd.weapon);
        // The weapon must be registered, and the speed and position must be within bounds.
        if (!registry.weapons.contains(weapon) || !within(cmd.vx, velocity_bound) || !within(cmd.vy, velocity_bound) ||
            !within(cmd.x, world_bound) || !within(cmd.y, world_bound)) {
            refuse("invalid projectile command");
        }
        world.projectile(weapon, cmd.x, cmd.y, cmd.vx, cmd.vy, cmd.hostile);
    }

    void operator()(const c::Damage& cmd) const {
        // Damage ranges from 0 to 100000; damage to the player goes through damage_player and
        // marks the player as changed.
        if (cmd.amount < 0 || cmd.amount > max_damage) refuse("invalid damage");
        if (cmd.entity == player_entity) {
            damage_player(world, cmd.amount);
            changes.player = true;
            return;
        }
        Enemy& enemy = changed_enemy(cmd.entity, "damage target does not exist");
        // No lower bound but the type's: the enemy phase of the next tick
        // takes it as dead, and damage piled on in one tick never wraps it
        // back to life.
        enemy.health = saturating_add(enemy.health, -cmd.amount);
        // The OnHit payload carries the health left after the hit, which may be zero or negative.
        world.queue(enemy.definition,
                    Payload{{"entity", cmd.entity},
                            {"damage", std::int64_t{cmd.amount}},
                            {"health", std::int64_t{enemy.health}},
                            {"scripted", true},
                            {"tick", world.tick}},
                    Hook::OnHit);
    }

    void operator()(const c::Despawn& cmd) const {
        const auto enemy_match = [&](const Enemy& e) { return e.entity == cmd.entity; };
        const auto shot_match = [&](const Projectile& p) { return p.entity == cmd.entity; };
        // The id may name an enemy or a projectile; the command is refused only when it matches
        // neither, and every match in both lists is removed.
        if (std::none_of(world.enemies.begin(), world.enemies.end(), enemy_match) &&
            std::none_of(world.projectiles.begin(), world.projectiles.end(), shot_match)) {
            refuse("despawn target does not exist");
        }
        std::erase_if(world.enemies, enemy_match);
        std::erase_if(world.projectiles, shot_match);
        changes.removed = true;
        world.update_lightning_arcs();
    }

    void operator()(const c::Move& cmd) const {
        if (!within(cmd.x, world_bound) || !within(cmd.y, world_bound)) refuse("invalid position");
        Enemy& enemy = changed_enemy(cmd.entity, "move target does not exist");
        // Moves the enemy's recorded spawn point (sx, sy) and its path target by the same wrapping
        // delta as the enemy itself.
        const std::int32_t mx = core::wrapping_sub(cmd.x, enemy.x);
        const std::int32_t my = core::wrapping_sub(cmd.y, enemy.y);
        enemy.x = cmd.x;
        enemy.y = cmd.y;
        enemy.sx = core::wrapping_add(enemy.sx, mx);
        enemy.sy = core::wrapping_add(enemy.sy, my);
        // The path goes on from the new point towards its old target, shifted
        // alike, so its shape is kept.
        enemy.movement = LineMove::between(cmd.x, cmd.y, core::wrapping_add(enemy.movement.tx, mx),
                                           core::wrapping_add(enemy.movement.ty, my));
        world.update_lightning_arcs();
    }

    void operator()(const c::Velocity& cmd) const {
        if (!within(cmd.vx, velocity_bound) || !within(cmd.vy, velocity_bound)) refuse("invalid velocity");
        Enemy& enemy = changed_enemy(cmd.entity, "velocity target does not exist");
        enemy.vx = cmd.vx;
        enemy.vy = cmd.vy;
    }

    void operator()(const c::Animation& cmd) const {
        Enemy& enemy = changed_enemy(cmd.entity, "animation target does not exist");
        const content::EnemyDef& definition = registry.enemies.at(enemy.definition);
        if (definition.legacy) refuse("scripted animation requires a nonlegacy enemy");
        if (!definition.art) refuse("animation target has no artwork");
        // Frames run from 0 to frames-1; no frame unpins the art, and art_frame then follows the
        // enemy's own frame.
        if (cmd.frame && *cmd.frame >= definition.art->frames) refuse("animation frame exceeds declared artwork frames");
        enemy.pinned_art_frame = cmd.frame;
        enemy.art_frame = cmd.frame.value_or(enemy.frame);
    }

    void operator()(const c::GiveItem& cmd) const {
        const content::ContentId id = content::ContentId::make(cmd.item);
        const auto definition = registry.items.find(id);
        if (definition == registry.items.end()) refuse("unknown item");
        Player& player = world.player;
        auto entry = player.inventory.find(id);
        if (entry == player.inventory.end()) {
            // Only a new entry is checked against the slot limit; items already held can always be
            // topped up.
            if (player.super_shield_reserves.size() + player.inventory.size() > max_inventory_slots) {
                refuse("inventory capacity exceeded");
            }
            entry = player.inventory.emplace(id, 0).first;
        }
        changes.player = true;
        const std::uint32_t old_count = entry->second;
        // Never lowers a count, not even one above the maximum.
        entry->second = std::max(old_count, std::min(saturating_add(old_count, cmd.count), definition->second.max_count));
        if (const auto charge = charge_of(world, id)) sync_after_give(*charge, old_count, entry->second);
    }

    void operator()(const c::ConsumeItem& cmd) const {
        const content::ContentId id = content::ContentId::make(cmd.item);
        Player& player = world.player;
        const auto entry = player.inventory.find(id);
        if (entry == player.inventory.end()) refuse("item is not owned");
        // The count requested must not exceed the count held; a request of 0 passes.
        if (entry->second < cmd.count) refuse("insufficient item quantity");
        changes.player = true;
        entry->second -= cmd.count;
        if (const auto charge = charge_of(world, id)) {
            // The shield items keep their entry at 0.
            sync_after_consume(*charge, cmd.count, entry->second);
            return;
        }
        // Other items drop their entry at zero, and a selected item that was used up hands the
        // selection to next_special.
        if (entry->second != 0) return;
        player.inventory.erase(entry);
        if (player.selected == id) player.selected = next_special(player, registry);
    }

    void operator()(const c::Credits& cmd) const {
        // The signed amount is clamped into 0 to uint32 max, so credits never wrap.
        world.player.credits = clamped_add(world.player.credits, cmd.amount);
        changes.player = true;
    }

    void operator()(const c::Shield& cmd) const {
        if (cmd.amount < -max_shield_adjustment || cmd.amount > max_shield_adjustment) {
            refuse("invalid shield adjustment");
        }
        Player& player = world.player;
        changes.player = true;
        // The charge stays between 0 and 100. The energy item's count is rewritten only while
        // there is overflow.
        player.shield = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::int64_t{player.shield} + cmd.amount, 0, full_charge));
        if (world.energy_overflow == 0) return;
        if (const auto entry = player.inventory.find(energy_item); entry != player.inventory.end()) {
            entry->second = saturating_add(static_cast<std::uint32_t>(player.shield), world.energy_overflow);
        }
    }

    void operator()(const c::Effect& cmd) const {
        if (!within(cmd.x, world_bound) || !within(cmd.y, world_bound)) refuse("effect position exceeds world bounds");
        if (world.effects.size() >= max_effects) refuse("too many effects");
        // The ground flag is looked up in effect_ground by the kind's index.
        world.effects.push_back(Effect::at(cmd.x, cmd.y, cmd.kind, effect_ground[static_cast<std::size_t>(cmd.kind)]));
    }

    void operator()(const c::Arc& cmd) const {
        if (!within(cmd.x, world_bound) || !within(cmd.y, world_bound) || !within(cmd.to_x, world_bound) ||
            !within(cmd.to_y, world_bound)) {
            refuse("arc position exceeds world bounds");
        }
        // Arcs live from 1 to 12 ticks, and the number of live arcs is capped at
        // max_lightning_arcs.
        if (cmd.ticks < min_arc_ticks || cmd.ticks > max_arc_ticks) refuse("arc lifetime must be 1–12 ticks");
        if (world.lightning_arcs.size() >= max_lightning_arcs) refuse("too many lightning arcs");
        const ArcEnd from = arc_end_at(world, cmd.anchor, cmd.x, cmd.y);
        const ArcEnd to = arc_end_at(world, cmd.to_anchor, cmd.to_x, cmd.to_y);
        LightningArc arc;
        arc.anchor = from.anchor;
        arc.offset = from.offset;
        arc.to_anchor = to.anchor;
        arc.to_offset = to.offset;
        // The absolute ends are stored next to the anchored offsets.
        arc.x = cmd.x;
        arc.y = cmd.y;
        arc.to_x = cmd.to_x;
        arc.to_y = cmd.to_y;
        arc.lifetime = cmd.ticks;
        arc.seed = arc_seed(world.lightning_arcs.size(), world.tick);
        world.lightning_arcs.push_back(arc);
    }

    void operator()(const c::Sound& cmd) const {
        // Appends the asset to both the sound list and the sound event list, with fixed event
        // parameters.
        world.sounds.push_back(cmd.asset);
        world.sound_events.push_back(SoundEvent{cmd.asset, 127, 128, 127, 1});
    }

    void operator()(const c::PlaySound& cmd) const {
        const content::ContentId id = content::ContentId::make(cmd.sound);
        // Unknown sounds are refused with the id in the message; at most 1024 mod sounds are
        // accepted per world.
        if (!registry.sounds.contains(id)) throw core::Error::format("sound {} is unavailable", id);
        if (world.mod_sounds.size() >= max_mod_sounds) refuse("too many sounds in one tick");
        world.mod_sounds.push_back(id);
    }

    void operator()(const c::Objective& cmd) const {
        if (cmd.key.size() > max_objective_key) refuse("invalid objective key");
        const auto existing = world.objectives.find(cmd.key);
        // Overwriting an existing key is allowed even at the cap; only a new key can hit the 1024
        // limit.
        if (existing != world.objectives.end()) {
            existing->second = cmd.value;
        } else {
            if (world.objectives.size() >= max_objectives) refuse("invalid objective key");
            world.objectives.emplace(cmd.key, cmd.value);
        }
        // The key is recorded on overwrites as well as on inserts.
        changes.objectives.push_back(cmd.key);
    }

    void operator()(const c::Complete&) const { end_mission(world, Outcome::Complete); }
    void operator()(const c::Fail&) const { end_mission(world, Outcome::Failed); }
};

}  // namespace

void apply_command(World& world, const modding::Command& command, const content::Registry& registry,
                   ContextChanges& changes) {
    // Works on the given world directly, so a command that throws partway through can leave
    // earlier steps applied; apply_commands avoids this by working on a copy.
    std::visit(Apply{world, registry, changes}, command);
}

void apply_commands(World& world, std::span<const modding::Command> commands, const content::Registry& registry) {
    if (commands.empty()) return;
    // Commands run on a copy, and the copy replaces world only after the last command succeeds;
    // the recorded changes are discarded here.
    World copy = world;
    ContextChanges changes;
    for (const modding::Command& command : commands) apply_command(copy, command, registry, changes);
    world = std::move(copy);
}

}  // namespace simulation
