#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace persistence {

// One environment variable's value, or nothing when it is unset.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

// The engine's per-user directories. Finding them creates nothing; the first
// atomic_write below one creates it.
struct Paths {
    std::filesystem::path data;    // pilot slots and their backups, the default mods directory
    std::filesystem::path config;  // "config.toml"
    std::filesystem::path cache;   // derived artwork
    std::filesystem::path legacy;  // the game's own per-user folder

    // From the process environment.
    static Paths discover();
    // From `environment`: APPDATA, LOCALAPPDATA and USERPROFILE; when none of
    // the three is set, XDG_DATA_HOME, XDG_CACHE_HOME and HOME. An empty
    // value counts as unset.
    static Paths discover(const Environment& environment);

    // Every directory below one root, as the command line's profile root asks.
    static Paths under_profile_root(const std::filesystem::path& root);

    std::filesystem::path mods() const;
    // "pilot-{:04}.json" in `data`.
    std::filesystem::path save_path(std::uint64_t slot) const;

    friend bool operator==(const Paths&, const Paths&) = default;
};

}  // namespace persistence
