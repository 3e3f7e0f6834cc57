// PNG artwork onto the game palette.
#include "assets/nearest_colour.hpp"
#include "assets/png.hpp"
#include "assets/sprite.hpp"

namespace assets {

namespace {

// Alpha at or above this counts as opaque: a pixel with alpha 127 stays transparent, one with
// alpha 128 is mapped to a colour.
constexpr std::uint8_t opaque_from = 128;

}  // namespace

Sprite Sprite::from_rgba(const RgbaImage& image, const Palette& palette) {
    // The reads at 4 * i below stay inside the image only when it holds exactly four bytes a
    // pixel.
    if (image.pixels.size() != std::size_t{image.width} * image.height * 4) {
        throw core::Error("RGBA image size does not match its dimensions");
    }
    Sprite sprite = blank(image.width, image.height);
    NearestColour nearest(palette, sprite.pixels.size());
    for (std::size_t i = 0; i < sprite.pixels.size(); ++i) {
        const std::uint8_t* px = &image.pixels[4 * i];
        // A skipped pixel keeps the transparent value that blank gave it.
        if (px[3] < opaque_from) continue;
        sprite.pixels[i] = nearest(px[0], px[1], px[2]);
    }
    return sprite;
}

Sprite Sprite::png(const std::filesystem::path& path, const Palette& palette) {
    return from_rgba(checked_png(path), palette);
}

}  // namespace assets
