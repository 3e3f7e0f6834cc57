#include "simulation/step.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "content/registry.hpp"
#include "simulation/state_json.hpp"
#include "simulation/world.hpp"

// One step is a transaction: the tick's rules run, then the hook events they
// and earlier operations queued go in waves to the scripts of their owners.
// Whatever fails, the world and the scripts' states go back to where the
// step began.
namespace simulation {

namespace {

// The script that handles an event: its owning namespace and script path.
struct Owner {
    std::string_view name_space;
    std::string_view script;
};

template <typename Kind>
const std::string* script_of(const Kind& kind, const content::ContentId& id) {
    const auto found = kind.find(id);
    return found != kind.end() && found->second.script ? &*found->second.script : nullptr;
}

// Items alone handle "on_use" and "on_pickup"; every other hook goes to the
// first of weapon, enemy, mission and item that has a script.
std::optional<Owner> owner_of(const HookEvent& event, const content::Registry& registry) {
    const std::string* script = nullptr;
    if (event.hook == Hook::OnUse || event.hook == Hook::OnPickup) {
        script = script_of(registry.items, event.source);
    } else {
        script = script_of(registry.weapons, event.source);
        if (script == nullptr) script = script_of(registry.enemies, event.source);
        if (script == nullptr) script = script_of(registry.missions, event.source);
        if (script == nullptr) script = script_of(registry.items, event.source);
    }
    if (script == nullptr) return std::nullopt;
    // The registry names the owner of every definition.
    return Owner{registry.owners.at(event.source), *script};
}

// A step without a script runtime: every script counts as not loaded, as in a
// runtime that holds none.
class NoScripts final : public Scripts {
public:
    void begin_tick() override {}
    void checkpoint() override {}
    void restore() override {}
    void commit() override {}
    void call(World&, const content::Registry&, const HookCall& call) override {
        throw core::Error::format("{}/{}::{}: script is not loaded", call.owner, call.script,
                                 hook_name(call.event.hook));
    }
};

template <typename Kind>
bool any_script(const Kind& kind) {
    return std::any_of(kind.begin(), kind.end(), [](const auto& entry) { return entry.second.script.has_value(); });
}

void dispatch(World& world, const content::Registry& registry, Scripts& scripts) {
    // Without a scripted definition every event is dropped unseen; they still
    // count toward the limit.
    const bool scripted = any_script(registry.weapons) || any_script(registry.enemies) ||
                          any_script(registry.missions) || any_script(registry.items);
    std::size_t taken = 0;
    std::vector<HookEvent> wave;
    while (!world.hook_events.empty()) {
        // Everything queued while a wave runs forms the next wave.
        wave.clear();
        wave.swap(world.hook_events);
        taken += wave.size();
        if (taken > max_events_per_step) throw core::Error("too many cascading script events in one tick");
        if (!scripted) continue;
        // Events come in runs from one definition (every enemy of a kind
        // ticks), so the last owner found is kept for the next event.
        const HookEvent* last = nullptr;
        std::optional<Owner> owner;
        bool mission_source = false;
        for (const HookEvent& event : wave) {
            if (last == nullptr || event.source != last->source || event.hook != last->hook) {
                owner = owner_of(event, registry);
                mission_source = registry.missions.contains(event.source);
                last = &event;
            }
            if (!owner) continue;
            scripts.call(world, registry,
                         HookCall{owner->name_space, owner->script, event, world.rng, hook_actor(event, mission_source)});
        }
    }
    // The queue keeps its storage for the next tick's events.
    wave.clear();
    world.hook_events.swap(wave);
}

}  // namespace

core::Error refused_command(const HookCall& call, const core::Error& error) {
    core::Error wrapped = error;
    wrapped.context(fmt::format("{}/{}::{}: {}", call.owner, call.script, hook_name(call.event.hook), error.message()));
    return wrapped;
}

std::optional<EntityId> hook_actor(const HookEvent& event, const content::Registry& registry) {
    return hook_actor(event, registry.missions.contains(event.source));
}

std::optional<EntityId> hook_actor(const HookEvent& event, bool mission_source) {
    if (mission_source) return std::nullopt;
    const std::optional<std::uint64_t> id = event.payload.find_u64("entity");
    if (!id || *id == player_entity) return std::nullopt;
    return *id;
}

core::json::Value World::hook_context(const HookEvent& event, const content::Registry& registry) const {
    core::json::Value context = event.payload.to_json();
    core::json::Object* object = context.get_if<core::json::Object>();
    // Payloads are objects; anything else starts the context afresh.
    if (object == nullptr) {
        context = core::json::Object{};
        object = context.get_if<core::json::Object>();
    }
    (*object)["difficulty"] = difficulty;

    const std::optional<EntityId> actor = hook_actor(event, registry);
    core::json::Value entities = to_value(enemies);
    core::json::Value actor_form;
    if (auto* list = entities.get_if<core::json::Array>()) {
        for (std::size_t i = 0; i < list->size() && i < enemies.size(); ++i) {
            const Enemy& enemy = enemies[i];
            const auto definition = registry.enemies.find(enemy.definition);
            const bool ground = definition != registry.enemies.end() && definition->second.ground;
            if (auto* element = (*list)[i].get_if<core::json::Object>()) (*element)["ground"] = ground;
            if (actor && enemy.entity == *actor) actor_form = (*list)[i];
        }
    }
    (*object)["entities"] = std::move(entities);
    (*object)["actor"] = std::move(actor_form);
    (*object)["player"] = to_value(player);
    core::json::Object goals;
    for (const auto& [key, value] : objectives) goals.emplace(key, std::int64_t{value});
    (*object)["objectives"] = std::move(goals);
    (*object)["projectiles"] = to_value(projectiles);
    (*object)["pickups"] = to_value(pickups);
    object->try_emplace("tick", tick);
    return context;
}

void World::step(const Input& input, const content::Registry& registry) {
    NoScripts none;
    step(input, registry, none);
}

RollbackStore::RollbackStore() = default;
RollbackStore::~RollbackStore() = default;

World& RollbackStore::copy_of(const World& world) {
    if (!world_) world_ = std::make_unique<World>();
    *world_ = world;
    return *world_;
}

void World::step(const Input& input, const content::Registry& registry, Scripts& scripts) {
    if (outcome != Outcome::Playing) return;
    scripts.begin_tick();
    World& before = rollback.copy_of(*this);
    scripts.checkpoint();
    try {
        advance(input, registry);
        dispatch(*this, registry, scripts);
    } catch (...) {
        // The operation budget is not put back. The store is left out of the
        // assignment, so `before` stays where it is.
        *this = std::move(before);
        scripts.restore();
        throw;
    }
    scripts.commit();
}

}  // namespace simulation
