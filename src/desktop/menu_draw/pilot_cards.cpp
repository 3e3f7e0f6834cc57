// The pilot card: on the main menu in marker colours, on the hangar in a
// panel with palette colours. Both show the same facts.
#include <fmt/format.h>

#include "core/case_map.hpp"
#include "desktop/menu_draw/menu_draw.hpp"
#include "desktop/menus/menus.hpp"

namespace desktop {

namespace {

// Both cards use this heading, in different colours.
constexpr std::string_view card_heading = "PILOT IDENTIFICATION";

// A pilot without legacy progress gets picture 0. menu_portrait clamps any index past the last
// pilot picture.
std::uint32_t id_picture(const persistence::Pilot& pilot) {
    return pilot.legacy_progress ? picture_of_portrait(pilot.legacy_progress->portrait) : 0;
}

}  // namespace

void Host::main_pilot_card(render::Canvas& canvas) {
    using namespace menu_draw;
    // The main-menu card is drawn straight onto the steel tint in marker colours, with a 32-pixel
    // gold accent along its top edge.
    canvas.rect(20, 24, 144, 91, menu_art::code_tint_steel);
    canvas.rect(20, 24, 32, 1, menu_art::code_gold);
    font.text(canvas, 30, 31, card_heading, menu_art::code_grey);
    menu_portrait(canvas, id_picture(pilot), 30, 45);
    // The callsign is upper-cased and cut to 72 pixels; the name below it takes at most two
    // wrapped lines, 9 pixels apart.
    fitted(title_font, canvas, 78, 45, core::to_upper(pilot.callsign), 72, menu_art::code_gold);
    wrapped(font, canvas, 78, 59, pilot.name, 72, 2, 9, menu_art::code_pale);
    // The slot is zero-padded to four digits, so slot 7 reads "ID 0007".
    font.text(canvas, 78, 79, fmt::format("ID {:04}", slot), menu_art::code_grey);
    fitted(font, canvas, 30, 92, fmt::format("CREDITS  ${}", pilot.credits), 120, menu_art::code_pale);
    fitted(font, canvas, 30, 104, fmt::format("NEXT  {}", next_mission_name(*this)), 120, menu_art::code_grey);
}

void Host::hangar_pilot_card(render::Canvas& canvas) {
    using namespace menu_draw;
    // The hangar card sits in the same framed panel as the menu rows, so its colours follow the
    // palette and the flight-or-artwork fill.
    menu_panel(canvas, 12, 42, 144, 126);
    font.text(canvas, 22, 49, card_heading, colour_hint);
    menu_portrait(canvas, id_picture(pilot), 22, 62);
    // These hairlines at y 61 and y 102 bracket the portrait drawn from (22, 62).
    canvas.rect(21, 61, 42, 1, colour_hint);
    canvas.rect(21, 102, 42, 1, colour_hint);
    fitted(title_font, canvas, 70, 62, core::to_upper(pilot.callsign), 78, colour_bright);
    wrapped(font, canvas, 70, 76, pilot.name, 78, 2, 9, colour_note);
    font.text(canvas, 70, 94, fmt::format("ID {:04}", slot), colour_hint);
    fitted(font, canvas, 22, 110, fmt::format("CREDITS  ${}", pilot.credits), 124, colour_plain);
    canvas.rect(22, 120, 124, 1, nearest(*this, panel_border));
    font.text(canvas, 22, 125, "NEXT MISSION", colour_hint);
    wrapped(font, canvas, 22, 136, next_mission_name(*this), 124, 2, 9, colour_plain);
    // The footer joins the difficulty caption and the number of pinned mods, for example
    // "<caption> / 3 MODS" for three pins.
    fitted(font, canvas, 22, 157,
           fmt::format("{} / {} MODS", difficulty_caption(config.difficulty), active_mods.pins.size()), 124,
           colour_hint);
}

}  // namespace desktop
