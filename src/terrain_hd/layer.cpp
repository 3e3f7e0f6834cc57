/*
 * Gives each overlay result a printable name, holds a single cached layer under a string key, and
 * resamples a terrain sprite to a logical size by nearest neighbour.
 */
#include "core/error.hpp"
#include "terrain_hd/terrain_hd.hpp"

namespace terrain_hd {

std::string_view name(OverlayResult result) {
    switch (result) {
        case OverlayResult::Applied: return "Applied";
        case OverlayResult::InvalidCanvas: return "InvalidCanvas";
        case OverlayResult::NonOpaque: return "NonOpaque";
        case OverlayResult::InvalidOriginalDetails: return "InvalidOriginalDetails";
    }
    // Reached only for a value outside the listed enumerators.
    return "InvalidCanvas";
}

const assets::Sprite* TerrainHd::cached_layer(std::string_view key) const {
    return layer_ && layer_->first == key ? &layer_->second : nullptr;
}

void TerrainHd::retain_layer(std::string key, assets::Sprite layer) {
    // The old entry is dropped first, so a rejected layer leaves the cache empty rather than
    // stale.
    layer_.reset();
    if (key.size() <= max_layer_key_bytes && layer.pixels.size() <= max_layer_pixels &&
        layer.pixels.size() == layer.width * layer.height) {
        layer_.emplace(std::move(key), std::move(layer));
    }
}

assets::Sprite logical_sprite(const assets::Sprite& sprite, std::size_t width, std::size_t height) {
    if (sprite.width == 0 || sprite.height == 0 || sprite.pixels.size() != sprite.width * sprite.height ||
        width == 0 || height == 0 || width > max_logical_side || height > max_logical_side) {
        throw core::Error("invalid terrain canvas");
    }
    // A sprite already at the logical size is returned as a copy without resampling.
    if (width == sprite.width && height == sprite.height) return sprite;
    assets::Sprite out{width, height, std::vector<std::uint16_t>(width * height)};
    for (std::size_t y = 0; y < height; ++y) {
        // Source row is y × sprite.height / height: shrinking 4 rows to 2 takes rows 0 and 2.
        const std::uint16_t* row = sprite.pixels.data() + (y * sprite.height / height) * sprite.width;
        for (std::size_t x = 0; x < width; ++x) out.pixels[y * width + x] = row[x * sprite.width / width];
    }
    return out;
}

}  // namespace terrain_hd
