/*
 * Orders the selected mods by a depth-first walk over manifest dependencies, kept on an explicit
 * stack of Visit frames. place enters one id, then repeatedly works on the top frame. If
 * dependencies remain, it checks the next one and enters it; if none remain, it leaves the frame,
 * which appends the id to the order. visiting_ holds the ids on the current path and visited_
 * those already placed. A dependency reached again is therefore skipped, while one reached while
 * still on the path is a cycle. order calls place for each selected id, then takes the result
 * once.
 */
#include "modding/load_order.hpp"

#include <set>
#include <string_view>

#include "core/error.hpp"
#include "core/semver.hpp"
#include "modding/discovery.hpp"

namespace modding {

namespace {

using IdSet = std::set<std::string_view>;

// One mod whose visit has begun: its dependencies are placed one by one.
// Kept on an explicit stack, so a long chain of dependencies needs no deep
// recursion.
struct Visit {
    std::string_view id;
    const Manifest* manifest;
    // Iterates the manifest's dependency map, so dependencies are entered in the map's key order.
    std::map<std::string, std::string>::const_iterator next;
};

class LoadOrder {
public:
    LoadOrder(const Discovery& discovery, const std::vector<std::string>& selected)
        : installed_(discovery.installed), selected_(selected.begin(), selected.end()) {
        // The set collapses repeats, so for ["a","b","a"] its size of 2 differs from the list's 3
        // and the order is refused.
        if (selected_.size() != selected.size()) throw core::Error("duplicate mod in load order");
    }

    void place(std::string_view id) {
        enter(id);
        while (!path_.empty()) {
            Visit& visit = path_.back();
            if (visit.next == visit.manifest->dependencies.end()) {
                leave(visit);
                continue;
            }
            // The iterator is advanced through `visit` before enter. enter may push onto path_ and
            // reallocate it, which leaves `visit` dangling.
            const auto& [dependency, requirement] = *visit.next++;
            check_dependency(visit.id, dependency, requirement);
            enter(dependency);
        }
    }

    std::vector<std::string> take() { return std::move(order_); }

private:
    void enter(std::string_view id) {
        // An id placed earlier returns at once. check_dependency has still been applied to the
        // edge that reached it.
        if (visited_.contains(id)) return;
        if (!visiting_.insert(id).second) throw core::Error::format("cyclic mod dependency at {}", id);
        const auto found = installed_.find(std::string(id));
        if (found == installed_.end()) throw core::Error::format("mod {} is not installed", id);
        const Manifest& manifest = found->second.manifest;
        if (manifest.api_version != api_version) {
            throw core::Error::format("{}: requires API {}, game provides {}", id, manifest.api_version, api_version);
        }
        // The id is viewed from the installed map's key, which stays alive for the whole walk
        // because installed_ refers to the discovery.
        path_.push_back({found->first, &manifest, manifest.dependencies.begin()});
    }

    // A dependency must be in the selection, not just installed. Its installed version must
    // satisfy the requirement string parsed as a semantic version requirement.
    void check_dependency(std::string_view id, const std::string& dependency, const std::string& requirement) const {
        if (!selected_.contains(dependency)) throw core::Error::format("{} requires enabled mod {}", id, dependency);
        const auto found = installed_.find(dependency);
        if (found == installed_.end()) throw core::Error::format("missing dependency {}", dependency);
        const std::string& version = found->second.manifest.version;
        if (!core::semver::parse_requirement(requirement).matches(core::semver::parse_version(version))) {
            throw core::Error::format("{} requires {} {}, installed {}", id, dependency, requirement, version);
        }
    }

    // Conflicts are checked against the whole selection when a mod is placed, not only against the
    // mods placed before it.
    void leave(const Visit& visit) {
        for (const std::string& conflict : visit.manifest->conflicts) {
            if (selected_.contains(conflict)) throw core::Error::format("{} conflicts with {}", visit.id, conflict);
        }
        visiting_.erase(visit.id);
        visited_.insert(visit.id);
        order_.emplace_back(visit.id);
        path_.pop_back();
    }

    const std::map<std::string, InstalledMod>& installed_;
    IdSet selected_;
    IdSet visiting_;
    IdSet visited_;
    std::vector<Visit> path_;
    std::vector<std::string> order_;
};

}  // namespace

std::vector<std::string> order(const Discovery& discovery, const std::vector<std::string>& selected) {
    LoadOrder order(discovery, selected);
    // Ids already placed as a dependency of an earlier id are skipped by enter, so each id appears
    // once.
    for (const std::string& id : selected) order.place(id);
    return order.take();
}

}  // namespace modding
