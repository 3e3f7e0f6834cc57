#pragma once

#include <string>
#include <utility>

#include "content/registry.hpp"

// What the menu walks add by hand to the base content of the synthetic data:
// two shop items priced for a pilot's 10000 starting credits, a short
// package mission without enemies, and a short first base mission with its
// enemies taken out.
namespace walk_content {

inline const content::ContentId cheap_item("walk:cheap");  // 3000 credits
inline const content::ContentId dear_item("walk:dear");    // 20000 credits
inline const content::ContentId drill_mission("walk:drill");
inline const content::ContentId first_base_mission("base:sector_1_wave_1");
inline constexpr std::uint64_t short_mission_ticks = 40;

inline content::ItemDef shop_item(const content::ContentId& id, std::string name, std::uint32_t price) {
    content::ItemDef item;
    item.id = id;
    item.name = std::move(name);
    item.description = "Made for the walk.";
    item.price = price;
    item.max_count = 5;
    item.initial_count = 1;
    return item;
}

inline void add(content::Registry& registry) {
    registry.items.emplace(cheap_item, shop_item(cheap_item, "Walk Cheap", 3000));
    registry.items.emplace(dear_item, shop_item(dear_item, "Walk Dear", 20000));
    content::MissionDef drill;
    drill.id = drill_mission;
    drill.name = "Drill";
    drill.duration = short_mission_ticks;
    registry.missions.emplace(drill_mission, std::move(drill));
    for (const content::ContentId& id : {cheap_item, dear_item, drill_mission}) registry.owners[id] = "walk";

    content::MissionDef& first = registry.missions.at(first_base_mission);
    first.duration = short_mission_ticks;
    first.spawns.clear();
}

}  // namespace walk_content
