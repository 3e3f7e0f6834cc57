/*
 * World::advance looks up the world's mission, fills a TickContext for the tick and runs
 * phase::order on it, one phase after another; this file also holds the three small phases that
 * only forward to World methods.
 */
#include "simulation/tick.hpp"

#include "core/error.hpp"

namespace simulation {

const content::EnemyDef& enemy_definition(const content::Registry& registry, const Enemy& enemy) {
    const auto found = registry.enemies.find(enemy.definition);
    // Only a registry other than the world's own can lack it.
    if (found == registry.enemies.end()) throw core::Error("unknown enemy");
    return found->second;
}

// Throws before any phase runs when the mission is unknown; scroll_at_start is taken before
// scroll_terrain, so age_effects can tell whether the scroll moved.
void World::advance(const Input& input, const content::Registry& registry) {
    const auto mission_entry = registry.missions.find(mission);
    if (mission_entry == registry.missions.end()) throw core::Error("unknown mission");
    TickContext tick(input, registry, mission_entry->second);
    tick.scroll_at_start = scroll;
    for (const phase::Phase run : phase::order) run(*this, tick);
}

namespace phase {

void first_arc_update(World& world, TickContext&) { world.update_lightning_arcs(); }

// This is false only when a game level's scroll stays at its limit.
void age_effects(World& world, TickContext& tick) { world.age_effects(world.scroll != tick.scroll_at_start); }

void second_arc_update(World& world, TickContext&) { world.update_lightning_arcs(); }

}  // namespace phase

}  // namespace simulation
