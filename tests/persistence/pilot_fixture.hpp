/*
 * Builds a content::Registry holding the base game's shop items and campaign missions from the
 * legacy tables, with nothing from real game data. Shop and pilot-file tests use it through
 * game_registry. The helpers record each definition's owner next to it, so the owner and
 * definition maps stay in step. id and pin are shorthands that build content ids and mod pins for
 * test pilots.
 */
#pragma once

#include <string>

#include <fmt/format.h>

#include "content/registry.hpp"
#include "legacy_tables/legacy_tables.hpp"
#include "persistence/pilot.hpp"

// The game's shop items and campaign missions as the base content defines
// them, without game data: what the pilot rules read of a registry.
namespace pilot_test {

inline content::ContentId id(const char* text) { return content::ContentId(text); }

// For example, (1, 1) gives "base:sector_1_wave_1".
inline std::string game_mission(std::size_t sector, std::size_t wave) {
    return fmt::format("base:sector_{}_wave_{}", sector, wave);
}

inline void add_item(content::Registry& registry, content::ItemDef item, const std::string& owner) {
    // The owner is recorded first, while item is still intact and before it is moved into items.
    registry.owners.insert_or_assign(item.id, owner);
    registry.items.insert_or_assign(item.id, std::move(item));
}

inline void add_mission(content::Registry& registry, content::MissionDef mission, const std::string& owner) {
    registry.owners.insert_or_assign(mission.id, owner);
    registry.missions.insert_or_assign(mission.id, std::move(mission));
}

// One item per legacy object row and 27 missions (3 sectors × 9 waves), all owned by "base".
inline content::Registry game_registry() {
    content::Registry registry;
    for (const legacy_tables::LegacyObject& row : legacy_tables::object_rows) {
        content::ItemDef item;
        item.id = content::ContentId(std::string(row.id));
        item.name = std::string(row.name);
        item.price = row.price;
        item.max_count = row.max_count;
        // The per-purchase amount becomes initial_count, which the shop uses as its purchase step.
        item.initial_count = row.per_purchase;
        item.special = row.special;
        item.legacy = row.index;
        add_item(registry, std::move(item), "base");
    }
    for (std::size_t sector = 1; sector <= 3; ++sector) {
        for (std::size_t wave = 1; wave <= 9; ++wave) {
            content::MissionDef mission;
            mission.id = content::ContentId(game_mission(sector, wave));
            // Consecutive numbers from 0x40; for example sector 2, wave 3 gives 0x40 + 9 + 2 =
            // 0x4B.
            mission.legacy_map = static_cast<std::uint32_t>(0x40 + 9 * (sector - 1) + wave - 1);
            add_mission(registry, std::move(mission), "base");
        }
    }
    return registry;
}

// The default hash is 64 'a' characters.
inline modding::ModPin pin(std::string id, std::string version = "1.0.0", std::string hash = std::string(64, 'a')) {
    return modding::ModPin{std::move(id), std::move(version), std::move(hash)};
}

}  // namespace pilot_test
