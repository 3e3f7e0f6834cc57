/*
 * Resolves one animation frame of an Art to a sprite. The frame number wraps modulo the frame
 * count. Catalog art returns the picture at the asset id plus that cell, so frames are consecutive
 * ids. Otherwise the PNG strip is loaded from the owner's registered root, and the cell is cut out
 * as one of equal-width columns.
 */
#include "content/art_sprite.hpp"

#include <string>

#include "assets/catalog.hpp"
#include "assets/contained.hpp"
#include "core/error.hpp"

namespace content {

namespace {

assets::Sprite catalog_frame(const assets::Catalog& catalog, std::uint32_t asset, std::uint32_t cell) {
    // Added in 64 bits: asset 4294967295 with cell 1 gives 4294967296 and is refused instead of
    // wrapping to 0.
    const std::uint64_t id = std::uint64_t{asset} + cell;
    if (id > UINT32_MAX) throw core::Error("art asset ID overflow");
    return catalog.sprite(static_cast<std::uint32_t>(id));
}

assets::Sprite strip_cell(const assets::Sprite& strip, std::uint32_t frames, std::uint32_t cell) {
    // frames is nonzero here, as the caller checks. A 96-wide strip of 3 frames gives 32-wide
    // cells; a 100-wide one throws.
    if (strip.width % frames != 0) throw core::Error("PNG strip width must be divisible by frame count");
    const std::size_t cell_width = strip.width / frames;
    assets::Sprite out;
    out.width = cell_width;
    out.height = strip.height;
    out.pixels.reserve(cell_width * strip.height);
    for (std::size_t row = 0; row < strip.height; ++row) {
        // Cell c of row r starts at r × strip width + c × cell width.
        const auto begin = strip.pixels.begin() + static_cast<std::ptrdiff_t>(row * strip.width + cell * cell_width);
        out.pixels.insert(out.pixels.end(), begin, begin + static_cast<std::ptrdiff_t>(cell_width));
    }
    return out;
}

}  // namespace

assets::Sprite art_sprite_variant(const assets::Catalog& catalog, const Registry& registry, std::string_view owner,
                                  const Art& art, std::uint32_t frame, bool high_resolution) {
    if (art.frames == 0) throw core::Error("art animation must have frames");
    const std::uint32_t cell = frame % art.frames;
    const bool use_hd = high_resolution && art.hd_png.has_value();
    // A catalog asset wins over the SD strip. The HD strip is taken only when asked for and
    // present, even for art with an asset.
    if (art.asset && !use_hd) return catalog_frame(catalog, *art.asset, cell);

    const auto root = registry.roots.find(std::string(owner));
    if (root == registry.roots.end()) throw core::Error("unknown artwork owner");
    const std::optional<std::string>& path = use_hd ? art.hd_png : art.png;
    if (!path) throw core::Error("missing PNG");
    const auto file = assets::contained(root->second, *path);
    const auto strip = assets::Sprite::png(file, catalog.palette());
    return strip_cell(strip, art.frames, cell);
}

}  // namespace content
