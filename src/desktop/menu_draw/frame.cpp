// A menu screen on the 320 x 200 canvas: the panel, the title and pilot
// line, the rows, the screen's extras, the hint and the status line.
#include <array>

#include <fmt/format.h>

#include "desktop/menu_draw/menu_draw.hpp"

namespace desktop::menu_draw {

namespace {

// Used as the hint for Flight and Movie when they are drawn as menus.
constexpr std::string_view list_hint = "ENTER/A choose  ESC/B back";
// The width that the title, pilot, hint and status lines are fitted to.
constexpr std::int64_t line_width = 276;

// The list's selection fill ends at `right`; labels fit into `width`.
struct ListShape {
    std::int32_t right;
    std::int64_t width;
};

// Screens with a side panel get a narrower list: the shop's fill ends at 160, before the equipment
// box at 164, and the editor's ends at 234, before the portrait at 252.
ListShape list_shape(Screen screen) {
    switch (screen) {
        case Screen::MissionSelect: return {146, 114};
        case Screen::Shop: return {160, 132};
        case Screen::PilotEditor: return {234, 204};
        default: return {300, 272};
    }
}

// Drawn only when the import screen has no rows to list.
void import_notes(const Host& host, render::Canvas& canvas) {
    host.font.text(canvas, 24, 51, "No original pilot saves found.", colour_note);
    host.font.text(canvas, 24, 65, "Original KELDER saves can be imported here.", colour_note);
    host.font.text(canvas, 24, 79, "Press ESC / B to return to Load Pilot.", colour_note);
}

void pilot_form_notes(Host& host, render::Canvas& canvas) {
    // The portrait is drawn only while a pilot form exists; the notes are drawn below it either
    // way.
    if (host.pilot_form) host.menu_portrait(canvas, host.pilot_form->picture, 252, 46);
    constexpr std::array<std::string_view, 5> notes = {
        "Name: up to 20 characters", "Callsign: up to 12 characters", "ENTER advances to the next field",
        "Choose Create / Save to finish", "Cancel or ESC preserves the current pilot"};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        host.font.text(canvas, 24, 112 + 10 * static_cast<std::int32_t>(i), notes[i], colour_note);
    }
}

void controls_page(const Host& host, render::Canvas& canvas) {
    // Each action's label comes from the current key bindings, so the page follows any rebinding.
    const auto key = [&](std::string_view action) { return binding_label(host.config, action); };
    const std::array<std::string, 7> lines = {
        fmt::format("Move: {} / {} / {} / {}", key("left"), key("right"), key("up"), key("down")),
        fmt::format("Fire: {}  Special: {}", key("fire"), key("special")),
        fmt::format("Cycle: {}  Mega bomb: {}", key("cycle"), key("bomb")),
        "ESC: pause   O: options",
        "Mouse / controller selectable in Options",
        "ENTER: choose   ESC: back",
        "Shop: choose BUY / SELL, then an item",
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Lines are 14 apart and fitted to 274 so that long binding labels are shortened rather
        // than overrun.
        fitted(host.font, canvas, 24, 49 + 14 * static_cast<std::int32_t>(i), lines[i], 274, colour_plain);
    }
}

void credits_page(const Host& host, render::Canvas& canvas) {
    host.font.text(canvas, 24, 52, "Morvay: Pellam Studios / Drovik", colour_plain);
    host.font.text(canvas, 24, 68, "Reconstructed engine: Halvend / Brisolt", colour_plain);
    host.font.text(canvas, 24, 100, "FM core: Tolva-OPL3 / Venloe", colour_plain);
    host.font.text(canvas, 24, 116, "Game assets: your original purchased copy", colour_plain);
}

// The selected installed mod's first dependency line, above the hint.
void mod_lines(const Host& host, render::Canvas& canvas) {
    // Rows 0 and 1 are not mods, so selection 2 is the first installed mod.
    if (host.selection >= 2) {
        const std::vector<std::string> ids = host.mod_ids();
        if (host.selection - 2 < ids.size()) {
            const auto installed = host.discovery.installed.find(ids[host.selection - 2]);
            if (installed != host.discovery.installed.end()) {
                const std::vector<std::string> lines =
                    dependency_lines(installed->second.manifest, host.discovery, host.mod_order);
                // Only the first dependency line fits above the hint, and "none" is shown when the
                // manifest yields no lines.
                fitted(host.font, canvas, 22, 160, lines.empty() ? "Dependencies: none" : lines.front(), line_width,
                       colour_hint);
            }
        }
    }
    host.font.text(canvas, 22, 171, host.screen_hint(), colour_hint);
}

void hint_line(const Host& host, render::Canvas& canvas) {
    // Mods, Controls and Credits draw their own bottom text; Controls and Credits draw no hint
    // line.
    switch (host.screen) {
        case Screen::Mods: mod_lines(host, canvas); return;
        case Screen::Controls: controls_page(host, canvas); return;
        case Screen::Credits: credits_page(host, canvas); return;
        default: break;
    }
    const bool hangar = host.screen == Screen::Hangar;
    // Flight and Movie have no hint of their own; drawn as menus they take the list's.
    const bool plain = host.screen == Screen::Flight || host.screen == Screen::Movie;
    // The hangar hint sits two lower, inside its bottom panel, which starts at 170.
    fitted(host.font, canvas, 22, hangar ? 173 : 171, plain ? list_hint : host.screen_hint(), line_width,
           colour_hint);
}

void status_line(const Host& host, render::Canvas& canvas) {
    // Indexed by the hangar selection, one description per hangar row.
    constexpr std::array<std::string_view, 7> hangar_descriptions = {
        "Launch the next mission",
        "Choose a campaign mission",
        "Buy or sell equipment in the supply room",
        "Select the equipment carried into flight",
        "Save equipment and campaign progress",
        "Change name, callsign or ID picture",
        "Return to the main menu",
    };
    const bool hangar = host.screen == Screen::Hangar;
    // A status message takes the line; only without one does the hangar describe its selected row,
    // and a selection past the table draws nothing.
    if (!host.status.empty()) {
        fitted(host.font, canvas, 22, hangar ? 183 : 181, host.status, line_width, status_colour(host.status));
    } else if (hangar && host.selection < hangar_descriptions.size()) {
        fitted(host.font, canvas, 22, 183, hangar_descriptions[host.selection], line_width, colour_note);
    }
}

}  // namespace

