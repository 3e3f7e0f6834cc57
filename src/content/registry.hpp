#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "content/content_pack.hpp"

namespace assets {
class Catalog;
}

namespace content {

// All content in force: every definition by id per kind, the namespace that
// supplied each id, each namespace's file root and the log of overrides.
// A plain value; copying it copies every definition.
struct Registry {
    std::map<ContentId, MusicDef> music;
    std::map<ContentId, SoundDef> sounds;
    std::map<ContentId, WeaponDef> weapons;
    std::map<ContentId, ItemDef> items;
    std::map<ContentId, EnemyDef> enemies;
    std::map<ContentId, MissionDef> missions;
    std::map<ContentId, CampaignDef> campaigns;
    std::map<ContentId, std::string> owners;
    std::map<std::string, std::filesystem::path> roots;
    std::vector<std::string> overrides;

    // Merges a whole pack under `namespace_name`, or nothing: on error the
    // registry is left exactly as it was and the error is thrown unchanged.
    void apply(ContentPack pack, std::string_view namespace_name);

    // The merge proper, in place; leaves partial changes behind on error, so
    // it runs only on a copy that is dropped on error: `apply`'s, or a
    // working registry built whole or not at all (mod activation).
    void apply_inner(ContentPack pack, std::string_view namespace_name);

    // Checks every definition against the content limits and every reference
    // between definitions; throws the first failure.
    void validate() const;

    // The game's own content, namespace "base", built from the game data and
    // validated.
    static Registry base(const assets::Catalog& catalog);

    // The artwork of the definition with this id, or null.
    const Art* art(const ContentId& id) const;

    friend bool operator==(const Registry&, const Registry&) = default;
};

}  // namespace content
