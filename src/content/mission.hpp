#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/art.hpp"
#include "content/content_id.hpp"

namespace content {

// One enemy arrival of a mission.
struct SpawnDef {
    std::uint64_t tick = 0;
    ContentId enemy;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t difficulty = 0;

    // The free-form value of every field; the record read from a JSON
    // object or from the array of its values.
    core::json::Value serialize() const;
    static SpawnDef deserialize(core::json::Reader& reader);

    friend bool operator==(const SpawnDef&, const SpawnDef&) = default;
};

// One tile kind of a mission's terrain, a 32 x 32 cell.
struct TileDef {
    Art art;
    std::int32_t health = 0;
    std::uint32_t reward = 0;
    std::optional<Art> destroyed;

    // The free-form value of every field; the record read from a JSON
    // object or from the array of its values.
    core::json::Value serialize() const;
    static TileDef deserialize(core::json::Reader& reader);

    friend bool operator==(const TileDef&, const TileDef&) = default;
};

// One flight from take-off to the end of the wave.
struct MissionDef {
    ContentId id;
    std::string name;
    // The briefing picture.
    std::optional<Art> art;
    // Length in simulation ticks.
    std::uint64_t duration = 0;
    bool auto_complete = true;
    // In non-decreasing tick order.
    std::vector<SpawnDef> spawns;
    std::vector<TileDef> tiles;
    // Cells per row of `layout`.
    std::uint32_t columns = 0;
    // The terrain grid, row-major from the far end; each cell indexes `tiles`.
    std::vector<std::uint64_t> layout;
    std::optional<ContentId> next;
    // Catalog id of a game score.
    std::optional<std::uint32_t> music;
    // A package music definition, played instead.
    std::optional<ContentId> music_track;
    std::optional<std::string> script;
    // Catalog id of the game level file the mission was built from.
    std::optional<std::uint32_t> legacy_map;

    // The free-form value of every field; the record read from a JSON
    // object or from the array of its values.
    core::json::Value serialize() const;
    static MissionDef deserialize(core::json::Reader& reader);

    friend bool operator==(const MissionDef&, const MissionDef&) = default;
};

}  // namespace content
