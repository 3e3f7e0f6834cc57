#include "modding/script_runtime.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "core/error.hpp"
#include "core/json_writer.hpp"
#include "modding/command_reader.hpp"
#include "rhai/convert.hpp"
#include "rhai/engine.hpp"
#include "rhai/packages/packages.hpp"
#include "simulation/commands.hpp"

namespace modding {

namespace {

bool is_hook_name(std::string_view name) {
    return std::find(hook_names.begin(), hook_names.end(), name) != hook_names.end();
}

// A hook's answer as the runtime keeps it: HookResult with the state left a
// script value.
struct Answer {
    std::vector<Command> commands;
    rhai::Value state;  // unit when the hook leaves it out
};

// Reads the hook's answer; throws the bare reading failure.
Answer read_answer(const rhai::Value& value) {
    const rhai::Value flat = value.flatten();
    if (!flat.is_map()) throw core::Error(output_type_error(flat, "map"));
    Answer answer;
    for (const auto& [key, field] : flat.as_map()) {
        if (rhai::keys_equal(key, "commands")) {
            answer.commands = read_commands(field);
        } else if (rhai::keys_equal(key, "state")) {
            answer.state = rhai::json_form(field);
        } else {
            throw core::Error(syntax_error(fmt::format("unknown field `{}`, expected `commands` or `state`", key)));
        }
    }
    return answer;
}

// At least the length of `value`'s compact JSON text, found without writing
// it: every byte of a text may take six, a number at most 32. Unusual values
// give the most, and the writer measures them.
std::size_t text_bound(const rhai::Value& value, int depth = 0) {
    constexpr std::size_t unknown = std::numeric_limits<std::size_t>::max();
    constexpr int deepest = 64;
    const auto quoted = [](std::size_t bytes) { return 2 + 6 * bytes; };
    const auto add = [](std::size_t a, std::size_t b) { return a > unknown - b ? unknown : a + b; };
    if (depth > deepest) return unknown;
    switch (value.type()) {
    case rhai::Type::Unit:
    case rhai::Type::Bool: return 5;
    case rhai::Type::Int:
    case rhai::Type::Float: return 32;
    case rhai::Type::String: return quoted(value.as_string().size());
    case rhai::Type::Array: {
        std::size_t total = 2;
        for (const rhai::Value& item : value.as_array()) total = add(total, add(1, text_bound(item, depth + 1)));
        return total;
    }
    case rhai::Type::Map: {
        std::size_t total = 2;
        // The order of the entries does not change the length.
        for (const rhai::MapEntry& entry : value.as_map().entries()) {
            total = add(total, add(quoted(entry.first.size()) + 2, text_bound(entry.second, depth + 1)));
        }
        return total;
    }
    default: return unknown;
    }
}

}  // namespace

void configure_sandbox(rhai::Engine& engine) {
    rhai::packages::register_standard(engine);
    rhai::Limits& limits = engine.limits();
    limits.max_call_levels = 32;
    limits.max_expr_depth = 64;
    limits.max_function_expr_depth = 32;
    limits.max_operations = run_operations;
    limits.max_modules = 0;
    limits.max_string_size = 16384;
    limits.max_array_size = 4096;
    limits.max_map_size = 16384;
    engine.disable_keyword("eval");
    engine.disable_keyword("import");
    engine.on_print([](std::string_view) {});
    engine.on_debug([](std::string_view, std::string_view, rhai::Position) {});
}

ScriptRuntime::ScriptRuntime()
    : engine_(std::make_unique<rhai::Engine>()), budget_(std::make_shared<std::atomic<std::int64_t>>(tick_budget)) {
    configure_sandbox(*engine_);
    // Every operation of every script draws on the tick's one budget; once it
    // is spent every run stops at its next operation until the next tick.
    engine_->share_allowance(budget_);
}

ScriptRuntime::~ScriptRuntime() = default;
ScriptRuntime::ScriptRuntime(ScriptRuntime&&) noexcept = default;
ScriptRuntime& ScriptRuntime::operator=(ScriptRuntime&&) noexcept = default;

std::string ScriptRuntime::key(std::string_view mod, std::string_view path) { return fmt::format("{}/{}", mod, path); }

void ScriptRuntime::add(std::string_view mod, std::string_view path, std::string_view source) {
    if (source.size() > max_source_bytes) throw core::Error::format("{}/{}: script source exceeds 1 MiB", mod, path);
    rhai::Script script;
    try {
        script = engine_->compile(source);
    } catch (const core::Error& error) {
        throw core::Error::format("{}/{}: {}", mod, path, error.what());
    }
    for (const rhai::FunctionInfo& function : script.functions()) {
        if (is_hook_name(function.name) && function.params.size() != 3) {
            throw core::Error::format("{}/{}::{}: callbacks require (event, state, random)", mod, path, function.name);
        }
    }
    script.set_source_name(key(mod, path));
    scripts_.insert_or_assign(std::pair(std::string(mod), std::string(path)), std::move(script));
    last_.reset();
}

bool ScriptRuntime::has(std::string_view mod, std::string_view path) const {
    return scripts_.count(std::pair(std::string(mod), std::string(path))) != 0;
}

void ScriptRuntime::begin_tick() {
    budget_->store(tick_budget, std::memory_order_relaxed);
    // The tick's rules are about to change the world.
    context_.reset();
}

std::int64_t ScriptRuntime::budget() const { return budget_->load(std::memory_order_relaxed); }

ScriptCheckpoint ScriptRuntime::checkpoints() const { return ScriptCheckpoint{states_, generators_}; }

void ScriptRuntime::restore(ScriptCheckpoint checkpoint) {
    states_ = std::move(checkpoint.states);
    generators_ = std::move(checkpoint.generators);
    last_.reset();
}

ScriptStates ScriptRuntime::states() const {
    ScriptStates states;
    for (const auto& [key, state] : states_) states.emplace_hint(states.end(), key, rhai::to_json(state));
    return states;
}

void ScriptRuntime::set_states(const ScriptStates& states) {
    HeldStates held;
    for (const auto& [key, state] : states) held.emplace_hint(held.end(), key, rhai::from_json(state));
    states_ = std::move(held);
    last_.reset();
}

void ScriptRuntime::checkpoint() { step_checkpoint_ = checkpoints(); }

void ScriptRuntime::restore() {
    if (step_checkpoint_) restore(*std::exchange(step_checkpoint_, std::nullopt));
    context_.reset();
}

void ScriptRuntime::commit() { step_checkpoint_.reset(); }

void ScriptRuntime::call(simulation::World& world, const content::Registry& registry, const simulation::HookCall& call) {
    const std::string_view hook = simulation::hook_name(call.event.hook);
    Loaded& script = loaded(call.owner, call.script, hook);
    if (!script.hooks[static_cast<std::size_t>(call.event.hook)]) return;
    const std::vector<Command> commands = run(script, hook, context_.build(world, registry, call.event, call.actor), call.world_rng);
    // A refused command fails the step, which puts the whole world back, so
    // the commands go straight into the world instead of through a copy of
    // it (a copy per call made cascades of spawns quadratic). What they change
    // is noted for the next event's context.
    try {
        for (const Command& command : commands) {
            simulation::apply_command(world, command, registry, context_.changes());
        }
    } catch (const core::Error& error) {
        throw simulation::refused_command(call, error);
    }
}

std::vector<Command> ScriptRuntime::invoke(std::string_view mod, std::string_view path, std::string_view hook,
                                           const core::json::Value& event, simulation::LegacyRng world) {
    Loaded& script = loaded(mod, path, hook);
    if (!script.script->has_function(hook, 3)) return {};
    return run(script, hook, rhai::from_json(event), world);
}

ScriptRuntime::Loaded& ScriptRuntime::loaded(std::string_view mod, std::string_view path, std::string_view hook) {
    if (last_ && rhai::keys_equal(last_->mod, mod) && rhai::keys_equal(last_->path, path)) return *last_;
    const auto found = scripts_.find(std::pair(std::string(mod), std::string(path)));
    if (found == scripts_.end()) throw core::Error::format("{}/{}::{}: script is not loaded", mod, path, hook);
    Loaded& script = last_.emplace(Loaded{std::string(mod), std::string(path), &found->second, key(mod, path), {}});
    for (std::size_t i = 0; i < script.hooks.size(); ++i) {
        script.hooks[i] = found->second.has_function(simulation::hook_name(static_cast<simulation::Hook>(i)), 3);
    }
    return script;
}

std::vector<Command> ScriptRuntime::run(Loaded& script, std::string_view hook, rhai::Value event,
                                        simulation::LegacyRng world) {
    const std::string_view mod = script.mod;
    const std::string_view path = script.path;
    if (script.generator == nullptr) {
        const auto stored = generators_.find(script.key);
        if (stored != generators_.end()) script.generator = &stored->second;
    }
    if (script.state == nullptr) {
        const auto stored = states_.find(script.key);
        if (stored != states_.end()) script.state = &stored->second;
    }
    simulation::LegacyRng generator = script.generator != nullptr ? *script.generator : world;
    if (!random_.is_array()) random_ = rhai::Value::array(rhai::Array(random_values));
    for (rhai::Value& value : random_.array_mut()) value.set_int(generator.next());

    std::vector<rhai::Value> args;
    args.reserve(3);
    args.push_back(std::move(event));
    // The script gets a handle on the stored state and the random values;
    // its own changes copy them.
    args.push_back(script.state != nullptr ? *script.state : rhai::Value::map({}));
    args.push_back(random_);

    rhai::Value returned;
    try {
        returned = engine_->call_fn(*script.script, hook, std::move(args));
    } catch (const core::Error& error) {
        throw core::Error::format("{}/{}::{}: {}", mod, path, hook, error.what());
    }
    Answer answer;
    try {
        answer = read_answer(returned);
    } catch (const core::Error& error) {
        throw core::Error::format("{}/{}::{}: invalid result: {}", mod, path, hook, error.what());
    }
    if (answer.commands.size() > max_commands) {
        throw core::Error::format("{}/{}::{}: callback emitted too many commands", mod, path, hook);
    }
    // Most states are far below the limit; only a state that may be near it
    // is written out to be measured.
    if (text_bound(answer.state) > max_state_bytes) {
        state_text_.clear();
        core::json::Writer text(state_text_);
        rhai::write_json(answer.state, text);
        if (state_text_.size() > max_state_bytes) {
            throw core::Error::format("{}/{}::{}: callback state exceeds 64 KiB", mod, path, hook);
        }
    }

    if (script.state != nullptr) {
        *script.state = std::move(answer.state);
    } else {
        script.state = &states_.emplace(script.key, std::move(answer.state)).first->second;
    }
    if (script.generator != nullptr) {
        *script.generator = generator;
    } else {
        script.generator = &generators_.emplace(script.key, generator).first->second;
    }
    return std::move(answer.commands);
}

}  // namespace modding
