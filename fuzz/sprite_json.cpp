// Any text as a cached sprite: refused with an error that says where, or a
// sprite whose pixels fill its width and height and which writes back to a
// text that reads as the same sprite and writes the same text again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "assets/sprite_json.hpp"
#include "core/error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    assets::Sprite sprite;
    try {
        sprite = assets::sprite_from_json(text);
    } catch (const core::Error& error) {
        check(std::string_view(error.what()).find(" at line ") != std::string_view::npos);
        return 0;
    }
    check(sprite.height == 0 || sprite.width <= sprite.pixels.size() / sprite.height);
    check(sprite.width * sprite.height == sprite.pixels.size());
    const std::string written = assets::sprite_to_json(sprite);
    const assets::Sprite again = assets::sprite_from_json(written);
    check(again == sprite);
    check(assets::sprite_to_json(again) == written);
    return 0;
}
