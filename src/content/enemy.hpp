#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/enemy_library.hpp"
#include "content/art.hpp"
#include "content/content_id.hpp"

namespace content {

// One kind of enemy.
struct EnemyDef {
    ContentId id;
    std::string name;
    std::int32_t health = 100;
    std::int32_t speed = 2;
    std::uint32_t reward = 0;
    bool ground = false;
    bool boss = false;
    std::uint32_t cooldown = 10;
    // Waypoints relative to the point where the enemy was created.
    std::vector<Point> path;
    bool repeat = false;
    std::optional<ContentId> weapon;
    std::optional<ContentId> drop;
    std::optional<Art> art;
    std::optional<std::string> script;
    // The game's enemy record the definition was built from; only the base
    // content sets it, and it has no JSON form.
    std::optional<assets::LegacyEnemy> legacy;

    // The free-form value of every field; the record read from a JSON
    // object or from the array of its values.
    core::json::Value serialize() const;
    static EnemyDef deserialize(core::json::Reader& reader);

    friend bool operator==(const EnemyDef&, const EnemyDef&) = default;
};

}  // namespace content
