#include "desktop/menus/menus.hpp"
#include "desktop/menus/verbs.hpp"

namespace desktop {

void import_selected_save(Host& host) {
    const std::vector<std::filesystem::path> saves = host.legacy_slots(host.paths.legacy);
    if (host.selection >= saves.size()) return;

    std::optional<std::uint32_t> free;
    for (std::uint32_t n = 0; n < slot_count && !free; ++n) {
        // Plain metadata, links followed: a dangling link counts as free here
        // (unlike a new pilot's slot search). The save replaces the link
        // itself, so its target is never written.
        if (!has_metadata(host.paths.save_path(n))) free = n;
    }
    if (!free) throw core::Error("all pilot slots are occupied");

    // Built on the side: nothing of the host changes until it is saved.
    persistence::Pilot imported = persistence::Pilot::import_legacy(saves[host.selection], host.active_mods.registry);
    imported.mods = host.active_mods.pins;
    imported.validate(host.active_mods.registry, host.active_mods.pins);
    if (!host.preview) imported.save(host.paths.save_path(*free));

    host.active_mods.scripts.set_states(imported.script_state);
    host.active_mods.scripts.set_generators(imported.script_rng);
    host.config.difficulty = imported.difficulty;
    host.pilot = std::move(imported);
    host.slot = *free;
    host.blocked_reason.reset();
    host.tolerant_load = false;
    host.pending_load.reset();
    host.status = fmt::format("Imported {} into slot {:04}", host.pilot.callsign, host.slot);
    host.hangar();
}

}  // namespace desktop
