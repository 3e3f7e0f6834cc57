// Game picture bytes into a sprite.
#include <cstddef>
#include <cstdint>

#include "assets/sprite.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto sprite = assets::Sprite::decode({data, size});
        if (sprite.pixels.size() != sprite.width * sprite.height) __builtin_trap();
    } catch (const core::Error&) {
    }
    return 0;
}
