// PNG artwork onto the game palette.
#include <unordered_map>

#include "assets/png.hpp"
#include "assets/sprite.hpp"

namespace assets {

namespace {

// Only the first 240 colours may be chosen: 240 to 255 are animated in
// flight and would flicker in artwork.
constexpr std::size_t mappable_colours = 240;
constexpr std::uint8_t opaque_from = 128;

std::uint16_t nearest(const Palette& palette, int r, int g, int b) {
    std::uint16_t best = 0;
    int best_distance = 0;
    for (std::size_t i = 0; i < mappable_colours; ++i) {
        const int dr = r - palette[3 * i];
        const int dg = g - palette[3 * i + 1];
        const int db = b - palette[3 * i + 2];
        const int distance = dr * dr + dg * dg + db * db;
        // Strictly less: on equal distances the lower index stays.
        if (i == 0 || distance < best_distance) {
            best = static_cast<std::uint16_t>(i);
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace

Sprite Sprite::from_rgba(const RgbaImage& image, const Palette& palette) {
    if (image.pixels.size() != std::size_t{image.width} * image.height * 4) {
        throw core::Error("RGBA image size does not match its dimensions");
    }
    Sprite sprite = blank(image.width, image.height);
    // Each distinct colour is searched once per picture.
    std::unordered_map<std::uint32_t, std::uint16_t> memo;
    for (std::size_t i = 0; i < sprite.pixels.size(); ++i) {
        const std::uint8_t* px = &image.pixels[4 * i];
        if (px[3] < opaque_from) continue;
        const std::uint32_t key = (std::uint32_t{px[0]} << 16) | (std::uint32_t{px[1]} << 8) | px[2];
        auto [slot, fresh] = memo.try_emplace(key, 0);
        if (fresh) slot->second = nearest(palette, px[0], px[1], px[2]);
        sprite.pixels[i] = slot->second;
    }
    return sprite;
}

Sprite Sprite::png(const std::filesystem::path& path, const Palette& palette) {
    return from_rgba(checked_png(path), palette);
}

}  // namespace assets
