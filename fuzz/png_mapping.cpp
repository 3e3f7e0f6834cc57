// PNG bytes through the codec's limits and onto a palette.
#include <cstddef>
#include <cstdint>

#include "assets/png.hpp"
#include "assets/sprite.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    assets::Palette palette{};
    // Entry components are i × 37 cut to a byte, so entry 1 is (111, 148, 185).
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 37);
    try {
        const auto image = assets::decode_png({data, size});
        const auto sprite = assets::Sprite::from_rgba(image, palette);
        // An accepted image maps to one sprite pixel per width × height; a refusal at either step
        // ends the run.
        if (sprite.pixels.size() != sprite.width * sprite.height) __builtin_trap();
    } catch (const core::Error&) {
    }
    return 0;
}
