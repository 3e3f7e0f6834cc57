#pragma once

#include <array>
#include <filesystem>
#include <string_view>

#include "core/error.hpp"
#include "modding/mod_pin.hpp"
#include "persistence/paths.hpp"
#include "persistence/pilot.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/legacy_save.hpp"

// Per-user folders prepared for the start of the desktop: a slot-0 pilot that
// differs from the active mods, a slot-0 file that does not read, or only
// the game's own first save. The window-less start-up tests and the smoke
// runs of the program use the same folders.
namespace menus_test {

inline constexpr std::array<std::string_view, 3> start_profiles = {"mismatch", "unreadable", "legacy"};

inline void prepare_profile(const persistence::Paths& paths, std::string_view kind) {
    if (kind == "mismatch") {
        persistence::Pilot pilot = persistence::Pilot::make_default();
        pilot.name = "Ann Example";
        pilot.callsign = "ACE!";
        pilot.mods.push_back(modding::ModPin{"ghost", "1.0.0", std::string(64, 'a')});
        pilot.save(paths.save_path(0));
    } else if (kind == "unreadable") {
        const std::string_view text = "{\"name\": ";
        synthetic::write_file(paths.save_path(0),
                                 std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    } else if (kind == "legacy") {
        synthetic::LegacySave save;
        save.name = synthetic::to_bytes("Old Timer");
        save.callsign = synthetic::to_bytes("VET");
        synthetic::write_file(paths.legacy / "CHAR0000.FIL", save.bytes());
    } else {
        throw core::Error::format("no start profile {}", kind);
    }
}

}  // namespace menus_test
