/*
 * Finds the item that carries a game shop object number, scanning the registry's items and
 * preferring one whose owner entry is the game's namespace.
 */
#include "persistence/legacy_items.hpp"

#include "content/registry.hpp"

namespace persistence {

namespace {

constexpr std::string_view game_namespace = "base";

// An id with no entry in the owners map counts as not owned by the game.
bool game_owned(const content::Registry& registry, const content::ContentId& id) {
    const auto owner = registry.owners.find(id);
    return owner != registry.owners.end() && owner->second == game_namespace;
}

}  // namespace

const content::ItemDef* item_with_legacy_number(const content::Registry& registry, std::int64_t number) {
    const content::ItemDef* other = nullptr;
    for (const auto& [id, item] : registry.items) {
        if (!item.legacy || std::int64_t{*item.legacy} != number) continue;
        // A game-owned match returns at once; otherwise only the first other match is remembered,
        // so later ones never replace it.
        if (game_owned(registry, id)) return &item;
        if (other == nullptr) other = &item;
    }
    return other;
}

}  // namespace persistence
