#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "content/art.hpp"
#include "content/content_id.hpp"

namespace content {

// Something a pilot can own or collect: a shop purchase or a salvage pickup.
struct ItemDef {
    ContentId id;
    std::string name;
    std::string description;
    std::uint32_t price = 0;
    std::uint32_t max_count = 1;
    // Units that one purchase adds; the divisor of the resale price.
    std::uint32_t initial_count = 1;
    std::optional<ContentId> weapon;
    std::int32_t shield = 0;
    // Credits the item is worth when collected in flight.
    std::uint32_t credits = 0;
    bool consumable = false;
    bool special = false;
    std::optional<Art> art;
    std::optional<std::string> script;
    // The game's object number.
    std::optional<std::uint32_t> legacy;

    // Credits that one unit sells for.
    std::uint32_t resale_price() const;

    // The free-form value of every field; the record read from a JSON
    // object or from the array of its values.
    core::json::Value serialize() const;
    static ItemDef deserialize(core::json::Reader& reader);

    friend bool operator==(const ItemDef&, const ItemDef&) = default;
};

}  // namespace content
