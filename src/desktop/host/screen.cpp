/*
 * Gives each Screen value a printable name by indexing a table with the enumerator's underlying
 * value.
 */
#include <array>

#include "desktop/host/host.hpp"

namespace desktop {

std::string_view screen_name(Screen screen) {
    // The order must follow the Screen enumerators. More names than screen_count will not compile,
    // while fewer would leave the remaining entries as empty views.
    static constexpr std::array<std::string_view, screen_count> names = {
        "Title",   "Hangar",   "Help",   "PilotEditor", "MissionSelect", "Shop",           "ShopDetails",
        "Inventory", "Mods",   "Options", "Flight",     "Paused",        "Report",         "Controls",
        "Credits", "LoadPilot", "ImportLegacy", "ConfirmDisable", "ConfirmLoad", "Diagnostics", "Bindings",
        "Movie"};
    return names[static_cast<std::size_t>(screen)];
}

}  // namespace desktop
