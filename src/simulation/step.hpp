#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "core/json_value.hpp"
#include "modding/command.hpp"
#include "simulation/records.hpp"
#include "simulation/rng.hpp"

namespace content {
struct Registry;
}

// The seam between a step and the scripts. A step runs the tick's rules,
// hands each queued hook event whose owner has a script to `Scripts`, and
// applies the commands that come back; the script runtime implements it, and
// the simulation never sees a script.
namespace simulation {

struct World;

// Events taken in one step, those queued by commands included.
inline constexpr std::size_t max_events_per_step = 8192;

// One hook call as a step hands it over.
struct HookCall {
    std::string_view owner;   // namespace owning the source definition: "base" or a mod id
    std::string_view script;  // the source definition's script path
    Hook hook;
    const core::json::Value& event;  // the payload with the world context
    LegacyRng world_rng;             // the world's generator, by value: the call never advances it
};

class Scripts {
public:
    virtual ~Scripts() = default;

    // Stores the full per-tick operation budget.
    virtual void begin_tick() = 0;
    // Copies every script's state and generator; `restore` puts the copy back
    // when the step fails.
    virtual void checkpoint() = 0;
    virtual void restore() = 0;

    // Runs the hook of one script and gives the commands it returned (none
    // when the script lacks the hook). Its errors reach the step's caller
    // unchanged.
    virtual std::vector<modding::Command> invoke(const HookCall& call) = 0;
};

}  // namespace simulation
