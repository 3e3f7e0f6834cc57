#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "assets/catalog_names.hpp"
#include "content/registry.hpp"
#include "desktop/host/host.hpp"
#include "menus_fixture.hpp"

// The walk's world: the synthetic desktop data without the landing and
// death movies, and a registry built by hand on top of its base content:
// two shop items priced for the walk, a short package mission and a short
// first base mission with no enemies.
namespace menus_rows_test {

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

struct World {
    test_support::GameData data;
    content::Registry registry;
};

inline const World& world() {
    static const World once = [] {
        test_support::GameDataSet set = desktop_test::Fixture::desktop_set();
        set.missing_movies = {std::string(assets::names::clip_landing), std::string(assets::names::clip_death_falling)};
        test_support::GameData data = set.write();
        content::Registry registry = content::Registry::base(assets::Catalog::open(data.root()));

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
        return World{std::move(data), std::move(registry)};
    }();
    return once;
}

// A host of the walk's world on a temporary profile.
inline desktop::Host host(const menus_test::Profile& profile, bool preview = false) {
    return desktop::Host::create(desktop::StartArguments{assets::Catalog::open(world().data.root()), world().registry,
                                                         profile.paths, profile.mods(), preview});
}

}  // namespace menus_rows_test
