#pragma once

#include <optional>
#include <string>
#include <vector>

#include "content/art.hpp"
#include "content/content_id.hpp"

namespace content {

// A named list of missions in the order they are flown.
struct CampaignDef {
    ContentId id;
    std::string name;
    std::optional<Art> art;
    std::vector<ContentId> missions;

    friend bool operator==(const CampaignDef&, const CampaignDef&) = default;
};

}  // namespace content
