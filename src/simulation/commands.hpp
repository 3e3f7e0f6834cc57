#pragma once

#include <span>

#include "modding/command.hpp"

namespace content {
struct Registry;
}

// What the hooks' commands do to a world. Every command is checked against
// the world bounds and the world's own limits; a list is one transaction.
namespace simulation {

struct World;

// Applies `commands` in order on a copy of `world`, which replaces it only
// when the last one succeeded. Throws the first refusal; `world` is then
// unchanged.
void apply_commands(World& world, std::span<const modding::Command> commands, const content::Registry& registry);

// One command, applied in place. Throws its refusal; `world` may then hold
// part of the command's work, so callers work on a copy.
void apply_command(World& world, const modding::Command& command, const content::Registry& registry);

}  // namespace simulation
