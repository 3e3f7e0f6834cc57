#include <array>

#include "desktop/menus/menus.hpp"

namespace desktop {

namespace {

constexpr std::string_view choose_back = "UP/DOWN choose  ENTER/A accept  ESC/B back";
constexpr std::string_view list_hint = "ENTER/A choose  ESC/B back";

struct Heading {
    std::string_view title;
    std::string_view hint;
};

// By screen number. Screens whose heading depends on the host's state
// (PilotEditor, Shop, Mods) are settled below the table.
constexpr std::array<Heading, screen_count> headings = {{
    {"MORVAY", choose_back},
    {"HANGAR", choose_back},
    {"HELP / CREDITS", list_hint},
    {"EDIT PILOT ID", "Type ID  ENTER next  ESC cancel"},
    {"MISSION SELECT", list_hint},
    {"HANGAR / SHOP - BUY", "ENTER buy  TAB/Y mode  D/X details  ESC back"},
    {"EQUIPMENT DETAILS", "UP/DOWN scroll  ESC back to shop"},
    {"INVENTORY / EQUIPMENT", "ENTER equip  S sell  ESC back"},
    // The mod manager has a second, changing line above this one: the
    // selected mod's first dependency line, drawn by the menu drawing.
    {"MOD MANAGER", "ENTER toggle/apply  <> priority  D/X details"},
    {"OPTIONS", "LEFT/RIGHT adjust  ENTER change  ESC back"},
    {"", ""},
    {"PAUSED", "Save Pilot stores hangar state, not the flight"},
    {"FLIGHT REPORT", list_hint},
    {"FLIGHT CONTROLS", ""},
    {"CREDITS", ""},
    {"LOAD PILOT", list_hint},
    {"IMPORT LEGACY PILOT", "ENTER import to a new Vesk slot  ESC back"},
    {"ARE YOU SURE?", "Dependents shown above. ESC cancels"},
    {"LOAD WITH DIFFERENT MODS?", "ENTER/A choose  ESC/B cancels loading"},
    {"MOD / SAVE DIAGNOSTICS", list_hint},
    {"KEYBOARD BINDINGS", list_hint},
    {"", ""},
}};

const Heading& heading(Screen screen) { return headings[static_cast<std::size_t>(screen)]; }

}  // namespace

std::string_view Host::screen_title() const {
    if (screen == Screen::PilotEditor && pilot_form && pilot_form->creating) return "REGISTER NEW PILOT";
    if (screen == Screen::Shop && shop_sell) return "HANGAR / SHOP - SELL";
    return heading(screen).title;
}

std::string_view Host::screen_hint() const {
    if (screen == Screen::Shop && shop_sell) return "ENTER sell  TAB/Y mode  D/X details  ESC back";
    return heading(screen).hint;
}

}  // namespace desktop
