#pragma once

#include <span>
#include <string>
#include <vector>

#include "modding/command.hpp"

namespace content {
struct Registry;
}

// What the hooks' commands do to a world. Every command is checked against
// the world bounds and the world's own limits; a list is one transaction.
namespace simulation {

struct World;

// What commands changed of the records a hook's event shows, so the event of
// the next hook can be brought up to date record by record. Records that
// commands add are appended to their lists and need no note.
struct ContextChanges {
    std::vector<EntityId> enemies;  // changed in place, by entity id
    std::vector<std::string> objectives;  // keys set
    bool player = false;
    bool removed = false;  // an enemy or a projectile left its list

    void clear() {
        enemies.clear();
        objectives.clear();
        player = removed = false;
    }
};

// Applies `commands` in order on a copy of `world`, which replaces it only
// when the last one succeeded. Throws the first refusal; `world` is then
// unchanged.
void apply_commands(World& world, std::span<const modding::Command> commands, const content::Registry& registry);

// One command, applied in place, noting in `changes` what it changed. Throws
// its refusal; `world` may then hold part of the command's work, so callers
// work on a copy.
void apply_command(World& world, const modding::Command& command, const content::Registry& registry,
                   ContextChanges& changes);

}  // namespace simulation
