#pragma once

#include <cstdint>
#include <vector>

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
// event.
//
// The owner says how the world changed since the last `build`: commands note
// their changes in `changes()` (the next `build` rewrites the forms of the
// records noted and adds those appended since), and `reset` at the start of a
// tick and after a rollback has every form rewritten, the registry's part
// included. Nothing else may change the world between two builds.
class HookContext {
public:
    simulation::ContextChanges& changes() { return changes_; }
    void reset() {
        all_ = true;
        changes_.clear();
    }

    rhai::Value build(const simulation::World& world, const content::Registry& registry,
                      const simulation::HookEvent& event);

    // Records compared with their cached copies or converted so far: the
    // work of keeping the event up to date.
    std::uint64_t records_examined() const { return examined_; }

    // A converted record and the copy it was converted from.
    template <typename Record>
    struct Form {
        Record record;
        rhai::Value value;
    };

    // Cached forms of one list and the script array holding them.
    template <typename Record>
    struct List {
        std::vector<Form<Record>> forms;
        rhai::Value array;
        std::vector<Form<Record>> spare;  // storage for rebuilding `forms`
        bool ascending = true;            // entity ids rise along `forms`
    };

private:
    void refresh_all(const simulation::World& world, const content::Registry& registry);
    void apply_changes(const simulation::World& world, const content::Registry& registry);

    bool all_ = true;
    simulation::ContextChanges changes_;
    std::uint64_t examined_ = 0;
    const simulation::World* world_ = nullptr;
    const content::Registry* registry_ = nullptr;
    List<simulation::Enemy> enemies_;
    List<simulation::Projectile> projectiles_;
    List<simulation::Pickup> pickups_;
    rhai::Value player_;
    rhai::Value objectives_;
};

}  // namespace modding
