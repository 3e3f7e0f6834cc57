#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/error.hpp"
#include "core/json_value.hpp"
#include "simulation/records.hpp"
#include "simulation/rng.hpp"

namespace content {
struct Registry;
}

// The seam between a step and the scripts. A step runs the tick's rules and
// then hands each queued hook event whose owner has a script to `Scripts`;
// the script runtime implements it, and the simulation never sees a script.
namespace simulation {

struct World;

// Events taken in one step, those queued by commands included.
inline constexpr std::size_t max_events_per_step = 8192;

// One hook call as a step hands it over. The script's event is `event`'s
// payload with the world around it as the call finds the world
// (`World::hook_context`).
struct HookCall {
    std::string_view owner;   // namespace owning the source definition: "base" or a mod id
    std::string_view script;  // the source definition's script path
    const HookEvent& event;   // as queued
    LegacyRng world_rng;      // the world's generator, by value: the call never advances it
    std::optional<EntityId> actor;  // hook_actor of the event
};

// The enemy an event is about: its payload's "entity" when that is an id other
// than the player's, except for a mission's events, which have none.
std::optional<EntityId> hook_actor(const HookEvent& event, const content::Registry& registry);
// The same for an event whose source is known to be a mission or not.
std::optional<EntityId> hook_actor(const HookEvent& event, bool mission_source);

class Scripts {
public:
    virtual ~Scripts() = default;

    // Stores the full per-tick operation budget.
    virtual void begin_tick() = 0;
    // Copies every script's state and generator; `restore` puts the copy back
    // when the step fails, `commit` drops it when the step succeeded.
    virtual void checkpoint() = 0;
    virtual void restore() = 0;
    virtual void commit() = 0;

    // Runs the hook and applies the commands it returns to `world`. Throws
    // the runtime's own error unchanged, and for a refused command the error
    // of `refused_command`; the step then puts the world back whole.
    virtual void call(World& world, const content::Registry& registry, const HookCall& call) = 0;
};

// A refused command of `call`: "{owner}/{script}::{hook}: {message}", caused
// by the command's error (so a chain shows its message twice).
core::Error refused_command(const HookCall& call, const core::Error& error);

}  // namespace simulation
