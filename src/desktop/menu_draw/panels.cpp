// The framed panel every menu screen sits on, and the pilot ID pictures.
#include <algorithm>

#include "desktop/menu_draw/menu_draw.hpp"
#include "render/scale.hpp"

namespace desktop {

void Host::menu_panel(render::Canvas& canvas, std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height) {
    using namespace menu_draw;
    // Over a flight the panel is dark and solid; over the artwork, tinted.
    const std::uint16_t fill = world ? nearest(*this, flight_panel_fill) : menu_art::code_tint_night;
    const std::uint16_t border = nearest(*this, panel_border);
    canvas.rect(x, y, width, height, fill);
    canvas.rect(x, y, width, 1, border);
    canvas.rect(x, y + height - 1, width, 1, border);
    canvas.rect(x, y, 1, height, border);
    canvas.rect(x + width - 1, y, 1, height, border);
}

void Host::menu_portrait(render::Canvas& canvas, std::uint32_t picture, std::int32_t x, std::int32_t y) {
    const std::string_view name =
        assets::names::pilot_pictures[std::min<std::size_t>(picture, assets::names::pilot_picture_count - 1)];
    // Game data without the picture leaves its place empty.
    const std::optional<std::uint32_t> entry = catalog.find(name);
    if (!entry) return;
    const std::uint32_t id = *entry;
    const assets::Sprite decoded = raw(id);
    const std::size_t scale = canvas.scale();
    const auto s = static_cast<std::int64_t>(scale);
    if (config.hd_mode) {
        if (const auto replacement = hd.sprite_with_policy(id, scale, palette, hd::PalettePolicy::Standard)) {
            canvas.blit(*replacement, x * s, y * s);
            return;
        }
    }
    canvas.blit(render::nearest(decoded, scale), x * s, y * s);
}

}  // namespace desktop
