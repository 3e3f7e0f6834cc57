#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "desktop/host/host.hpp"

// What the menu verbs share among themselves: the refusal of a blocked
// pilot, the pilot check, screen switches, the ID pictures and the probes of
// slot files. Only src/desktop/ includes this.
namespace desktop {

// ---- The pilot ----------------------------------------------------------------

// "{reason}. Restore matching mods, ...": why a blocked pilot may not change.
core::Error blocked_error(std::string_view reason);
// Throws blocked_error while the host has a blocked reason.
void refuse_blocked(const Host& host);
// The pilot check of the host: tolerant after a tolerant load, else against
// the active content and pins.
void validate_pilot(const Host& host, const persistence::Pilot& pilot);

// ---- Screens ------------------------------------------------------------------

// Keeps the Mods screen's selection before the screen changes.
void leave_mods(Host& host);
// Leaves Mods, shows `screen` with the selection at 0; nothing else.
void show(Host& host, Screen screen);
// The last row index of the current screen (0 without rows).
std::size_t last_row(const Host& host);
// Apply, Rescan, then one row per installed mod.
std::size_t mods_row_count(const Host& host);

void play_hangar_music(Host& host);
void play_main_menu_music(Host& host);

// ---- ID pictures ----------------------------------------------------------------

inline constexpr std::uint32_t picture_count = 4;
// The picture a stored portrait value shows: 0..3 as themselves, the stored
// values of pictures 1..3 as those, anything else as picture 0.
std::uint32_t picture_of_portrait(std::int64_t value);
// The value stored for a picture; above 3 counts as 3.
std::int32_t portrait_of_picture(std::uint32_t picture);

// ---- Slot files -------------------------------------------------------------------

// Slots 0 to 999: "pilot-0000.json" to "pilot-0999.json".
inline constexpr std::uint32_t slot_count = 1000;

// Whether the path has a directory entry of its own (a dangling link has).
bool has_entry(const std::filesystem::path& path);
// Whether the path's metadata reads, links followed (a dangling link has none).
bool has_metadata(const std::filesystem::path& path);

// "pilot-{:04}-before-mod-change-{}.json": the one-time backup of a slot file.
std::string backup_name(std::uint32_t slot, std::string_view bytes);

// Writes `bytes` as a new file at `target` unless a file of that name
// already exists, which is then kept. False when it was kept.
bool publish_new(const std::filesystem::path& target, std::string_view bytes);

}  // namespace desktop
