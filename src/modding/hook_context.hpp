#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modding/record_values.hpp"
#include "rhai/value.hpp"
#include "simulation/commands.hpp"
#include "simulation/records.hpp"

namespace content {
struct Registry;
}

namespace simulation {
struct World;
}

namespace modding {

// Builds the event a hook receives, the same value `World::hook_context`
// describes, as script values. The world's records are converted once and the
// script values shared between events (scripts copy on write), so a tick with
// many events costs one conversion per changed record, not one per record and
// event; a record that changed has only its changed fields written again.
// The event's own map is kept too and refilled for the next event with the
// same payload keys, unless the script kept it.
//
// The owner says how the world changed since the last `build`: commands note
// their changes in `changes()` (the next `build` rewrites the forms of the
// records noted and adds those appended since), and `reset` at the start of a
// tick and after a rollback has every form brought up to date, the registry's
// part included. Nothing else may change the world between two builds.
class HookContext {
public:
    simulation::ContextChanges& changes() { return changes_; }
    void reset() {
        all_ = true;
        changes_.clear();
    }

    // The event of `event`, whose actor (`simulation::hook_actor`) is `actor`.
    rhai::Value build(const simulation::World& world, const content::Registry& registry,
                      const simulation::HookEvent& event, std::optional<simulation::EntityId> actor);

    // Records compared with their cached copies or converted so far: the
    // work of keeping the event up to date.
    std::uint64_t records_examined() const { return examined_; }

    // A converted record, the copy it was converted from, and where its
    // fields sit.
    template <typename Record>
    struct Form {
        Record record;
        rhai::Value value;
        FormSlots slots;
        std::optional<bool> ground;  // an enemy's "ground" as last written
    };

    // Cached forms of one list and the script array holding them.
    template <typename Record>
    struct List {
        std::vector<Form<Record>> forms;
        rhai::Value array;
        std::vector<Form<Record>> spare;  // storage for rebuilding `forms`
        bool ascending = true;            // entity ids rise along `forms`
        Form<Record> start;               // new forms start as copies of it
    };

private:
    // The entries of the kept event map: its payload's keys (in key order)
    // and where each key of the event sits.
    struct EventSlots {
        const void* map = nullptr;  // the map the pointers point into
        std::vector<std::string_view> payload_keys;  // as added; inline payloads' keys are program text
        std::vector<rhai::Value*> payload;           // null for a repeated key
        rhai::Value* difficulty = nullptr;
        rhai::Value* entities = nullptr;
        rhai::Value* actor = nullptr;
        rhai::Value* player = nullptr;
        rhai::Value* objectives = nullptr;
        rhai::Value* projectiles = nullptr;
        rhai::Value* pickups = nullptr;
        rhai::Value* tick = nullptr;  // null when the payload has its own
    };

    void refresh_all(const simulation::World& world, const content::Registry& registry);
    void apply_changes(const simulation::World& world, const content::Registry& registry);
    // Lets go of the records the kept event holds, so that bringing them up
    // to date changes them in place.
    void release_event();
    // Writes the payload's entries into the kept event; false when the event
    // has other keys than the payload (or none kept), or the payload is JSON.
    bool fill_payload(const simulation::Payload& payload);
    // Makes the kept event a map of the keys of an inline payload and the
    // world's keys, pointed at by `slots_`, and fills in the payload; false
    // for a payload made from JSON, whose event is built afresh.
    bool shape_event(const simulation::Payload& payload);
    // Points `slots_` at the entries of the kept event's map.
    void point_slots();

    bool all_ = true;
    simulation::ContextChanges changes_;
    std::uint64_t examined_ = 0;
    const simulation::World* world_ = nullptr;
    const content::Registry* registry_ = nullptr;
    List<simulation::Enemy> enemies_;
    List<simulation::Projectile> projectiles_;
    List<simulation::Pickup> pickups_;
    Form<simulation::Player> player_;
    rhai::Value objectives_;
    rhai::Value event_;
    EventSlots slots_;
    std::size_t actor_hint_ = 0;  // where the next actor's form is likely to be
};

}  // namespace modding
