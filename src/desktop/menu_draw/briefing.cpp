// The mission's briefing picture, held by the menu art under its key and
// shown through the compositor's briefing marker, or for a mission without
// one a preview of its terrain layout.
#include <algorithm>

#include "assets/contained.hpp"
#include "assets/png.hpp"
#include "core/error.hpp"
#include "desktop/menu_draw/menu_draw.hpp"

namespace desktop {

namespace {

// A palette-index picture as RGBA: 256 transparent black, anything above 255
// as entry 255.
core::RgbaImage rgba_of(const assets::Sprite& picture, const assets::Palette& palette) {
    // Resizing fills the pixels with zeros, so skipped pixels stay transparent black.
    core::RgbaImage image{static_cast<std::uint32_t>(picture.width), static_cast<std::uint32_t>(picture.height), {}};
    image.pixels.resize(4 * picture.pixels.size());
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const std::uint16_t v = picture.pixels[i];
        if (v == render::nothing) continue;  // already transparent black
        // Colours are read three bytes per entry, with indices above the last one clamped to it.
        const std::size_t colour = 3 * std::min<std::size_t>(v, render::last_palette_index);
        image.pixels[4 * i] = palette[colour];
        image.pixels[4 * i + 1] = palette[colour + 1];
        image.pixels[4 * i + 2] = palette[colour + 2];
        image.pixels[4 * i + 3] = 255;
    }
    return image;
}

}  // namespace

// With no art, a terrain preview is drawn instead. The key covers the source, owner, art, HD flag
// and scale, so the stored picture is rebuilt only when one of them changes. The marker rectangle
// is drawn whether the picture was rebuilt or reused.
void Host::briefing_image(render::Canvas& canvas, const content::MissionDef& mission, std::string_view owner) {
    using namespace menu_draw;
    if (!mission.art) {
        layout_preview(canvas, mission, owner);
        return;
    }
    const content::Art& art = *mission.art;
    const bool hd_on = config.hd_mode;
    const std::size_t scale = canvas.scale();
    // The HD PNG is used when HD is on and it exists; otherwise the plain PNG is used only when
    // there is no indexed asset. Example: HD off with both a PNG and an asset set gives no PNG, so
    // the indexed asset is drawn.
    const std::optional<std::string>& png = hd_on && art.hd_png ? art.hd_png : !art.asset ? art.png : std::nullopt;
    std::string key = briefing_key(!png, owner, art, hd_on, scale);
    if (!menu_art.briefing() || menu_art.briefing()->key != key) {
        if (png) {
            const auto& roots = active_mods.registry.roots;
            const auto root = roots.find(std::string(owner));
            // PNG paths resolve inside the owning mod's root, so an unregistered owner is an
            // error.
            if (root == roots.end()) throw core::Error("unknown briefing artwork owner");
            const core::RgbaImage image = assets::checked_png(assets::contained(root->second, *png));
            menu_art.set_briefing(std::move(key), image, art.frames, scale);
        } else {
            if (!art.asset) throw core::Error("missing indexed briefing asset");
            std::optional<assets::Sprite> picture;
            if (hd_on) picture = hd.sprite_with_policy(*art.asset, scale, palette, hd::PalettePolicy::Standard);
            // The raw sprite is used when HD is off or has no replacement.
            if (!picture) picture = raw(*art.asset);
            menu_art.set_briefing(std::move(key), rgba_of(*picture, palette), 1, scale);
        }
    }
    canvas.rect(briefing_x, briefing_y, briefing_width, briefing_height, menu_art::code_briefing);
}

// Draws nothing without columns or layout. The shown columns are capped at preview_columns, and
// the cell is the briefing width shared among them, capped at preview_max_cell. Only the rows that
// fit the briefing height are drawn, centred horizontally. Columns past the cap and tile indices
// outside the tile list are skipped, and each tile's art is forced to a square cell.
void Host::layout_preview(render::Canvas& canvas, const content::MissionDef& mission, std::string_view owner) {
    using namespace menu_draw;
    const std::uint64_t columns = mission.columns;
    if (columns == 0 || mission.layout.empty()) return;
    const std::uint64_t shown = std::min<std::uint64_t>(columns, preview_columns);
    const std::uint64_t cell = std::min<std::uint64_t>(briefing_width / shown, preview_max_cell);
    const std::uint64_t cells =
        std::min<std::uint64_t>(mission.layout.size(), columns * (briefing_height / cell));
    const std::uint64_t left = briefing_x + (briefing_width - shown * cell) / 2;
    for (std::uint64_t i = 0; i < cells; ++i) {
        const std::uint64_t column = i % columns;
        const std::uint64_t row = i / columns;
        if (column >= preview_columns) continue;
        const std::uint64_t tile = mission.layout[i];
        if (tile >= mission.tiles.size()) continue;
        content::Art sized = mission.tiles[tile].art;
        sized.logical_width = static_cast<std::uint32_t>(cell);
        sized.logical_height = static_cast<std::uint32_t>(cell);
        art(canvas, sized, owner, 0, static_cast<float>(left + column * cell),
            static_cast<float>(briefing_y + row * cell));
    }
}

}  // namespace desktop
