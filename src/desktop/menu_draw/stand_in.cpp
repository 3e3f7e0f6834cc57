// Stands in for the menu drawing until it is built: `draw_content` fills the
// canvas, draws a playing movie or the flight view, and shows any menu as a
// plain text list (title, rows with the selection marked, status line) so
// that early screenshots can be read. The panels, cards and boxes say they
// are not built yet. The menu drawing replaces this file.
#include "desktop/host/host.hpp"
#include "desktop/host/not_built.hpp"
#include "render/scale.hpp"

namespace desktop {

namespace {

constexpr std::uint16_t title_colour = 48;
constexpr std::uint16_t row_colour = 8;
constexpr std::uint16_t status_colour = 34;

void plain_menu(const Host& host, render::Canvas& canvas) {
    const std::int32_t width = static_cast<std::int32_t>(canvas.logical_width());
    const std::int32_t left = host.screen == Screen::Title ? 20 : 12;
    canvas.rect(left - 4, 8, width - 2 * (left - 4), 12 + static_cast<std::int32_t>(host.font.height), 0);
    host.title_font.text(canvas, left, 10, screen_name(host.screen), title_colour);
    std::int32_t y = 30;
    const auto labels = host.rows();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const bool selected = i == host.selection;
        host.font.text(canvas, left, y, (selected ? "> " : "  ") + labels[i], selected ? title_colour : row_colour);
        y += static_cast<std::int32_t>(host.font.height) + 4;
    }
    if (!host.status.empty()) {
        const std::int32_t bottom = static_cast<std::int32_t>(canvas.logical_height());
        host.font.text(canvas, left, bottom - 12, host.status, status_colour);
    }
}

}  // namespace

render::Canvas Host::draw_content() {
    ensure_hd();
    const bool main_menu = screen == Screen::Title && !cinematic;
    render::Canvas canvas(main_menu ? 400 : 320, main_menu ? 225 : 200, config.scale);
    canvas.clear(world ? 0 : render::nothing);
    if (cinematic) {
        canvas.blit(render::nearest(cinematic->picture(), canvas.scale()), 0, 0);
        return canvas;
    }
    if (world) {
        scene(canvas);
        if (screen == Screen::Flight) return canvas;
    }
    plain_menu(*this, canvas);
    return canvas;
}

void Host::menu_panel(render::Canvas&, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    not_built("menu_panel");
}
void Host::menu_portrait(render::Canvas&, std::uint32_t, std::int32_t, std::int32_t) { not_built("menu_portrait"); }
void Host::briefing_image(render::Canvas&, const content::MissionDef&, std::string_view) {
    not_built("briefing_image");
}
void Host::layout_preview(render::Canvas&, const content::MissionDef&, std::string_view) {
    not_built("layout_preview");
}
void Host::main_pilot_card(render::Canvas&) { not_built("main_pilot_card"); }
void Host::hangar_pilot_card(render::Canvas&) { not_built("hangar_pilot_card"); }
void Host::mission_panel(render::Canvas&) { not_built("mission_panel"); }
void Host::equipment_box(render::Canvas&) { not_built("equipment_box"); }

}  // namespace desktop
