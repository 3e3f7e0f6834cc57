/*
 * Works out how the enabled mod list changes when one mod is enabled or disabled, from the
 * installed manifests of a discovery scan alone. Enabling walks dependencies depth first with
 * EnablePlanner, which appends each missing one and refuses missing, incompatible, cyclic or too
 * deep chains, then passes the grown list to modding::order. Disabling grows the removed set by
 * dependents until it stops changing, drops dependencies no kept mod still reaches, and splits the
 * enabled list keeping its order.
 */
#include "mod_selection/plan.hpp"

#include <algorithm>
#include <set>

#include "core/error.hpp"
#include "core/semver.hpp"
#include "modding/discovery.hpp"
#include "modding/load_order.hpp"

namespace mod_selection {

namespace {

using Installed = std::map<std::string, modding::InstalledMod>;

// Null when the id is not installed: a refusal when enabling, a skipped entry when disabling.
const modding::Manifest* manifest_of(const Installed& installed, const std::string& id) {
    const auto found = installed.find(id);
    return found == installed.end() ? nullptr : &found->second.manifest;
}

bool contains(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Grows the enabled list by every dependency it lacks. A path holds at most
// `max_dependency_chain` mods, which also bounds the recursion.
class EnablePlanner {
public:
    EnablePlanner(const Installed& installed, std::vector<std::string> list)
        : installed_(installed), list_(std::move(list)) {}

    // visited_ holds finished ids, so a shared dependency is checked once. visiting_ is the
    // current path, and its size is tested before the insert so no path exceeds
    // max_dependency_chain. A failed insert means the id is already on that path, which is a
    // cycle.
    void visit(const std::string& id) {
        if (visited_.contains(id)) return;
        if (visiting_.size() >= max_dependency_chain) {
            throw core::Error::format("dependency chain exceeds {} packages at {}", max_dependency_chain, id);
        }
        if (!visiting_.insert(id).second) throw core::Error::format("cyclic mod dependency at {}", id);
        const modding::Manifest* manifest = manifest_of(installed_, id);
        if (manifest == nullptr) throw core::Error::format("mod {} is not installed; install it, then rescan Mods", id);
        if (manifest->api_version != modding::api_version) {
            throw core::Error::format("{}: requires API {}, game provides {}", id, manifest->api_version,
                                      modding::api_version);
        }
        for (const auto& [dependency, requirement] : manifest->dependencies) {
            check(id, dependency, requirement);
            // Appended before recursing, so a dependency lands after the mod needing it; one
            // already listed is not added twice.
            if (!contains(list_, dependency)) list_.push_back(dependency);
            visit(dependency);
        }
        visiting_.erase(id);
        visited_.insert(id);
    }

    std::vector<std::string>& list() { return list_; }

private:
    void check(const std::string& id, const std::string& dependency, const std::string& requirement) const {
        const modding::Manifest* manifest = manifest_of(installed_, dependency);
        if (manifest == nullptr) {
            throw core::Error::format("{} requires {} {}; install it, then rescan Mods", id, dependency, requirement);
        }
        const core::semver::Version version = core::with_context(
            [&] { return fmt::format("{}: invalid installed version", dependency); },
            [&] { return core::semver::parse_version(manifest->version); });
        if (!core::semver::parse_requirement(requirement).matches(version)) {
            throw core::Error::format("{} requires {} {}, installed {}", id, dependency, requirement,
                                      manifest->version);
        }
    }

    const Installed& installed_;
    std::vector<std::string> list_;
    std::set<std::string> visiting_;
    std::set<std::string> visited_;
};

// Every id reached by following manifest dependencies from `ids`; an id that
// is not installed ends the walk along its path.
std::set<std::string> dependencies(const Installed& installed, const std::set<std::string>& ids) {
    // Start ids count as reached only if a dependency leads to them; the insert test pushes each
    // id once, so cycles end.
    std::vector<std::string> stack(ids.begin(), ids.end());
    std::set<std::string> reached;
    while (!stack.empty()) {
        const std::string id = std::move(stack.back());
        stack.pop_back();
        const modding::Manifest* manifest = manifest_of(installed, id);
        if (manifest == nullptr) continue;
        for (const auto& [dependency, requirement] : manifest->dependencies) {
            if (reached.insert(dependency).second) stack.push_back(dependency);
        }
    }
    return reached;
}

}  // namespace

std::vector<std::string> plan_enable(const modding::Discovery& discovery, const std::vector<std::string>& enabled,
                                     const std::string& target) {
    std::vector<std::string> list = enabled;
    if (!contains(list, target)) list.push_back(target);
    EnablePlanner planner(discovery.installed, std::move(list));
    // Only ids present before planning are visited here; appended ones are visited by recursion.
    // The id is copied because push_back inside visit can reallocate the list.
    const std::size_t listed = planner.list().size();
    for (std::size_t i = 0; i < listed; ++i) {
        const std::string id = planner.list()[i];  // the list grows while visiting
        planner.visit(id);
    }
    return modding::order(discovery, planner.list());
}

DisablePlan plan_disable(const modding::Discovery& discovery, const std::vector<std::string>& enabled,
                         const std::string& target) {
    const Installed& installed = discovery.installed;
    std::set<std::string> removed;
    // With the target not enabled, removed stays empty and the plan keeps the whole list.
    if (contains(enabled, target)) removed.insert(target);

    // Dependents, until a whole pass adds none.
    for (bool grew = true; grew;) {
        grew = false;
        // Repeated passes catch dependents in any list order. With enabled [C, B, A], C needing B
        // and B needing A, disabling A removes B in pass one and C in pass two, and pass three
        // adds nothing.
        for (const std::string& id : enabled) {
            const modding::Manifest* manifest = manifest_of(installed, id);
            if (manifest == nullptr || removed.contains(id)) continue;
            const bool needs_removed = std::any_of(manifest->dependencies.begin(), manifest->dependencies.end(),
                                                   [&](const auto& entry) { return removed.contains(entry.first); });
            if (needs_removed) grew = removed.insert(id).second || grew;
        }
    }

    // Dependencies no kept mod needs go too; the kept set is fixed first.
    const std::set<std::string> target_dependencies = dependencies(installed, removed);
    // kept leaves out every dependency of a removed mod, so such a dependency stays only if a kept
    // mod reaches it. If A is removed and needs X, a kept Y that also needs X keeps X; without Y,
    // X goes.
    std::set<std::string> kept;
    for (const std::string& id : enabled) {
        if (!removed.contains(id) && !target_dependencies.contains(id)) kept.insert(id);
    }
    const std::set<std::string> kept_dependencies = dependencies(installed, kept);
    for (const std::string& id : target_dependencies) {
        if (contains(enabled, id) && !kept_dependencies.contains(id)) removed.insert(id);
    }

    DisablePlan plan;
    for (const std::string& id : enabled) (removed.contains(id) ? plan.removed : plan.remaining).push_back(id);
    return plan;
}

}  // namespace mod_selection
