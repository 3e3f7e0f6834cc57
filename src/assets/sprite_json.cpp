#include "assets/sprite_json.hpp"

namespace assets {

std::string sprite_to_json(const Sprite& sprite) { return core::json::to_compact(sprite); }

Sprite sprite_from_json(std::string_view text) { return core::json::from_json<Sprite>(text); }

}  // namespace assets
