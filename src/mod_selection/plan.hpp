#pragma once

#include <string>
#include <vector>

namespace modding {
struct Discovery;
}

// What enabling or disabling one mod means for the list of enabled mods,
// worked out from a scan of the mods directory alone.
namespace mod_selection {

// No dependency path may hold more mods than this.
inline constexpr std::size_t max_dependency_chain = 256;

// The enabled list with `target` enabled: the target appended when absent,
// every missing dependency (recursively) appended after it, the whole list
// then put in load order and checked as a selection. Refusals name what to
// install or what stands in the way; the first is thrown.
std::vector<std::string> plan_enable(const modding::Discovery& discovery, const std::vector<std::string>& enabled,
                                     const std::string& target);

// The consequences of disabling one mod; both lists keep the order of the
// enabled list and together hold each of its entries once.
struct DisablePlan {
    std::vector<std::string> remaining;
    // The target, the mods depending on it, and the dependencies of these
    // that no remaining mod needs.
    std::vector<std::string> removed;

    friend bool operator==(const DisablePlan&, const DisablePlan&) = default;
};

DisablePlan plan_disable(const modding::Discovery& discovery, const std::vector<std::string>& enabled,
                         const std::string& target);

}  // namespace mod_selection
