#pragma once

#include <cstdint>
#include <vector>

#include "simulation/tick.hpp"

// One enemy's turn in the enemy phase, shared by the files of its rules:
// movement and animation (enemy_motion.cpp), firing (enemy_fire.cpp), death
// (enemy_death.cpp) and the phase itself (enemies.cpp).
namespace simulation {

struct EnemyTurn {
    World& world;
    TickContext& tick;
    Enemy& enemy;
    const content::EnemyDef& definition;
    const assets::LegacyEnemy* record;  // null for content enemies
    std::vector<HookEvent>& events;     // the phase's "on_death" and "on_tick"
    bool removed = false;

    // A value of the game record; only for game enemies.
    std::int32_t value(std::size_t n) const { return record->values[n]; }
    std::int32_t movement_type() const { return record ? value(assets::enemy_value::movement) : 0; }

    // Lists the enemy for removal at the end of the phase.
    void remove() {
        tick.enemy_removals.push_back(enemy.entity);
        removed = true;
    }
};

// Step 2 of the turn: script velocity, the ground enemies' scroll and side
// movement, or the air enemies' path walk.
void move_enemy(EnemyTurn& turn);
// Step 3: the frame counter, and the countdown that starts the animation or
// the firing.
void animate_enemy(EnemyTurn& turn);
// Step 4: queues this tick's shot requests.
void enemy_fires(EnemyTurn& turn);
// Step 9: explosion, bounty, "on_death" and drops.
void enemy_dies(EnemyTurn& turn);

// (x + d1 mod w, y + d2 mod h) from the next two draws; boss smoke and
// explosion debris.
Point random_point_in(LegacyRng& rng, const Enemy& enemy);

}  // namespace simulation
