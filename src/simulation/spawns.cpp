#include "simulation/tick.hpp"

// The spawn phase: the mission's spawns whose time has come, in list order.
namespace simulation {

namespace {

// Spawn codes of game levels: who flies depends on the pilot's difficulty.
constexpr std::uint32_t code_always = 3;
constexpr std::uint32_t code_hard = 4;
constexpr std::uint32_t code_hardest = 5;

bool game_code_spawns(std::uint32_t code, std::uint32_t difficulty) {
    switch (code) {
        case code_always: return true;
        case code_hard: return difficulty >= 2;
        case code_hardest: return difficulty >= 3;
        default: return false;
    }
}

}  // namespace

namespace phase {

void spawn_enemies(World& world, TickContext& tick) {
    const auto& spawns = tick.mission.spawns;
    // A later spawn listed first holds back every spawn after it.
    while (world.spawn_cursor < spawns.size() && spawns[world.spawn_cursor].tick <= world.tick) {
        const content::SpawnDef& spawn = spawns[world.spawn_cursor];
        if (world.legacy_transition) {
            if (game_code_spawns(spawn.difficulty, world.difficulty)) {
                // Game levels give the centre of the enemy, 16 pixels left of
                // where the screen's margin puts it.
                std::int32_t half_width = 0;
                std::int32_t half_height = 0;
                const auto definition = tick.registry.enemies.find(spawn.enemy);
                if (definition != tick.registry.enemies.end() && definition->second.art) {
                    half_width = static_cast<std::int32_t>(definition->second.art->logical_width) / 2;
                    half_height = static_cast<std::int32_t>(definition->second.art->logical_height) / 2;
                }
                world.spawn(spawn.enemy, core::wrapping_add(core::wrapping_sub(spawn.x, half_width), 16),
                            core::wrapping_sub(spawn.y, half_height), tick.registry);
            }
        } else if (world.difficulty >= spawn.difficulty) {
            world.spawn(spawn.enemy, spawn.x, spawn.y, tick.registry);
        }
        ++world.spawn_cursor;
    }
}

}  // namespace phase

}  // namespace simulation
