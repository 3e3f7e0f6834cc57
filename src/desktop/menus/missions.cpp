#include <set>

#include "desktop/menus/menus.hpp"

namespace desktop {

// Campaign missions first, in campaign order, each once; then the missions
// no campaign lists, by id.
std::vector<content::ContentId> Host::missions() const {
    const content::Registry& registry = active_mods.registry;
    std::vector<content::ContentId> list;
    std::set<content::ContentId> seen;
    for (const auto& [id, campaign] : registry.campaigns) {
        for (const content::ContentId& mission : campaign.missions) {
            if (seen.insert(mission).second) list.push_back(mission);
        }
    }
    for (const auto& [id, mission] : registry.missions) {
        if (seen.insert(id).second) list.push_back(id);
    }
    return list;
}

}  // namespace desktop
