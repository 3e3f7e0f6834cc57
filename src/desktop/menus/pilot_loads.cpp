/*
 * Opens a saved pilot. A save that fits the active mods loads straight into the hangar; a save
 * with differences waits in pending_load on the ConfirmLoad screen until it is loaded or
 * cancelled.
 */
#include "desktop/menus/menus.hpp"

namespace desktop {

void Host::request_pilot_load(std::uint32_t requested, Screen return_screen) {
    persistence::PilotLoad load =
        persistence::Pilot::inspect_load(paths.save_path(requested), active_mods.registry, active_mods.pins);
    // An empty compatibility result means there are no differences to review.
    if (load.compatibility.empty()) {
        load_pilot_into_hangar(std::move(load).confirm_load(), requested, false);
        return;
    }
    pending_load = PendingPilotLoad{std::move(load), requested, return_screen};
    status = "Review differences. Loading keeps unavailable content";
    show(*this, Screen::ConfirmLoad);
}

void Host::cancel_pilot_load() {
    const Screen back_to = pending_load ? pending_load->return_screen : Screen::Title;
    pending_load.reset();
    status = "Pilot load cancelled; save unchanged";
    go(back_to);
}

void Host::load_pilot_into_hangar(persistence::Pilot loaded, std::uint32_t loaded_slot, bool tolerant) {
    // Script state and difficulty follow the loaded pilot; clearing backup_made lets the next
    // write of a tolerantly loaded pilot back up its file again.
    active_mods.scripts.set_states(loaded.script_state);
    active_mods.scripts.set_generators(loaded.script_rng);
    config.difficulty = loaded.difficulty;
    pilot = std::move(loaded);
    slot = loaded_slot;
    blocked_reason.reset();
    tolerant_load = tolerant;
    backup_made = false;
    pending_load.reset();
    status = tolerant ? fmt::format("Loaded slot {:04}; unavailable content retained", slot)
                      : fmt::format("Loaded pilot slot {:04}", slot);
    hangar();
}

}  // namespace desktop
