#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "content/registry.hpp"
#include "core/json_value.hpp"
#include "core/json_writer.hpp"
#include "fixture.hpp"
#include "legacy_tables/legacy_tables.hpp"
#include "persistence/pilot.hpp"
#include "simulation/world.hpp"

// A registry with the game's fifteen weapons and their items, a few content
// weapons, items and enemies, one content mission and one game level; and a
// flight over it that steps the tick's rules directly.
namespace tick_test {

inline content::ContentId id(const std::string& text) { return content::ContentId(text); }

inline const content::ContentId content_mission = id("test:mission_1");
inline const content::ContentId game_level = id("test:level_1");

inline content::Art art(std::uint32_t width, std::uint32_t height) {
    return simulation_test::catalog_art(500, width, height);
}

// Adds a content enemy: health 10, speed 1, then whatever `adjust` sets.
inline void add_enemy(content::Registry& registry, const char* name,
                      const std::function<void(content::EnemyDef&)>& adjust) {
    content::EnemyDef def;
    def.id = id(name);
    def.name = name;
    def.health = 10;
    def.speed = 1;
    adjust(def);
    registry.owners.insert_or_assign(def.id, "test");
    registry.enemies.insert_or_assign(def.id, std::move(def));
}

inline content::Registry registry() {
    content::Registry registry;

    content::MissionDef mission;
    mission.id = content_mission;
    mission.name = "Mission";
    mission.duration = 10000;
    registry.missions.emplace(mission.id, mission);
    mission.id = game_level;
    mission.legacy_map = 4000;
    registry.missions.emplace(mission.id, mission);

    // The game's weapons and their shop items; cooldown 0 fires every call.
    for (const legacy_tables::LegacyWeapon& row : legacy_tables::weapon_rows) {
        content::WeaponDef weapon;
        weapon.id = id(std::string(row.id));
        weapon.name = std::string(row.name);
        weapon.damage = static_cast<std::int32_t>(row.damage);
        weapon.legacy = row.index;
        registry.weapons.emplace(weapon.id, weapon);

        content::ItemDef item;
        item.id = weapon.id;
        item.name = weapon.name;
        item.weapon = weapon.id;
        item.legacy = row.index;
        item.special = legacy_tables::object_rows[row.index].special;
        registry.items.emplace(item.id, item);
    }

    const auto weapon = [&registry](const char* text, auto&& adjust) {
        content::WeaponDef def;
        def.id = id(text);
        def.name = text;
        def.damage = 7;
        def.speed = 4;
        adjust(def);
        registry.weapons.emplace(def.id, def);
    };
    weapon("test:blaster", [](content::WeaponDef& def) { def.offsets = {{-4, 2}, {4, 2}}; });
    weapon("test:script_gun", [](content::WeaponDef& def) { def.behavior = content::WeaponBehavior::Scripted; });
    weapon("test:enemy_gun", [](content::WeaponDef&) {});

    const auto item = [&registry](const char* text, auto&& adjust) {
        content::ItemDef def;
        def.id = id(text);
        def.name = text;
        adjust(def);
        registry.items.emplace(def.id, def);
    };
    item("base:energy", [](content::ItemDef& def) { def.legacy = 16; });
    item("base:super_shield", [](content::ItemDef& def) { def.legacy = 15; });
    item("base:itembuy6", [](content::ItemDef& def) { def.legacy = 23; });
    item("test:blaster", [](content::ItemDef& def) { def.weapon = id("test:blaster"); });
    item("test:medkit", [](content::ItemDef& def) {
        def.special = true;
        def.consumable = true;
        def.shield = 10;
        def.credits = 5;
    });
    item("test:charm", [](content::ItemDef& def) { def.special = true; });

    add_enemy(registry, "test:drone", [](content::EnemyDef& def) { def.art = art(16, 16); });
    add_enemy(registry, "test:tank", [](content::EnemyDef& def) {
        def.ground = true;
        def.art = art(32, 32);
    });

    for (const auto& [key, _] : registry.missions) registry.owners.emplace(key, "test");
    for (const auto& [key, _] : registry.weapons) registry.owners.emplace(key, "base");
    for (const auto& [key, _] : registry.items) registry.owners.emplace(key, "base");
    return registry;
}

// A pilot holding energy and nothing else, at difficulty 1.
inline persistence::Pilot pilot() {
    persistence::Pilot pilot;
    pilot.difficulty = 1;
    pilot.inventory.emplace(id("base:energy"), 100);
    return pilot;
}

// One mission world and the registry it flies with. The set-up's own hook
// event is dropped so tests see only what their ticks queue.
struct Flight {
    content::Registry registry = tick_test::registry();
    simulation::World world;

    explicit Flight(const content::ContentId& mission = content_mission, persistence::Pilot flyer = pilot()) {
        world = simulation::World::create(mission, flyer, registry);
        world.hook_events.clear();
    }
    // A flight over a registry the test adjusted first.
    Flight(content::Registry adjusted, const content::ContentId& mission, persistence::Pilot flyer = pilot())
        : registry(std::move(adjusted)) {
        world = simulation::World::create(mission, flyer, registry);
        world.hook_events.clear();
    }

    void tick(const simulation::Input& input = {}) { world.advance(input, registry); }
};

// A flight over the fixture registry with one more content enemy.
inline Flight with_enemy(const char* name, const std::function<void(content::EnemyDef&)>& adjust,
                         const content::ContentId& mission = content_mission) {
    content::Registry adjusted = registry();
    add_enemy(adjusted, name, adjust);
    return Flight(std::move(adjusted), mission);
}

// Puts an enemy on the field standing on its segment's point, ready to fire.
inline simulation::Enemy& place(simulation::World& world, const char* definition, std::int32_t x, std::int32_t y,
                                std::int32_t health = 10) {
    simulation::Enemy enemy;
    enemy.entity = world.next_entity++;
    enemy.definition = id(definition);
    enemy.x = x;
    enemy.y = y;
    enemy.health = health;
    enemy.shoot_on = true;
    enemy.movement = simulation::LineMove::between(x, y, x, y);
    world.enemies.push_back(enemy);
    return world.enemies.back();
}

// How many draws lead from one generator seed to another.
inline std::uint32_t draws_between(std::int32_t seed_before, std::int32_t seed_after) {
    simulation::LegacyRng rng{seed_before};
    for (std::uint32_t n = 0; n < 1000; ++n) {
        if (rng.seed == seed_after) return n;
        rng.next();
    }
    return 9999;
}

inline core::json::Value object(core::json::Object entries) { return core::json::Value(std::move(entries)); }

// The hook names of the queued events, in queue order.
inline std::vector<simulation::Hook> hooks(const simulation::World& world) {
    std::vector<simulation::Hook> names;
    for (const auto& event : world.hook_events) names.push_back(event.hook);
    return names;
}

}  // namespace tick_test

namespace simulation {

// A failed comparison prints a payload as its JSON text.
inline void PrintTo(const Payload& payload, std::ostream* out) {
    std::string text;
    core::json::Writer(text).value(payload.to_json());
    *out << text;
}

}  // namespace simulation
