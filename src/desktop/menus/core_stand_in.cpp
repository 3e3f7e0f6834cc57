// Stands in for the screen model, the pilot form and the pilot transaction
// until the menus core is built. `go`, `back`, `move_selection`, `edit_pilot`
// and `create_pilot` have least forms the frame loop and the mission end can
// use; every other verb says it is not built yet. The menus core replaces
// this file.
#include <algorithm>

#include "desktop/host/host.hpp"
#include "desktop/host/not_built.hpp"

namespace desktop {

void Host::go(Screen next) {
    screen = next;
    selection = 0;
}

// Least form: Flight pauses, Paused resumes, a movie ends; elsewhere the
// main menu.
void Host::back() {
    switch (screen) {
        case Screen::Flight: go(Screen::Paused); break;
        case Screen::Paused: go(Screen::Flight); break;
        case Screen::Movie: finish_movie(); return;
        default: go(Screen::Title); break;
    }
    play_ui_sound(sounds::menu);
}

void Host::move_selection(std::int32_t step) {
    const std::size_t count = rows().size();
    const std::int64_t last = count == 0 ? 0 : static_cast<std::int64_t>(count) - 1;
    const std::int64_t next = std::clamp(static_cast<std::int64_t>(selection) + step, std::int64_t{0}, last);
    if (static_cast<std::size_t>(next) == selection) return;
    selection = static_cast<std::size_t>(next);
    play_ui_sound(sounds::menu);
}

// Least form of the pilot transaction: refuse a blocked pilot, change a
// copy, validate it, write it outside preview mode, then keep it.
void Host::edit_pilot(const std::function<void(persistence::Pilot&)>& edit) {
    if (blocked_reason) {
        throw core::Error::format(
            "{}. Restore matching mods, load a compatible pilot, or choose New pilot to create a separate pilot.",
            *blocked_reason);
    }
    persistence::Pilot copy = pilot;
    edit(copy);
    copy.merge_runtime_snapshot(active_mods.pins, active_mods.scripts.states(), active_mods.scripts.generators());
    if (tolerant_load) {
        copy.validate_tolerant();
    } else {
        copy.validate(active_mods.registry, active_mods.pins);
    }
    if (!preview) copy.save(paths.save_path(slot));
    pilot = std::move(copy);
}

// Least form: a fresh pilot in slot 0 (nothing is written in preview mode).
void Host::create_pilot(std::string name, std::string callsign, std::uint32_t) {
    persistence::Pilot fresh = persistence::Pilot::make_default();
    fresh.name = std::move(name);
    fresh.callsign = std::move(callsign);
    fresh.difficulty = config.difficulty;
    fresh.mods = active_mods.pins;
    fresh.validate(active_mods.registry, active_mods.pins);
    if (!preview) fresh.save(paths.save_path(0));
    pilot = std::move(fresh);
    slot = 0;
    blocked_reason.reset();
    tolerant_load = false;
    backup_made = false;
    active_mods.scripts.set_states(pilot.script_state);
    active_mods.scripts.set_generators(pilot.script_rng);
}

void Host::hangar() { not_built("hangar"); }
void Host::return_main() { not_built("return_main"); }
void Host::require_pilot() const { not_built("require_pilot"); }
std::vector<std::pair<std::uint32_t, std::string>> Host::slot_labels(const std::vector<std::uint32_t>&) const {
    not_built("slot_labels");
}
std::string_view Host::screen_title() const { not_built("screen_title"); }
std::string_view Host::screen_hint() const { not_built("screen_hint"); }
std::vector<content::ContentId> Host::missions() const { not_built("missions"); }
void Host::begin_pilot_form(bool) { not_built("begin_pilot_form"); }
bool Host::pilot_field_key(KeyCode) { not_built("pilot_field_key"); }
void Host::type_pilot_text(std::string_view) { not_built("type_pilot_text"); }
void Host::commit_pilot_form() { not_built("commit_pilot_form"); }
void Host::cancel_pilot_form() { not_built("cancel_pilot_form"); }
void Host::write_pilot(const persistence::Pilot&) { not_built("write_pilot"); }
void Host::check_saved_slot() { not_built("check_saved_slot"); }
void Host::save_pilot_action() { not_built("save_pilot_action"); }
void Host::request_pilot_load(std::uint32_t, Screen) { not_built("request_pilot_load"); }
void Host::cancel_pilot_load() { not_built("cancel_pilot_load"); }
void Host::load_pilot_into_hangar(persistence::Pilot, std::uint32_t, bool) { not_built("load_pilot_into_hangar"); }
std::vector<std::uint32_t> Host::slots() const { not_built("slots"); }
std::vector<std::filesystem::path> Host::legacy_slots(const std::filesystem::path&) const {
    not_built("legacy_slots");
}
void Host::apply_mods() { not_built("apply_mods"); }
std::vector<std::string> Host::mod_ids() const { not_built("mod_ids"); }

std::optional<MenuPoint> menu_point(const Host&, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    not_built("menu_point");
}
std::optional<std::size_t> menu_row_at(Screen, std::size_t, std::size_t, std::int32_t, std::int32_t) {
    not_built("menu_row_at");
}

}  // namespace desktop
