#include "core/file_context.hpp"
#include "core/read_file.hpp"
#include "core/sha256.hpp"
#include "desktop/menus/menus.hpp"

namespace desktop {

namespace {

// As the pilot reader's own limit: far above any pilot the engine writes.
constexpr std::uint64_t max_slot_file_bytes = 64 * 1024 * 1024;
constexpr std::size_t backup_digest_digits = 12;

}  // namespace

std::string backup_name(std::uint32_t slot, std::string_view bytes) {
    return fmt::format("pilot-{:04}-before-mod-change-{}.json", slot,
                       core::sha256_hex(bytes).substr(0, backup_digest_digits));
}

void Host::edit_pilot(const std::function<void(persistence::Pilot&)>& edit) {
    refuse_blocked(*this);
    validate_pilot(*this, pilot);
    check_saved_slot();
    persistence::Pilot copy = pilot;
    edit(copy);
    copy.merge_runtime_snapshot(active_mods.pins, active_mods.scripts.states(), active_mods.scripts.generators());
    validate_pilot(*this, copy);
    if (!preview) write_pilot(copy);
    pilot = std::move(copy);
}

void Host::write_pilot(const persistence::Pilot& written) {
    const std::filesystem::path target = paths.save_path(slot);
    // Plain metadata: a missing file leaves nothing to back up, and the
    // flag stays clear until a write finds one.
    if (tolerant_load && !backup_made && has_metadata(target)) {
        const std::string bytes = core::with_path(
            target, [&] { return core::read_bounded_text(target, max_slot_file_bytes, "pilot file exceeds 64 MiB"); });
        const std::filesystem::path backup = paths.data / backup_name(slot, bytes);
        // A backup of that name already there is kept as it is.
        if (!has_metadata(backup)) publish_new(backup, bytes);
        backup_made = true;
    }
    written.save(target);
}

void Host::check_saved_slot() {
    const std::filesystem::path path = paths.save_path(slot);
    // Link metadata: with no entry at all there is nothing to protect, while
    // a dangling link is an entry that no longer loads.
    if (!has_entry(path)) return;
    if (tolerant_load) {
        persistence::Pilot::inspect_load(path, active_mods.registry, active_mods.pins);
        return;
    }
    try {
        persistence::Pilot::load(path, active_mods.registry, active_mods.pins);
    } catch (core::Error& error) {
        error.context(fmt::format(
            "Existing pilot slot {:04} is unavailable; load matching mods or create a separate pilot", slot));
        throw;
    }
}

void Host::save_pilot_action() {
    if (preview) throw core::Error("Saving is disabled in preview mode");
    refuse_blocked(*this);
    validate_pilot(*this, pilot);
    check_saved_slot();
    if (!world) {
        edit_pilot([](persistence::Pilot&) {});
        status = fmt::format("Saved {} / slot {:04}", pilot.callsign, slot);
    } else {
        // A paused mission: the hangar's pilot, without the flight's script
        // data; its pins follow the active mods unless it was loaded despite
        // differences.
        persistence::Pilot copy = pilot;
        validate_pilot(*this, copy);
        if (!tolerant_load) copy.mods = active_mods.pins;
        write_pilot(copy);
        pilot = std::move(copy);
        status = fmt::format("Saved {} / {:04}: hangar state only", pilot.callsign, slot);
    }
    play_ui_sound(sounds::bonus);
}

}  // namespace desktop
