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

    // The free-form value of every field; the record read from a JSON
    // object or from the array of its values.
    core::json::Value serialize() const;
    static CampaignDef deserialize(core::json::Reader& reader);

    friend bool operator==(const CampaignDef&, const CampaignDef&) = default;
};

}  // namespace content
