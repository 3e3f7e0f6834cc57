#pragma once

#include <string_view>
#include <vector>

#include "content/campaign.hpp"
#include "content/content_id.hpp"
#include "content/enemy.hpp"
#include "content/item.hpp"
#include "content/mission.hpp"
#include "content/sound.hpp"
#include "content/weapon.hpp"

namespace content {

// One batch of content that the registry takes all or nothing. Lists keep
// the order of the file.
struct ContentPack {
    std::vector<MusicDef> music;
    std::vector<SoundDef> sounds;
    std::vector<WeaponDef> weapons;
    std::vector<ItemDef> items;
    std::vector<EnemyDef> enemies;
    std::vector<MissionDef> missions;
    std::vector<CampaignDef> campaigns;
    // Existing ids this pack replaces; order and repeats mean nothing.
    std::vector<ContentId> overrides;

    // Reads a whole content file: one JSON value and only whitespace after
    // it. Errors end in " at line {} column {}".
    static ContentPack from_json(std::string_view text);
    static ContentPack deserialize(core::json::Reader& reader);

    friend bool operator==(const ContentPack&, const ContentPack&) = default;
};

}  // namespace content
