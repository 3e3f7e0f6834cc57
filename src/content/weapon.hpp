#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/art.hpp"
#include "content/content_id.hpp"

namespace content {

// A weapon together with the shot it releases.
struct WeaponDef {
    ContentId id;
    std::string name;
    std::int32_t damage = 0;
    std::int32_t speed = 0;
    std::uint32_t cooldown = 0;
    WeaponBehavior behavior = WeaponBehavior::Straight;
    Target target = Target::Air;
    std::optional<Art> art;
    std::vector<Point> offsets;
    std::optional<std::string> script;
    // The game's weapon number.
    std::optional<std::uint32_t> legacy;

    // The free-form value of every field; the record read from a JSON
    // object or from the array of its values.
    core::json::Value serialize() const;
    static WeaponDef deserialize(core::json::Reader& reader);

    friend bool operator==(const WeaponDef&, const WeaponDef&) = default;
};

}  // namespace content
