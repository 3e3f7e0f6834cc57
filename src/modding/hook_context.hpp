#pragma once

#include <map>
#include <string>
#include <vector>

#include "rhai/value.hpp"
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
// The owner says when the world may have changed since the last `build`:
// `invalidate` after commands were applied (the next `build` compares every
// record with its cached copy and rewrites the forms of those that differ),
// `reset` at the start of a tick and after a rollback (every form is
// rewritten, the registry's part included). Between those calls `build`
// reuses the lists as they are.
class HookContext {
public:
    void invalidate() { stale_ = true; }
    void reset() { stale_ = all_ = true; }

    rhai::Value build(const simulation::World& world, const content::Registry& registry,
                      const simulation::HookEvent& event);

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
    };

private:
    void refresh(const simulation::World& world, const content::Registry& registry);

    bool stale_ = true;
    bool all_ = true;
    const simulation::World* world_ = nullptr;
    const content::Registry* registry_ = nullptr;
    List<simulation::Enemy> enemies_;
    List<simulation::Projectile> projectiles_;
    List<simulation::Pickup> pickups_;
    simulation::Player player_record_;
    rhai::Value player_;
    std::map<std::string, std::int32_t> objectives_record_;
    rhai::Value objectives_;
};

}  // namespace modding
