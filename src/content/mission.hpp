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

template <>
struct core::json::Record<content::SpawnDef> {
    using R = content::SpawnDef;
    static constexpr std::string_view name = "SpawnDef";
    static constexpr auto fields = std::tuple{
        required("tick", &R::tick),
        required("enemy", &R::enemy),
        required("x", &R::x),
        required("y", &R::y),
        defaulted("difficulty", &R::difficulty),
    };
};

template <>
struct core::json::Record<content::TileDef> {
    using R = content::TileDef;
    static constexpr std::string_view name = "TileDef";
    static constexpr auto fields = std::tuple{
        required("art", &R::art),
        defaulted("health", &R::health),
        defaulted("reward", &R::reward),
        defaulted("destroyed", &R::destroyed),
    };
};

template <>
struct core::json::Record<content::MissionDef> {
    using R = content::MissionDef;
    static constexpr std::string_view name = "MissionDef";
    static constexpr auto fields = std::tuple{
        required("id", &R::id),
        required("name", &R::name),
        defaulted("art", &R::art),
        required("duration", &R::duration),
        defaulted("auto_complete", &R::auto_complete),
        defaulted("spawns", &R::spawns),
        defaulted("tiles", &R::tiles),
        defaulted("columns", &R::columns),
        defaulted("layout", &R::layout),
        defaulted("next", &R::next),
        defaulted("music", &R::music),
        defaulted("music_track", &R::music_track),
        defaulted("script", &R::script),
        defaulted("legacy_map", &R::legacy_map),
    };
};