void row_list(const Host& host, render::Canvas& canvas, const std::vector<std::string>& rows) {
    // The scroll bar is drawn only when scroll_thumb yields a thumb for this row count.
    const std::size_t first = first_visible(host.selection);
    if (const auto thumb = scroll_thumb(rows.size(), first)) {
        canvas.rect(scroll_x, list_top, 2, scroll_height, nearest(host, scroll_track));
        canvas.rect(scroll_x, thumb->top, 2, thumb->height, colour_hint);
    }
    const ListShape shape = list_shape(host.screen);
    // At most list_rows_shown rows from the first visible one are drawn.
    for (std::size_t row = first; row < rows.size() && row < first + list_rows_shown; ++row) {
        const std::int32_t top = list_top + list_row_height * static_cast<std::int32_t>(row - first);
        const bool selected = row == host.selection;
        if (selected) {
            // The selected row is filled up to the screen's right edge and marked with a 2-wide
            // bright bar on its left.
            canvas.rect(20, top, shape.right - 20, 10, nearest(host, selected_fill));
            canvas.rect(20, top, 2, 10, colour_bright);
        }
        fitted(host.font, canvas, 24, top + 2, rows[row], shape.width, selected ? colour_bright : colour_plain);
    }
}

// The hangar gets only a top and a bottom panel, leaving the middle for its pilot card and menu;
// other screens get one full panel. Parts are drawn in order, so each later one is drawn over the
// earlier ones.
void menu_frame(Host& host, render::Canvas& canvas) {
    const bool hangar = host.screen == Screen::Hangar;
    if (hangar) {
        host.menu_panel(canvas, 12, 8, 296, 31);
        host.menu_panel(canvas, 12, 170, 296, 24);
    } else {
        host.menu_panel(canvas, 12, 8, 296, 184);
    }
    fitted(host.title_font, canvas, 22, 15, host.screen_title(), line_width, colour_bright);
    fitted(host.font, canvas, 22, 29, fmt::format("PILOT {}  ${}", host.pilot.callsign, host.pilot.credits),
           line_width, colour_note);

    if (hangar) {
        host.hangar_pilot_card(canvas);
        hangar_menu(host, canvas);
    } else {
        const std::vector<std::string> rows = host.rows();
        // The notes are drawn before the empty list so that it does not hide them.
        if (host.screen == Screen::ImportLegacy && rows.empty()) import_notes(host, canvas);
        row_list(host, canvas, rows);
    }

    switch (host.screen) {
        case Screen::PilotEditor: pilot_form_notes(host, canvas); break;
        case Screen::MissionSelect: host.mission_panel(canvas); break;
        case Screen::Shop: host.equipment_box(canvas); break;
        default: break;
    }
    hint_line(host, canvas);
    status_line(host, canvas);
}

}  // namespace desktop::menu_draw
