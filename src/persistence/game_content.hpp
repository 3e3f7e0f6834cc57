#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "content/content_id.hpp"

namespace content {
struct ItemDef;
struct Registry;
}  // namespace content

// How pilots find the game's own content: items by the game's shop object
// number, campaign missions by sector and wave.
namespace persistence {

// The item that carries the game's shop object number `number`: the first in
// id order among the items the game's own content supplies, else the first
// in id order of the rest, so a mod's item never takes a number over from the
// game. Null when none carries it. Compared in 64 bits: -1 is no object.
const content::ItemDef* item_with_legacy_number(const content::Registry& registry, std::int64_t number);

inline constexpr std::uint32_t game_sectors = 3;
inline constexpr std::uint32_t game_waves_per_sector = 9;

struct GameMission {
    std::uint32_t sector = 0;  // 1..3
    std::uint32_t wave = 0;    // 1..9
};

// "base:sector_{sector}_wave_{wave}".
content::ContentId game_mission_id(std::uint32_t sector, std::uint32_t wave);

// The sector and wave of an id of that form whose numbers are plain
// unsigned decimals (a leading "+" allowed) within 1..3 and 1..9.
std::optional<GameMission> parse_game_mission_id(std::string_view id);

}  // namespace persistence
