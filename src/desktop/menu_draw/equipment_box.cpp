// The supply room's equipment box: the selected item's picture, prices,
// details and whether the purchase or sale would pass.
#include <fmt/format.h>

#include "desktop/flight/drawing.hpp"
#include "desktop/menu_draw/menu_draw.hpp"

namespace desktop {

namespace {

// The left edge of the box's contents.
constexpr std::int32_t box_x = 172;
// The top of the picture area.
constexpr std::int32_t picture_y = 64;
constexpr std::int64_t text_width = 126;

// Shown while selection is 0, before any item is chosen.
constexpr std::string_view explanation =
    "Choose BUY or SELL, then select equipment to view its image, price and flight behavior. Click this panel "
    "or press D/X for full details.";

// The item's picture drawn at its own size, then sampled down (or up) into
// its fitted size inside the 40 x 32 box.
void fitted_picture(Host& host, render::Canvas& canvas, const content::Art& artwork, std::string_view owner) {
    using namespace menu_draw;
    const std::uint32_t w = artwork.logical_width;
    const std::uint32_t h = artwork.logical_height;
    if (w == 0 || h == 0) return;  // nothing to sample
    const std::size_t s = canvas.scale();
    render::Canvas full(w, h, s, render::nothing);
    host.art(full, artwork, owner, 0, 0, 0);

    // The offsets centre the fitted picture in the item box. Example: a 30 x 20 fit in a 40 x 32
    // box sits 5 right of box_x and 6 below picture_y. They are multiplied by the scale because
    // the picture was resampled to device pixels.
    const Fit fit = picture_fit(w, h);
    const assets::Sprite picture = flight::resample(picture_of(full), static_cast<std::size_t>(fit.width) * s,
                                                    static_cast<std::size_t>(fit.height) * s);
    const auto scale = static_cast<std::int64_t>(s);
    canvas.blit(picture, ((item_box_width - fit.width) / 2 + box_x) * scale,
                ((item_box_height - fit.height) / 2 + picture_y) * scale);
}

}  // namespace

// Selection 0 shows the explanation; otherwise selection minus one indexes the shop's ids, and an
// index past the end leaves only the empty panel. An item that is missing from the registry or has
// no art shows NO IMAGE.
void Host::equipment_box(render::Canvas& canvas) {
    using namespace menu_draw;
    menu_panel(canvas, 164, 43, 138, 126);
    if (selection == 0) {
        const std::vector<std::string> lines = wrap_text(font, explanation, text_width);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            font.text(canvas, box_x, 51 + 10 * static_cast<std::int32_t>(i), lines[i], colour_note);
        }
        return;
    }
    const std::vector<content::ContentId> ids = shop_ids();
    if (selection - 1 >= ids.size()) return;
    const content::ContentId& id = ids[selection - 1];
    const ShopInfo info = shop_info(id);

    wrapped(font, canvas, box_x, 45, info.name, text_width, 2, 8, colour_bright);
    const content::Registry& registry = active_mods.registry;
    const auto item = registry.items.find(id);
    if (item == registry.items.end() || !item->second.art) {
        font.text(canvas, box_x, 77, "NO IMAGE", colour_hint);
    } else {
        fitted_picture(*this, canvas, *item->second.art, flight::owner_of(registry, id));
    }

    fitted(font, canvas, 216, 64, info.class_label, 82, colour_bright);
    fitted(font, canvas, 216, 73, fmt::format("Buy ${}", info.price), 82, colour_note);
    fitted(font, canvas, 216, 82, fmt::format("Sell ${}", info.resale), 82, colour_note);
    fitted(font, canvas, 216, 91, fmt::format("Owned {}", info.owned), 82, colour_note);
    // At most four detail lines fit above the description.
    for (std::size_t i = 0; i < std::min<std::size_t>(info.details.size(), 4); ++i) {
        fitted(font, canvas, box_x, 104 + 8 * static_cast<std::int32_t>(i), info.details[i], text_width,
               colour_note);
    }
    wrapped(font, canvas, box_x, 136, info.description, text_width, 2, 8, colour_note);
    // The verdict follows the current BUY or SELL mode, and it is bright only when its check text
    // ends in "Ready".
    const std::string verdict =
        shop_sell ? fmt::format("SELL: {}", info.sell_check) : fmt::format("BUY: {}", info.buy_check);
    wrapped(font, canvas, box_x, 154, verdict, text_width, 2, 8,
            verdict.ends_with("Ready") ? colour_bright : colour_alert);
}

}  // namespace desktop
