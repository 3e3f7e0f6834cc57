/*
 * Dispatches a menu activation to the handler for the current screen, and each handler reads
 * host.selection as a row index and performs that row's action on the host. activate returns false
 * only for row 7 of the title screen, which tells the caller to stop running; every other
 * activation returns true. Host::choose wraps activate: a core::Error plays the warning sound and
 * propagates to the caller, and any other outcome plays the menu sound. Several handlers end on
 * another screen through show or host.go, which reset the selection to 0.
 */
#include <algorithm>

#include <fmt/ranges.h>

#include "desktop/menus/menus.hpp"
#include "desktop/menus/verbs.hpp"
#include "modding/discovery.hpp"

namespace desktop {

namespace {

// Rows of the pilot form.
constexpr std::size_t name_row = 0;
// The row index is stored directly as form.active_field, so the name and callsign rows double as
// field numbers 0 and 1.
constexpr std::size_t callsign_row = 1;
constexpr std::size_t picture_row = 2;

// Rows of the options that do more than change a setting.
constexpr std::size_t bindings_row = 11;
// Options rows not listed here are handed to adjust_option as a setting index.
constexpr std::size_t save_settings_row = 13;
constexpr std::size_t return_row = 14;
// The restore row sits just after the last action row: with N binding actions, rows 0 to N-1
// rebind and row N restores the defaults.
constexpr std::size_t restore_bindings_row = binding_actions.size();

// Load Pilot rows: 0 is New pilot, 1 is the legacy import, and slot row r shows slot_list[r - 2].
constexpr std::size_t first_slot_row = 2;

// Throws before anything is written, so Host::choose plays the warning sound and no settings file
// changes.
void no_saving_in_preview(const Host& host) {
    if (host.preview) throw core::Error("Saving is disabled in preview mode");
}

void choose_title(Host& host) {
    switch (host.selection) {
        case 0:
            // A blocked pilot whose file is there gets another look at it,
            // with the differences shown when it loads with any.
            if (host.blocked_reason && has_metadata(host.paths.save_path(host.slot))) {
                host.request_pilot_load(host.slot, Screen::Title);
                return;
            }
            // If require_pilot throws, hangar is never reached and the error goes up through
            // Host::choose.
            host.require_pilot();
            host.hangar();
            return;
        case 1: host.begin_pilot_form(true); return;
        case 2: host.go(Screen::LoadPilot); return;
        case 3:
            show(host, Screen::Options);
            host.options_return = Screen::Title;
            return;
        case 4: host.go(Screen::Mods); return;
        case 5: show(host, Screen::Help); return;
        // The Title screen is passed as the screen to come back to once the intro ends.
        case 6: host.start_original_intro(Screen::Title); return;
        default: return;
    }
}

void choose_hangar(Host& host) {
    switch (host.selection) {
        // Row 0 starts the mission id stored in the pilot.
        case 0: host.start(content::ContentId(host.pilot.mission)); return;
        case 1: show(host, Screen::MissionSelect); return;
        case 2:
            show(host, Screen::Shop);
            // The shop always opens in buy mode, whatever mode it was left in.
            host.shop_sell = false;
            host.play_ui_sound(sounds::door);
            return;
        case 3: show(host, Screen::Inventory); return;
        case 4: host.save_pilot_action(); return;
        case 5: host.begin_pilot_form(false); return;
        case 6: host.return_main(); return;
        default: return;
    }
}

void choose_paused(Host& host) {
    switch (host.selection) {
        case 0: show(host, Screen::Flight); return;
        case 1:
            show(host, Screen::Options);
            host.options_return = Screen::Paused;
            return;
        case 2: host.go(Screen::Mods); return;
        case 3: host.save_pilot_action(); return;
        case 4: host.return_main(); return;
        default: return;
    }
}

void choose_pilot_form(Host& host) {
    if (!host.pilot_form) return;
    PilotForm& form = *host.pilot_form;
    // With the difficulty row at d, a new pilot has commit at d+1 and cancel at d+2; an edited
    // pilot has no difficulty row, so commit is d and cancel is d+1.
    const std::size_t commit_row = form.creating ? form_difficulty_row + 1 : form_difficulty_row;
    const std::size_t row = host.selection;
    if (row == name_row || row == callsign_row) {
        form.active_field = static_cast<std::uint32_t>(row);
        form.replace_on_key = true;
    } else if (row == picture_row) {
        // Cycles through the four pictures: 3 wraps to 0.
        form.picture = (form.picture + 1) % picture_count;
        form.active_field.reset();
    } else if (row == form_difficulty_row && form.creating) {
        form.difficulty = (form.difficulty + 1) % difficulty_count;
        form.active_field.reset();
    } else if (row == commit_row) {
        host.commit_pilot_form();
    } else if (row == commit_row + 1) {
        host.cancel_pilot_form();
    }
}

void choose_mission(Host& host) {
    const std::vector<content::ContentId> missions = host.missions();
    // A selection past the end of the list does nothing.
    if (host.selection < missions.size()) host.start(missions[host.selection]);
}

void choose_shop(Host& host) {
    if (host.selection == 0) {
        host.toggle_shop_mode();
        return;
    }
    const std::vector<content::ContentId> ids = host.shop_ids();
    // Row 0 was handled above, so selection - 1 cannot wrap here; rows past the item list are
    // ignored.
    if (host.selection - 1 >= ids.size()) return;
    const content::ContentId& item = ids[host.selection - 1];
    const bool selling = host.shop_sell;
    const content::Registry& registry = host.active_mods.registry;
    // edit_pilot works on a copy, so a buy or sell that throws leaves the pilot unchanged and
    // skips the status and the sound below.
    host.edit_pilot(
        [&](persistence::Pilot& pilot) { selling ? pilot.sell(item, registry) : pilot.buy(item, registry); });
    // A sale can shorten the list, so the selection is pulled back onto the last remaining row.
    host.selection = std::min(host.selection, last_row(host));
    host.status = selling ? "Sale complete" : "Purchase complete";
    host.play_ui_sound(sounds::bonus);
}

void choose_inventory(Host& host) {
    const std::vector<content::ContentId> ids = host.inventory_ids();
    if (host.selection >= ids.size()) return;
    const content::ContentId& item = ids[host.selection];
    const auto definition = host.active_mods.registry.items.find(item);
    // Items missing from the registry or not marked special are refused with a status message and
    // no edit.
    if (definition == host.active_mods.registry.items.end() || !definition->second.special) {
        host.status = "Primary equipment is always active";
        return;
    }
    host.edit_pilot([&](persistence::Pilot& pilot) { pilot.selected = item; });
    host.status = "Weapon equipped";
}

void choose_mods(Host& host) {
    if (host.selection == 0) {
        // With no mission under way the selection is applied at once.
        if (!host.world) {
            host.apply_mods();
            return;
        }
        // During a paused mission the selection only goes into the settings;
        // the way back to the main menu applies it.
        host.config.enabled_mods = host.mod_order;
        // In preview mode the change stays in memory only.
        if (!host.preview) host.config.save(host.paths);
        host.status = "Changes pending until the main menu";
        return;
    }
    if (host.selection == 1) {
        host.discovery = modding::discover(host.mods_dir);
        // Rescan replaces the discovery; the status lists its problems joined by "; " and is empty
        // when there are none.
        host.status = fmt::format("{}", fmt::join(host.discovery.problems, "; "));
        return;
    }
    const std::vector<std::string> ids = host.mod_ids();
    // Rows from first_mod_row on map to installed mod ids; rows past the list are ignored.
    if (host.selection - first_mod_row < ids.size()) toggle_mod(host, ids[host.selection - first_mod_row]);
}

void choose_options(Host& host) {
    switch (host.selection) {
        case bindings_row: show(host, Screen::Bindings); return;
        case save_settings_row:
            no_saving_in_preview(host);
            host.config.save(host.paths);
            host.status = "Settings saved";
            return;
        case return_row: host.back(); return;
        // Every other row is a setting, stepped forward by 1.
        default: adjust_option(host.config, host.selection, 1); return;
    }
}

void choose_bindings(Host& host) {
    if (host.selection < binding_actions.size()) {
        const std::string_view action = binding_actions[host.selection];
        // The action name waits in pending_rebind until a key arrives; the status tells the player
        // what to press.
        host.pending_rebind = std::string(action);
        host.status = fmt::format("Press a key for {}; ESC cancels", action);
    } else if (host.selection == restore_bindings_row) {
        // The restored bindings stay in memory even when saving them fails.
        host.config.bindings = persistence::Config::default_bindings();
        if (!host.preview) host.config.save(host.paths);
        host.status = "Default bindings restored";
    }
}

void choose_load_pilot(Host& host) {
    if (host.selection == 0) {
        host.begin_pilot_form(true);
    } else if (host.selection == 1) {
        show(host, Screen::ImportLegacy);
        // The import screen opens even when there are no legacy saves, and the status explains the
        // empty list.
        if (host.legacy_slots(host.paths.legacy).empty()) {
            host.status = fmt::format("No CHARxxxx.FIL pilots in {}", host.paths.legacy.string());
        }
    } else if (host.selection - first_slot_row < host.slot_list.size()) {
        // The pair's first member is the slot number; LoadPilot is the screen to come back to.
        host.request_pilot_load(host.slot_list[host.selection - first_slot_row].first, Screen::LoadPilot);
    }
}

void choose_confirm_disable(Host& host) {
    if (host.selection == 0) {
        // Moving from an optional leaves it engaged, so the reset is needed to clear the plan.
        std::optional<mod_selection::DisablePlan> plan = std::move(host.disable_plan);
        host.disable_plan.reset();
        if (plan) {
            host.mod_order = std::move(plan->remaining);
            // The new order only becomes active once the player chooses Apply selections on the
            // Mods screen.
            host.status = fmt::format("Deselected {}. Choose Apply selections", fmt::join(plan->removed, ", "));
        }
        host.go(Screen::Mods);
    } else if (host.selection == 1) {
        host.disable_plan.reset();
        host.status = "Mod selection unchanged";
        host.go(Screen::Mods);
    }
}

void choose_confirm_load(Host& host) {
    if (host.selection == 0) {
        host.cancel_pilot_load();
    } else if (host.selection == 1) {
        // A missing pending load throws, so Host::choose plays the warning sound.
        if (!host.pending_load) throw core::Error("No pending pilot load");
        // The pending load is taken and cleared before loading, so a load that throws leaves no
        // pending load behind.
        PendingPilotLoad pending = std::move(*host.pending_load);
        host.pending_load.reset();
        host.load_pilot_into_hangar(std::move(pending.load).confirm_load(), pending.slot, true);
    }
}

}  // namespace

bool activate(Host& host) {
    switch (host.screen) {
        case Screen::Title:
            // Row 7 of the title screen is the only activation that asks the caller to stop.
            if (host.selection == 7) return false;
            choose_title(host);
            break;
        case Screen::Hangar: choose_hangar(host); break;
        case Screen::Help:
            if (host.selection == 0) show(host, Screen::Controls);
            if (host.selection == 1) show(host, Screen::Credits);
            if (host.selection == 2) host.return_main();
            break;
        case Screen::Paused: choose_paused(host); break;
        case Screen::Report:
            // When return_main leaves the host on the title screen, the report goes on to the
            // hangar.
            host.return_main();
            if (host.screen == Screen::Title) host.hangar();
            break;
        case Screen::PilotEditor: choose_pilot_form(host); break;
        case Screen::MissionSelect: choose_mission(host); break;
        case Screen::Shop: choose_shop(host); break;
        case Screen::Inventory: choose_inventory(host); break;
        case Screen::Mods: choose_mods(host); break;
        case Screen::Options: choose_options(host); break;
        case Screen::Bindings: choose_bindings(host); break;
        case Screen::LoadPilot: choose_load_pilot(host); break;
        case Screen::ImportLegacy: import_selected_save(host); break;
        case Screen::ConfirmDisable: choose_confirm_disable(host); break;
        case Screen::ConfirmLoad: choose_confirm_load(host); break;
        // These screens have no row action; activating them only plays the menu sound.
        case Screen::ShopDetails:
        case Screen::Flight:
        case Screen::Controls:
        case Screen::Credits:
        case Screen::Diagnostics:
        case Screen::Movie: break;
    }
    return true;
}

// A core::Error plays the warning sound and is rethrown, skipping the menu sound; other exception
// types pass through with no sound.
bool Host::choose() {
    bool keep_running = true;
    try {
        keep_running = activate(*this);
    } catch (const core::Error&) {
        play_ui_sound(sounds::warning);
        throw;
    }
    play_ui_sound(sounds::menu);
    return keep_running;
}

}  // namespace desktop
