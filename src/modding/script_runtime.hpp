#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json_value.hpp"
#include "modding/command.hpp"
#include "modding/hook_context.hpp"
#include "rhai/script.hpp"
#include "rhai/value.hpp"
#include "simulation/rng.hpp"
#include "simulation/step.hpp"

namespace rhai {
class Engine;
}

namespace modding {

// Script states and generators by script key ("{mod}/{path}").
using ScriptStates = std::map<std::string, core::json::Value, std::less<>>;
using ScriptGenerators = std::map<std::string, simulation::LegacyRng, std::less<>>;
// The states as the scripts are handed them: kept as script values, in their
// JSON form, so that a call neither converts nor copies its state.
using HeldStates = std::map<std::string, rhai::Value, std::less<>>;

// A copy of the runtime's per-script data, taken before a tick and put back
// when the tick fails. Copying shares the states' contents.
struct ScriptCheckpoint {
    HeldStates states;
    ScriptGenerators generators;
};

// The fixed numbers of the sandbox.
inline constexpr std::int64_t tick_budget = 500000;
inline constexpr std::uint64_t run_operations = 100000;
inline constexpr std::size_t max_source_bytes = 1048576;
inline constexpr std::size_t random_values = 32;
inline constexpr std::size_t max_commands = 256;
inline constexpr std::size_t max_state_bytes = 65536;

// The nine hook names a script may define, each taking (event, state, random).
inline constexpr std::array<std::string_view, 9> hook_names{
    "on_hit", "on_use", "on_tick", "on_fire", "on_spawn", "on_death", "on_pickup", "on_mission_end", "on_mission_start",
};

// Sets `engine` up as the mods' sandbox: the ten standard packages, the
// limits above, "eval" and "import" refused, print and debug silenced.
void configure_sandbox(rhai::Engine& engine);

// The mods' scripts in their sandbox. Used by one thread at a time; the
// operation budget is the engine's shared operation allowance. A world's
// step hands it the hook events through the simulation's script seam.
class ScriptRuntime final : public simulation::Scripts {
public:
    ScriptRuntime();
    ~ScriptRuntime() override;
    ScriptRuntime(ScriptRuntime&&) noexcept;
    ScriptRuntime& operator=(ScriptRuntime&&) noexcept;

    // Compiles `source` under (mod, path), replacing an earlier script of that
    // pair only on success; its state and generator stay.
    void add(std::string_view mod, std::string_view path, std::string_view source);
    bool has(std::string_view mod, std::string_view path) const;

    // Sets the budget of the coming tick.
    void begin_tick() override;
    std::int64_t budget() const;

    ScriptCheckpoint checkpoints() const;
    void restore(ScriptCheckpoint checkpoint);

    // Runs one hook with (event, state, 32 draws of the script's generator).
    // Commits the new state and generator only when everything succeeded;
    // `world` seeds a script's generator on its first call and is not changed.
    std::vector<Command> invoke(std::string_view mod, std::string_view path, std::string_view hook,
                                const core::json::Value& event, simulation::LegacyRng world);

    // The step's seam: a checkpoint held for the step, and one hook call with
    // its commands applied to the world all or nothing.
    void checkpoint() override;
    void restore() override;
    void commit() override;
    void call(simulation::World& world, const content::Registry& registry, const simulation::HookCall& call) override;

    // The states as JSON, converted on each call.
    ScriptStates states() const;
    const ScriptGenerators& generators() const { return generators_; }
    void set_states(const ScriptStates& states);
    void set_generators(ScriptGenerators generators) {
        generators_ = std::move(generators);
        last_.reset();
    }

    // The script key of a pair.
    static std::string key(std::string_view mod, std::string_view path);

    // The events' builder, for its work counts.
    const HookContext& context() const { return context_; }

private:
    // A compiled script as calls need it: the script, its key, which hooks it
    // defines, and its stored state and generator once it has them.
    struct Loaded {
        std::string mod;
        std::string path;
        const rhai::Script* script = nullptr;
        std::string key;
        std::array<bool, hook_names.size()> hooks{};  // by simulation::Hook
        rhai::Value* state = nullptr;
        simulation::LegacyRng* generator = nullptr;
    };

    // The compiled script of a pair; throws "script is not loaded". Events
    // come in runs for one script, so the last one found is kept.
    Loaded& loaded(std::string_view mod, std::string_view path, std::string_view hook);
    // Calls the script's `hook`, which it has.
    std::vector<Command> run(Loaded& script, std::string_view hook, rhai::Value event, simulation::LegacyRng world);

    std::unique_ptr<rhai::Engine> engine_;
    std::shared_ptr<std::atomic<std::int64_t>> budget_;
    std::map<std::pair<std::string, std::string>, rhai::Script, std::less<>> scripts_;
    HeldStates states_;
    ScriptGenerators generators_;
    // The compact text of the last state checked against the size limit,
    // kept for its capacity.
    std::string state_text_;
    std::optional<ScriptCheckpoint> step_checkpoint_;
    HookContext context_;
    std::optional<Loaded> last_;  // dropped whenever a script is added or the states are replaced
    // The random values of the last call, refilled in place for the next
    // unless the script kept them.
    rhai::Value random_;
};

}  // namespace modding
