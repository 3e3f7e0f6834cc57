#include "desktop/menus/menus.hpp"

namespace desktop {

namespace {

// The current pilot as the new mods see it: the slot file when there is
// one, else the pilot in memory. Nothing of the host changes here.
persistence::PilotLoad recheck(const Host& host, const modding::ActiveMods& next) {
    const std::filesystem::path path = host.paths.save_path(host.slot);
    if (has_metadata(path)) return persistence::Pilot::inspect_load(path, next.registry, next.pins);
    host.pilot.validate_tolerant();
    return persistence::PilotLoad{host.pilot, host.pilot.compatibility_report(next.registry, next.pins)};
}

}  // namespace

void Host::apply_mods() {
    modding::ActiveMods next = modding::ActiveMods::build(base_registry, discovery, mod_order, catalog);
    persistence::Config settings = config;
    settings.enabled_mods = mod_order;
    if (!preview) settings.save(paths);

    std::optional<persistence::PilotLoad> candidate;
    std::optional<std::string> unreadable;
    try {
        candidate = recheck(*this, next);
    } catch (const core::Error& error) {
        unreadable = fmt::format("Pilot slot {:04}: {}", slot, error.what());
    }
    if (candidate && candidate->compatibility.empty()) {
        // Taken by the new runtime before anything of the host changes.
        next.scripts.set_states(candidate->pilot.script_state);
        next.scripts.set_generators(candidate->pilot.script_rng);
        pilot = std::move(*candidate).confirm_load();
        blocked_reason.reset();
        tolerant_load = false;
        pending_load.reset();
    } else if (candidate) {
        blocked_reason = "Pilot needs confirmation for the current mods";
        pending_load = PendingPilotLoad{std::move(*candidate), slot, Screen::Title};
    } else {
        // The pilot, the tolerant flag and a pending load stay as they were.
        blocked_reason = std::move(unreadable);
    }

    config = std::move(settings);
    active_mods = std::move(next);

    sound_bank.clear_mods();
    if (mod_music) play_main_menu_music(*this);
    art_cache.clear();
    menu_art.clear_briefing();

    if (pending_load) {
        status = "Mods applied; review pilot differences before loading";
        show(*this, Screen::ConfirmLoad);
    } else if (blocked_reason) {
        status = "Mods applied; choose Load / New pilot";
    } else {
        status = "Mods applied";
    }
}

std::vector<std::string> Host::mod_ids() const {
    std::vector<std::string> ids;
    ids.reserve(discovery.installed.size());
    for (const auto& [id, installed] : discovery.installed) ids.push_back(id);
    return ids;
}

}  // namespace desktop
