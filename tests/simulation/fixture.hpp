/*
 * Builds a content registry and a pilot that flight tests can share. Two missions use the same 2 x
 * 2 grid of a soft and a hard tile and differ only in id and in a legacy map number. Enemies go
 * through one helper that names them after their id, gives them health 10 and then applies a
 * per-enemy adjustment; the game enemies add a library record on top. Weapons cover catalog art,
 * PNG art and no art, and at the end every mission, enemy and weapon id gets the owner "test".
 */
#pragma once

#include <cstdint>
#include <string>

#include "assets/enemy_library.hpp"
#include "content/registry.hpp"
#include "persistence/pilot.hpp"

// A small registry and pilot for the flight tests: one content mission with a
// 2 x 2 terrain grid, a few enemies and weapons of each artwork kind.
namespace simulation_test {

inline content::ContentId id(const char* text) { return content::ContentId(text); }

// Art naming a catalog asset number with its logical width and height; png_art below names a file
// path instead.
inline content::Art catalog_art(std::uint32_t asset, std::uint32_t width, std::uint32_t height) {
    content::Art art;
    art.asset = asset;
    art.logical_width = width;
    art.logical_height = height;
    return art;
}

inline content::Art png_art(std::uint32_t width, std::uint32_t height) {
    content::Art art;
    art.png = "art/strip.png";
    art.logical_width = width;
    art.logical_height = height;
    return art;
}

inline content::Registry registry() {
    content::Registry registry;

    content::MissionDef mission;
    mission.id = id("test:mission_3");
    mission.name = "Test";
    mission.duration = 100;
    content::TileDef soft;
    soft.health = 5;
    content::TileDef hard;
    hard.health = 9;
    // Four layout entries over 2 columns make a 2 x 2 grid of indices into these two tiles.
    mission.tiles = {soft, hard};
    mission.columns = 2;
    mission.layout = {0, 1, 1, 0};
    registry.missions.emplace(mission.id, mission);

    // Copied once the first mission is complete, so the game level shares its tiles, layout and
    // duration; only the id and legacy_map differ.
    content::MissionDef game_level = mission;
    game_level.id = id("test:level");
    game_level.legacy_map = 4242;
    registry.missions.emplace(game_level.id, game_level);

    const auto enemy = [&](const char* text, auto&& adjust) {
        content::EnemyDef def;
        def.id = id(text);
        def.name = text;
        def.health = 10;
        // adjust runs after the defaults, so it can override the health or name.
        adjust(def);
        registry.enemies.emplace(def.id, def);
    };
    enemy("test:drone", [](content::EnemyDef&) {});
    enemy("test:boss", [](content::EnemyDef& def) {
        def.boss = true;
        def.health = 101;
    });
    enemy("test:painted", [](content::EnemyDef& def) {
        def.art = catalog_art(321, 40, 24);
        def.path = {{10, 20}, {30, 40}};
    });
    enemy("test:strip", [](content::EnemyDef& def) { def.art = png_art(16, 16); });

    // Game enemies carry their library record.
    namespace value = assets::enemy_value;
    // Every game enemy gets the same record apart from movement, and callers may change values
    // afterwards through def.legacy.
    const auto game = [](content::EnemyDef& def, std::int32_t movement) {
        assets::LegacyEnemy record;
        record.values[value::movement] = movement;
        record.values[value::animation_mode] = 2;
        record.values[value::alternate_frames] = 3;
        record.values[value::frames] = 5;
        record.values[value::animation_timer] = 7;
        record.values[value::countdown_base] = 50;
        record.values[value::shots_per_burst] = 10;
        record.values[value::shot_timer] = 3;
        record.values[value::hit_points] = 100;
        def.legacy = record;
    };
    enemy("test:game_left", [&](content::EnemyDef& def) {
        game(def, 4);
        def.art = catalog_art(500, 40, 24);
        def.path = {{5, 10}};
    });
    enemy("test:game_right", [&](content::EnemyDef& def) {
        game(def, 5);
        def.ground = true;
        // game() must run first because it sets def.legacy, which these lines then change through
        // ->.
        def.legacy->values[value::animation_mode] = 1;
        def.legacy->values[value::frames] = 0;
    });
    enemy("test:game_still", [&](content::EnemyDef& def) {
        game(def, 0);
        def.art = catalog_art(500, 40, 24);
        def.path = {{0, -58}};  // from the path origin (x, 88) back to the spawn point
    });
    enemy("test:game_boss", [&](content::EnemyDef& def) {
        game(def, 2);
        def.boss = true;
    });

    const auto weapon = [&](const char* text, std::optional<content::Art> art) {
        content::WeaponDef def;
        def.id = id(text);
        def.name = text;
        def.art = std::move(art);
        registry.weapons.emplace(def.id, def);
    };
    weapon("test:gun", catalog_art(77, 8, 8));
    weapon("test:strip_gun", png_art(8, 8));
    // test:bare_gun has no art at all, covering a weapon without artwork.
    weapon("test:bare_gun", std::nullopt);

    // Runs after every mission, enemy and weapon is added, so each id in the registry has an
    // owner.
    for (const auto& [key, _] : registry.missions) registry.owners.emplace(key, "test");
    for (const auto& [key, _] : registry.enemies) registry.owners.emplace(key, "test");
    for (const auto& [key, _] : registry.weapons) registry.owners.emplace(key, "test");
    return registry;
}

inline persistence::Pilot pilot() {
    persistence::Pilot pilot = persistence::Pilot::make_default();
    pilot.credits = 5;
    pilot.difficulty = 1;
    pilot.super_shield_reserves = {20, 30};
    pilot.shield_recharge_ticks = 7;
    return pilot;
}

}  // namespace simulation_test
