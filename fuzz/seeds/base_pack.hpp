#pragma once

#include <string>
#include <vector>

#include "content/record_json.hpp"
#include "content/registry.hpp"
#include "synthetic/game_data_set.hpp"

namespace fuzz_seeds {

// The base content of the synthetic game data, as a pack in compact JSON,
// and as a mod's pack: a few definitions renamed into "mod" that still
// refer to the base, and an override of one of each kind.
inline std::vector<std::string> base_packs() {
    const auto data = synthetic::GameDataSet::complete().write();
    const content::Registry base = content::Registry::base(data.open());
    content::ContentPack all;
    for (const auto& [id, def] : base.weapons) all.weapons.push_back(def);
    for (const auto& [id, def] : base.items) all.items.push_back(def);
    for (const auto& [id, def] : base.enemies) all.enemies.push_back(def);
    for (const auto& [id, def] : base.missions) all.missions.push_back(def);
    for (const auto& [id, def] : base.campaigns) all.campaigns.push_back(def);

    auto renamed = [](auto def) {
        def.id = content::ContentId("mod:" + std::string(def.id.str().substr(def.id.str().find(':') + 1)));
        return def;
    };
    content::ContentPack mod;
    mod.weapons.push_back(renamed(all.weapons.front()));
    mod.items.push_back(renamed(all.items.front()));
    mod.enemies.push_back(renamed(all.enemies.front()));
    mod.missions.push_back(renamed(all.missions.front()));
    mod.campaigns.push_back(renamed(all.campaigns.front()));
    mod.music.push_back({content::ContentId("mod:theme"), "Theme", "theme.mus", true});
    mod.sounds.push_back({content::ContentId("mod:boom"), "Boom", "boom.wav"});

    content::ContentPack overrides;
    overrides.weapons.push_back(all.weapons.back());
    overrides.items.push_back(all.items.back());
    overrides.enemies.push_back(all.enemies.back());
    overrides.missions.push_back(all.missions.back());
    for (const auto* id : {&all.weapons.back().id, &all.items.back().id, &all.enemies.back().id,
                           &all.missions.back().id}) {
        overrides.overrides.push_back(*id);
    }
    return {core::json::to_compact(all), core::json::to_pretty(mod), core::json::to_compact(overrides)};
}

}  // namespace fuzz_seeds
