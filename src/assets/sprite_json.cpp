/*
 * Turns sprites into compact JSON and back through the record codec. Reading also checks that the
 * pixel count equals width times height before the reader must reach the end of the text.
 */
#include "assets/sprite_json.hpp"

#include <fmt/format.h>

namespace assets {

std::string sprite_to_json(const Sprite& sprite) { return core::json::to_compact(sprite); }

Sprite sprite_from_json(std::string_view text) {
    core::json::Reader reader(text);
    Sprite sprite = core::json::read<Sprite>(reader);
    // A cached file is outside input: its pixels must fill its size exactly.
    const bool fills = sprite.height == 0 ? sprite.pixels.empty()
                                          : sprite.width <= sprite.pixels.size() / sprite.height &&
                                                sprite.width * sprite.height == sprite.pixels.size();
    // The fills test compares width with size / height before the product, so a width whose
    // product with height wraps round to the pixel count is still rejected; height 0 allows no
    // pixels.
    if (!fills) {
        reader.fail(fmt::format("sprite of {}x{} holds {} pixels", sprite.width, sprite.height, sprite.pixels.size()));
    }
    reader.finish();
    return sprite;
}

}  // namespace assets
