#include <algorithm>
#include <unordered_set>

#include "assets/catalog_names.hpp"
#include "simulation/effects.hpp"
#include "simulation/enemies.hpp"
#include "simulation/rules.hpp"

// The enemy phase: every enemy, in list order, moves, animates, fires, leaves,
// smokes, rams the player, and dies or lives on to report its tick.
namespace simulation {

namespace {

// Game ground enemies leave past these lines.
constexpr std::int32_t ground_exit_bottom = 211;
constexpr std::int32_t ground_exit_right = 336;
// Any enemy still alive leaves past these.
constexpr std::int32_t exit_bottom = 240;
constexpr std::int32_t exit_right = 360;
constexpr std::int32_t exit_left_margin = 40;

constexpr std::int32_t boss_smoke_health = 49;
constexpr std::int32_t ram_damage_to_enemy = 16;
constexpr std::uint32_t end_timer_start = 60;

bool departed(const EnemyTurn& turn) {
    const Enemy& enemy = turn.enemy;
    const std::int32_t type = turn.movement_type();
    return enemy.y > ground_exit_bottom || (type == movement_ground_right && enemy.x >= ground_exit_right) ||
           (type == movement_ground_left && enemy.x < -(enemy.width / 2));
}

void boss_smoke(EnemyTurn& turn) {
    World& world = turn.world;
    const Enemy& enemy = turn.enemy;
    if (!turn.definition.boss || turn.record == nullptr || enemy.health > boss_smoke_health) return;
    if (((world.tick + 1) & 2) == 0) return;
    const Point at = random_point_in(world.rng, enemy);
    original_effect(world.visual_effects.size(), world.effects, Effect::at(at.x, at.y, EffectKind::SmallAir, false));
}

// An air enemy whose box holds the player's centre (strictly inside) rams the
// craft: both take damage.
void ram(EnemyTurn& turn) {
    World& world = turn.world;
    Enemy& enemy = turn.enemy;
    const std::int32_t cx = core::wrapping_add(world.player.x, 16);
    const std::int32_t cy = core::wrapping_add(world.player.y, 16);
    const bool inside = enemy.x < cx && cx < core::wrapping_sub(core::wrapping_add(enemy.x, enemy.width), 1) &&
                        enemy.y < cy && cy < core::wrapping_sub(core::wrapping_add(enemy.y, enemy.height), 1);
    if (!inside) return;
    enemy.health = core::wrapping_sub(enemy.health, ram_damage_to_enemy);
    damage_player(world, std::max(enemy.width, enemy.height) >> 2);
    if (turn.record == nullptr) return;
    const std::int32_t d1 = world.rng.next();
    const std::int32_t d2 = world.rng.next();
    original_effect(world.visual_effects.size(), world.effects,
                    Effect::at(core::wrapping_add(world.player.x, 12 + (d1 & 7)),
                               core::wrapping_add(world.player.y, 12 + (d2 & 7)), EffectKind::SmallAir, false));
    world.play_sound(assets::names::sound_crash);
}

bool off_field(const Enemy& enemy) {
    return enemy.y > exit_bottom || enemy.x > exit_right ||
           enemy.x < core::wrapping_sub(-exit_left_margin, enemy.width);
}

void take_turn(EnemyTurn& turn) {
    World& world = turn.world;
    Enemy& enemy = turn.enemy;
    enemy.px = enemy.x;
    enemy.py = enemy.y;
    ++enemy.age;
    move_enemy(turn);
    animate_enemy(turn);
    if (enemy.pinned_art_frame) enemy.art_frame = *enemy.pinned_art_frame;
    if (enemy.shoot_on) enemy_fires(turn);
    if (turn.definition.ground && turn.record != nullptr && departed(turn)) {
        turn.remove();
        return;
    }
    boss_smoke(turn);
    if (!turn.definition.ground) ram(turn);
    if (enemy.health > 0) {
        if (off_field(enemy)) turn.remove();
    } else {
        enemy_dies(turn);
        turn.remove();
    }
    if (turn.removed) return;
    turn.events.push_back(HookEvent{enemy.definition,
                                    Payload{
                                        {"entity", enemy.entity},
                                        {"health", std::int64_t{enemy.health}},
                                        {"player_x", std::int64_t{world.player.x}},
                                        {"player_y", std::int64_t{world.player.y}},
                                        {"tick", world.tick},
                                        {"x", std::int64_t{enemy.x}},
                                        {"y", std::int64_t{enemy.y}},
                                    },
                                    Hook::OnTick});
}

}  // namespace

namespace phase {

void enemy_phase(World& world, TickContext& tick) {
    // Nothing else queues while the phase runs, so its events go straight to
    // the world's queue.
    // Enemies of one kind come in runs: the definition found for the last
    // kind serves the run.
    const content::EnemyDef* last = nullptr;
    content::ContentId kind;
    for (Enemy& enemy : world.enemies) {
        if (last == nullptr || kind != enemy.definition) {
            last = &enemy_definition(tick.registry, enemy);
            kind = enemy.definition;
        }
        const content::EnemyDef& definition = *last;
        EnemyTurn turn{world, tick, enemy, definition, game_record(definition), world.hook_events};
        take_turn(turn);
    }
}

void remove_enemies(World& world, TickContext& tick) {
    if (tick.enemy_removals.empty()) return;
    const std::unordered_set<EntityId> removed(tick.enemy_removals.begin(), tick.enemy_removals.end());
    std::erase_if(world.enemies, [&removed](const Enemy& enemy) { return removed.contains(enemy.entity); });
    // A game level is over once its last enemy has gone and no spawn is left.
    if (world.legacy_transition && tick.mission.auto_complete && world.spawn_cursor == tick.mission.spawns.size() &&
        world.enemies.empty()) {
        world.end_timer = end_timer_start;
    }
}

}  // namespace phase

}  // namespace simulation
