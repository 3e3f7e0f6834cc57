#pragma once

#include <cstdint>

namespace content {
struct ItemDef;
struct Registry;
}  // namespace content

namespace persistence {

// The item that carries the game's shop object number `number`: the first in
// id order among the items the game's own content supplies, else the first
// in id order of the rest, so a mod's item never takes a number over from the
// game. Null when none carries it. Compared in 64 bits: -1 is no object.
const content::ItemDef* item_with_legacy_number(const content::Registry& registry, std::int64_t number);

}  // namespace persistence
