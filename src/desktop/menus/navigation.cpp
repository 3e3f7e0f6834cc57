/*
 * Moves the menu between screens and keeps each screen's selection in range. show switches the
 * screen and zeroes the selection, go adds setup for some screens, and back maps every screen to
 * the one it returns to, then plays the menu sound. Whenever a switch leaves the Mods screen, its
 * selection is saved in mod_selection, and it is clamped back on return. return_main ends a
 * flight, reapplies a changed mod order, and picks either the title or a waiting pilot-load
 * confirmation. refuse_blocked, validate_pilot and require_pilot share the checks that refuse a
 * blocked or invalid pilot.
 */
#include <algorithm>
#include <cstdint>

#include "assets/catalog_names.hpp"
#include "desktop/menus/menus.hpp"

namespace desktop {

core::Error blocked_error(std::string_view reason) {
    return core::Error::format(
        "{}. Restore matching mods, load a compatible pilot, or choose New pilot to create a separate pilot.", reason);
}

void refuse_blocked(const Host& host) {
    if (host.blocked_reason) throw blocked_error(*host.blocked_reason);
}

void validate_pilot(const Host& host, const persistence::Pilot& pilot) {
    // A pilot loaded despite mismatches gets only the tolerant check, so its unavailable content
    // does not fail; any other pilot must fit the active registry and pins.
    if (host.tolerant_load) {
        pilot.validate_tolerant();
    } else {
        pilot.validate(host.active_mods.registry, host.active_mods.pins);
    }
}

void leave_mods(Host& host) {
    // This has to run before the screen changes, because it only saves while the current screen is
    // still Mods; show and go both call it first.
    if (host.screen == Screen::Mods) host.mod_selection = host.selection;
}

void show(Host& host, Screen screen) {
    leave_mods(host);
    host.screen = screen;
    host.selection = 0;
}

std::size_t last_row(const Host& host) {
    const std::size_t count = host.rows().size();
    return count == 0 ? 0 : count - 1;
}

// Two fixed rows (apply and rescan) plus one per installed mod, matching the Mods row list; the
// count is never below 2, so subtracting 1 from it cannot wrap.
std::size_t mods_row_count(const Host& host) { return 2 + host.discovery.installed.size(); }

void play_hangar_music(Host& host) { host.music_with_loop(assets::names::hangar_score, true); }
void play_main_menu_music(Host& host) { host.music_with_loop(assets::names::main_menu_score, true); }

namespace {

// The Mods selection as kept, within the rows the screen has now.
std::size_t kept_mods_selection(const Host& host) { return std::min(host.mod_selection, mods_row_count(host) - 1); }

void main_menu(Host& host) {
    show(host, Screen::Title);
    play_main_menu_music(host);
}

}  // namespace

void Host::go(Screen next) {
    leave_mods(*this);
    screen = next;
    if (next == Screen::Mods) {
        selection = kept_mods_selection(*this);
        return;
    }
    selection = 0;
    // Unlike show, this resets the shop to buying mode when Shop opens and rebuilds the cached
    // slot labels when LoadPilot opens.
    if (next == Screen::Shop) shop_sell = false;
    if (next == Screen::LoadPilot) slot_list = slot_labels(slots());
}

void Host::back() {
    switch (screen) {
        case Screen::Title:
        case Screen::Hangar:
        case Screen::Help:
        case Screen::LoadPilot: main_menu(*this); break;
        case Screen::PilotEditor: cancel_pilot_form(); break;
        case Screen::MissionSelect:
        case Screen::Shop:
        case Screen::Inventory: hangar(); break;
        case Screen::ShopDetails: {
            std::size_t row = 0;
            if (shop_detail_item) {
                const std::vector<content::ContentId> ids = shop_ids();
                const auto found = std::find(ids.begin(), ids.end(), *shop_detail_item);
                // Shop row 0 is the mode switch, so item index 2 becomes row 3; an item no longer
                // listed leaves the selection on row 0.
                if (found != ids.end()) row = 1 + static_cast<std::size_t>(found - ids.begin());
            }
            // The screen is set directly rather than through go, which would reset the shop to
            // buying mode.
            screen = Screen::Shop;
            selection = row;
            break;
        }
        case Screen::Mods:
            if (world) {
                show(*this, Screen::Paused);
            } else {
                main_menu(*this);
            }
            break;
        case Screen::Options:
            if (!preview) config.save(paths);
            go(options_return);
            break;
        case Screen::Flight: show(*this, Screen::Paused); break;
        case Screen::Paused: show(*this, Screen::Flight); break;
        case Screen::Report:
            return_main();
            // The report leads on to the hangar only when no pilot load is waiting.
            if (screen == Screen::Title) hangar();
            break;
        case Screen::Controls:
        case Screen::Credits: show(*this, Screen::Help); break;
        case Screen::ImportLegacy: go(Screen::LoadPilot); break;
        case Screen::ConfirmDisable:
            disable_plan.reset();
            status = "Mod selection unchanged";
            // Returns to Mods with the selection kept from before, clamped to the current mod
            // count.
            screen = Screen::Mods;
            selection = kept_mods_selection(*this);
            break;
        case Screen::ConfirmLoad: cancel_pilot_load(); break;
        case Screen::Diagnostics:
            go(diagnostics_return);
            // go zeroed the selection; the remembered row is clamped because the screen it returns
            // to may now have fewer rows.
            selection = std::min(diagnostics_return_selection, last_row(*this));
            break;
        case Screen::Bindings:
            pending_rebind.reset();
            if (!preview) config.save(paths);
            show(*this, Screen::Options);
            break;
        case Screen::Movie: finish_movie(); break;
    }
    play_ui_sound(sounds::menu);
}

void Host::hangar() {
    show(*this, Screen::Hangar);
    play_hangar_music(*this);
}

void Host::return_main() {
    world.reset();
    tick_accumulator = 0;
    // The four-iterator std::equal also compares lengths, so an added or removed mod counts as a
    // difference, as does a reorder.
    const bool order_differs =
        !std::equal(active_mods.pins.begin(), active_mods.pins.end(), mod_order.begin(), mod_order.end(),
                    [](const modding::ModPin& pin, const std::string& id) { return pin.id == id; });
    if (order_differs) {
        // Deliberate: a failed apply never stops the way back; the requested
        // order stays pending and the next return tries again.
        try {
            apply_mods();
        } catch (const core::Error& error) {
            status = fmt::format("Mod changes pending: {}", error.what());
        }
    }
    show(*this, pending_load ? Screen::ConfirmLoad : Screen::Title);
    play_main_menu_music(*this);
}

void Host::require_pilot() const {
    refuse_blocked(*this);
    validate_pilot(*this, pilot);
}

void Host::move_selection(std::int32_t step) {
    if (screen == Screen::PilotEditor && pilot_form) pilot_form->active_field.reset();
    const auto last = static_cast<std::int64_t>(last_row(*this));
    // Signed arithmetic stops row 0 plus a step of -1 from wrapping; it clamps to 0, and on a
    // 7-row screen row 6 plus 1 stays at 6 and plays no sound.
    const std::int64_t next = std::clamp(static_cast<std::int64_t>(selection) + step, std::int64_t{0}, last);
    if (static_cast<std::size_t>(next) == selection) return;
    selection = static_cast<std::size_t>(next);
    play_ui_sound(sounds::menu);
}

}  // namespace desktop
