#pragma once

#include "desktop/host/host.hpp"

// A host put on a screen with what that screen shows beyond its rows: an
// open pilot form typed into, with its picture, an item in the supply room's box, an
// item's details, a pilot in the load list.
namespace menu_screens {

inline void show(desktop::Host& host, desktop::Screen screen) {
    using desktop::Screen;
    host.screen = Screen::Hangar;
    host.selection = 0;
    switch (screen) {
        case Screen::PilotEditor:
            host.pilot_form = desktop::PilotForm{};
            host.pilot_form->creating = true;
            host.pilot_form->picture = 2;
            // Typed into: the name done, the callsign under way with its cursor.
            host.pilot_form->name = "Mara Vell";
            host.pilot_form->callsign = "kestrel";
            host.pilot_form->active_field = 1;
            host.selection = 1;
            break;
        case Screen::Shop: host.selection = 1; break;
        case Screen::ShopDetails: host.shop_detail_item = host.items().front(); break;
        case Screen::LoadPilot: host.slot_list = {{0, "0000: ACE / Ann"}}; break;
        default: break;
    }
    host.screen = screen;
}

}  // namespace menu_screens
