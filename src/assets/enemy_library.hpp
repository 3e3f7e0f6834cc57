#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/error.hpp"

namespace assets {

inline constexpr std::size_t enemy_record_size = 528;
inline constexpr std::size_t enemy_name_size = 16;
inline constexpr std::size_t enemy_value_count = 26;
inline constexpr std::size_t enemy_gun_tables = 6;
inline constexpr std::size_t enemy_max_guns = 24;
inline constexpr std::size_t enemy_max_path = 30;

// Roles of the values that readers use, by position.
namespace enemy_value {
inline constexpr std::size_t drop = 1;
inline constexpr std::size_t explosion = 2;
inline constexpr std::size_t burst_interval = 3;
inline constexpr std::size_t animation_timer = 6;
inline constexpr std::size_t frames = 7;
inline constexpr std::size_t countdown_base = 8;
inline constexpr std::size_t alternate_frames = 9;
inline constexpr std::size_t animation_mode = 10;
inline constexpr std::size_t boss = 12;
inline constexpr std::size_t hit_points = 13;
inline constexpr std::size_t reward = 14;
inline constexpr std::size_t shot_timer = 15;
inline constexpr std::size_t shots_per_burst = 16;
inline constexpr std::size_t burst_gap = 17;
inline constexpr std::size_t speed = 18;
inline constexpr std::size_t path_points = 19;
inline constexpr std::size_t path_turn = 20;
inline constexpr std::size_t movement = 21;
inline constexpr std::size_t guns = 22;
}  // namespace enemy_value

// Gun tables by role: 0 shot type, 4 x offset, 5 y offset.
namespace enemy_gun {
inline constexpr std::size_t shot_type = 0;
inline constexpr std::size_t x_offset = 4;
inline constexpr std::size_t y_offset = 5;
}  // namespace enemy_gun

// One 528-byte record of an enemy library.
struct LegacyEnemy {
    std::string name;  // catalog file name of the first picture
    std::array<std::int32_t, enemy_value_count> values{};
    std::array<std::array<std::int16_t, enemy_max_guns>, enemy_gun_tables> guns{};
    std::array<std::int16_t, enemy_max_path> path_x{};
    std::array<std::int16_t, enemy_max_path> path_y{};

    // Every record of a library, in file order; an empty file gives none.
    static std::vector<LegacyEnemy> library(std::span<const std::uint8_t> bytes);
    // One record of exactly enemy_record_size bytes.
    static LegacyEnemy record(std::span<const std::uint8_t> bytes);

    friend bool operator==(const LegacyEnemy&, const LegacyEnemy&) = default;
};

}  // namespace assets
