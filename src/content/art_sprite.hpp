#pragma once

#include <cstdint>
#include <string_view>

#include "assets/sprite.hpp"
#include "content/registry.hpp"

namespace assets {
class Catalog;
}

namespace content {

// One animation frame of a definition's artwork (`frame` taken modulo the
// frame count): a catalog picture, or one cell of a PNG strip under the root
// of the owning namespace; `high_resolution` prefers the HD strip when the
// artwork has one. Reads files, caches and changes nothing.
assets::Sprite art_sprite_variant(const assets::Catalog& catalog, const Registry& registry, std::string_view owner,
                                  const Art& art, std::uint32_t frame, bool high_resolution);

}  // namespace content
