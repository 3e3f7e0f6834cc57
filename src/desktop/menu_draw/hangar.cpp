// The hangar's own menu: seven framed rows beside the pilot card.
#include <array>

#include "desktop/menu_draw/menu_draw.hpp"

namespace desktop::menu_draw {

void hangar_menu(Host& host, render::Canvas& canvas) {
    constexpr std::array<std::string_view, 7> labels = {"FLY MISSION", "SELECT MISSION", "SUPPLY ROOM", "INVENTORY",
                                                        "SAVE PILOT",  "EDIT PILOT ID",  "MAIN MENU"};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // Rows start 16 pixels apart but each panel is 15 high, leaving a one-pixel gap; the
        // seventh row (i 6) starts at y 138.
        const std::int32_t top = 42 + 16 * static_cast<std::int32_t>(i);
        host.menu_panel(canvas, 164, top, 136, 15);
        const bool selected = host.selection == i;
        if (selected) {
            // The fill stays one pixel inside the panel border. The bright top line and the
            // 3-pixel left bar then draw over that border on the selected row only.
            canvas.rect(165, top + 1, 134, 13, nearest(host, selected_fill));
            canvas.rect(164, top, 136, 1, colour_bright);
            canvas.rect(164, top + 1, 3, 13, colour_bright);
        }
        fitted(host.title_font, canvas, 174, top + 3, labels[i], 120, selected ? colour_bright : colour_plain);
    }
}

}  // namespace desktop::menu_draw
