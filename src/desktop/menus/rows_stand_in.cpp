// Stands in for the menu rows and verbs until they are built: the Title and
// Hangar screens have their rows, every other screen none; every verb says
// it is not built yet. The menu rows issue replaces this file.
#include "desktop/host/host.hpp"
#include "desktop/host/not_built.hpp"

namespace desktop {

// Only the Title and Hangar screens list rows here; every other screen returns an empty list, so
// last_row gives 0 there and move_selection keeps the selection on row 0.
std::vector<std::string> Host::rows() const {
    switch (screen) {
        // Eight rows, so the Title selection runs from 0 to 7.
        case Screen::Title:
            return {"Return to hangar", "New pilot", "Load / import pilot", "Options",
                    "Mods",             "Help / credits", "Watch intro", "Quit"};
        // Seven rows, so the Hangar selection is clamped to 0..6; a step of +1 from row 6 stays
        // put and plays no sound.
        case Screen::Hangar:
            return {"Fly mission",  "Select mission", "Supply room / shop", "Inventory / equipment",
                    "Save pilot",   "Edit pilot ID",  "Exit hangar"};
        // Covers every other screen, including Flight and the editor, confirmation and list
        // screens.
        default: return {};
    }
}

bool Host::choose() { not_built("choose"); }
void Host::adjust(std::int32_t) { not_built("adjust"); }
std::vector<content::ContentId> Host::items() const { not_built("items"); }
std::vector<content::ContentId> Host::inventory_ids() const { not_built("inventory_ids"); }
std::vector<content::ContentId> Host::shop_ids() const { not_built("shop_ids"); }
void Host::toggle_shop_mode() { not_built("toggle_shop_mode"); }
void Host::open_shop_details() { not_built("open_shop_details"); }
void Host::sell_inventory() { not_built("sell_inventory"); }
ShopInfo Host::shop_info(const content::ContentId&) const { not_built("shop_info"); }
void Host::open_diagnostics() { not_built("open_diagnostics"); }
std::vector<std::string> Host::diagnostics() const { not_built("diagnostics"); }

bool adjust_option(persistence::Config&, std::size_t, std::int32_t) { not_built("adjust_option"); }
std::vector<content::ContentId> owned_items(const std::map<content::ContentId, std::uint32_t>&,
                                            const content::Registry&) {
    not_built("owned_items");
}
std::vector<std::string> dependency_lines(const modding::Manifest&, const modding::Discovery&,
                                          const std::vector<std::string>&) {
    not_built("dependency_lines");
}
std::uint8_t closest(const assets::Palette&, std::uint8_t, std::uint8_t, std::uint8_t) { not_built("closest"); }
std::string fit_text(const render::BitmapFont&, std::string_view, std::int64_t) { not_built("fit_text"); }
std::vector<std::string> wrap_text(const render::BitmapFont&, std::string_view, std::int64_t) {
    not_built("wrap_text");
}

}  // namespace desktop
