#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/json_value.hpp"

namespace content {

// A definition's artwork: a catalog picture (`asset`) or a package PNG strip
// (`png`), optionally an HD strip, and the logical size of one frame. The
// reader accepts any combination; validation decides which are sound.
struct Art {
    std::optional<std::uint32_t> asset;
    std::optional<std::string> png;
    std::optional<std::string> hd_png;
    std::uint32_t logical_width = 0;
    std::uint32_t logical_height = 0;
    std::uint32_t frames = 1;
    bool nearest = false;

    // Appends the compact JSON text: every member in declaration order, absent
    // values as null, no whitespace. Cache keys compare and hash these bytes.
    void serialize(std::string& out) const;
    std::string to_json() const;

    friend bool operator==(const Art&, const Art&) = default;
};

// Which enemies a weapon's shots strike.
enum class Target : std::uint8_t { Air, Ground, All };

// How a weapon's shot flies. Scripted weapons release no engine shot.
enum class WeaponBehavior : std::uint8_t { Straight, Homing, Beam, Spread, Bomb, EnergyGrab, Scripted };

// A pixel offset or waypoint, written as the JSON pair [x, y].
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

// The JSON strings of the enumerations, in declaration order.
inline constexpr std::array<std::string_view, 3> target_names{"air", "ground", "all"};
inline constexpr std::array<std::string_view, 7> weapon_behavior_names{
    "straight", "homing", "beam", "spread", "bomb", "energy_grab", "scripted"};

constexpr std::string_view json_name(Target value) { return target_names[static_cast<std::size_t>(value)]; }
constexpr std::string_view json_name(WeaponBehavior value) {
    return weapon_behavior_names[static_cast<std::size_t>(value)];
}

// Variant names, as messages print enumerations.
constexpr std::string_view variant_name(Target value) {
    constexpr std::array<std::string_view, 3> names{"Air", "Ground", "All"};
    return names[static_cast<std::size_t>(value)];
}
constexpr std::string_view variant_name(WeaponBehavior value) {
    constexpr std::array<std::string_view, 7> names{"Straight", "Homing", "Beam",     "Spread",
                                                    "Bomb",     "EnergyGrab", "Scripted"};
    return names[static_cast<std::size_t>(value)];
}

// Artwork placed at a point, as the flight view lists it for its cache key.
struct PlacedArt {
    const Art* art;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Appends [[art,x,y],...] in compact JSON to `out`.
void write_placed_art_list_json(std::string& out, std::span<const PlacedArt> placed);

}  // namespace content

template <>
struct fmt::formatter<content::Target> : fmt::formatter<fmt::string_view> {
    template <typename FormatContext>
    auto format(content::Target value, FormatContext& ctx) const {
        return fmt::formatter<fmt::string_view>::format(content::variant_name(value), ctx);
    }
};

template <>
struct fmt::formatter<content::WeaponBehavior> : fmt::formatter<fmt::string_view> {
    template <typename FormatContext>
    auto format(content::WeaponBehavior value, FormatContext& ctx) const {
        return fmt::formatter<fmt::string_view>::format(content::variant_name(value), ctx);
    }
};
