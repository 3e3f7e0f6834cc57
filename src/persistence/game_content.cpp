/*
 * Links pilots to the game's own content. An item is looked up by its legacy shop number, and an
 * item owned by the base namespace wins over any other. A campaign mission id is built from a
 * sector and a wave, or split back into them, with both numbers range checked.
 */
#include "persistence/game_content.hpp"

#include <variant>

#include <fmt/format.h>

#include "content/registry.hpp"
#include "core/parse_int.hpp"

namespace persistence {

namespace {

constexpr std::string_view game_namespace = "base";
constexpr std::string_view game_mission_prefix = "base:sector_";
constexpr std::string_view game_mission_wave = "_wave_";

// An item with no owner entry counts as not the game's.
bool game_owned(const content::Registry& registry, const content::ContentId& id) {
    const auto owner = registry.owners.find(id);
    return owner != registry.owners.end() && owner->second == game_namespace;
}

std::optional<std::uint32_t> parse_number(std::string_view text) {
    const auto parsed = core::try_parse_int<std::uint32_t>(text);
    if (const auto* number = std::get_if<std::uint32_t>(&parsed)) return *number;
    return std::nullopt;
}

}  // namespace

const content::ItemDef* item_with_legacy_number(const content::Registry& registry, std::int64_t number) {
    const content::ItemDef* other = nullptr;
    for (const auto& [id, item] : registry.items) {
        if (!item.legacy || std::int64_t{*item.legacy} != number) continue;
        // The items are walked in id order: the first game-owned match returns at once, while the
        // first match of any other owner is only kept as a fallback.
        if (game_owned(registry, id)) return &item;
        if (other == nullptr) other = &item;
    }
    return other;
}

content::ContentId game_mission_id(std::uint32_t sector, std::uint32_t wave) {
    return content::ContentId(fmt::format("{}{}{}{}", game_mission_prefix, sector, game_mission_wave, wave));
}

std::optional<GameMission> parse_game_mission_id(std::string_view id) {
    if (!id.starts_with(game_mission_prefix)) return std::nullopt;
    const std::string_view rest = id.substr(game_mission_prefix.size());
    // Splits at the first "_wave_"; the text before it must parse as the sector and the text after
    // it as the wave.
    const auto split = rest.find(game_mission_wave);
    if (split == std::string_view::npos) return std::nullopt;
    const auto sector = parse_number(rest.substr(0, split));
    const auto wave = parse_number(rest.substr(split + game_mission_wave.size()));
    // The ranges are checked here, not by the parser: base:sector_4_wave_1 and
    // base:sector_1_wave_0 both give nullopt.
    if (!sector || !wave || *sector < 1 || *sector > game_sectors || *wave < 1 || *wave > game_waves_per_sector) {
        return std::nullopt;
    }
    return GameMission{*sector, *wave};
}

}  // namespace persistence
