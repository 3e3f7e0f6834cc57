/*
 * Works out the engine's per-user directories from environment variables. The argument-free
 * discover reads the process environment through std::getenv and forwards to the overload that
 * takes an Environment. That overload uses the Windows-style variables when any of USERPROFILE,
 * APPDATA or LOCALAPPDATA is non-empty, and the XDG-style ones otherwise, throwing core::Error
 * when no roaming or local base can be formed. data and config share one folder below the roaming
 * base, cache sits below the local base, and legacy names the game's folder beside data.
 * under_profile_root instead puts all four below one given root.
 */
#include "persistence/paths.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "core/error.hpp"

namespace persistence {

namespace {

constexpr std::string_view engine_folder = "MorvayPlimsen";
constexpr std::string_view cache_folder = "MorvayPlimsen/cache";
constexpr std::string_view game_folder = "Morvay";

constexpr std::string_view roaming_missing = "APPDATA and USERPROFILE are unset; cannot locate Windows saves";
constexpr std::string_view local_missing = "LOCALAPPDATA and USERPROFILE are unset; cannot locate Windows cache";

std::optional<std::filesystem::path> variable(const Environment& environment, std::string_view name) {
    auto value = environment(name);
    // Turning empty values into nullopt here means every caller treats "set but empty" the same as
    // unset.
    if (!value || value->empty()) return std::nullopt;
    return std::filesystem::path(*value);
}

// `primary` when set, else `fallback_suffix` below `base` when that is set.
std::optional<std::filesystem::path> either(const std::optional<std::filesystem::path>& primary,
                                            const std::optional<std::filesystem::path>& base,
                                            std::string_view fallback_suffix) {
    if (primary) return primary;
    if (base) return *base / fallback_suffix;
    return std::nullopt;
}

}  // namespace

Paths Paths::discover() {
    return discover([](std::string_view name) -> std::optional<std::string> {
        // A null pointer from getenv is the unset case of the Environment contract.
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    });
}

Paths Paths::discover(const Environment& environment) {
    const auto profile = variable(environment, "USERPROFILE");
    const auto appdata = variable(environment, "APPDATA");
    const auto local_appdata = variable(environment, "LOCALAPPDATA");

    std::optional<std::filesystem::path> roaming;
    std::optional<std::filesystem::path> local;
    // With only USERPROFILE=/u set, roaming is /u/AppData/Roaming and local is /u/AppData/Local.
    if (profile || appdata || local_appdata) {
        roaming = either(appdata, profile, "AppData/Roaming");
        // This is reachable: with only LOCALAPPDATA set there is neither APPDATA nor a profile to
        // fall back on, so the roaming error is thrown.
        if (!roaming) throw core::Error(std::string(roaming_missing));
        local = either(local_appdata, profile, "AppData/Local");
        if (!local) throw core::Error(std::string(local_missing));
    } else {
        // Elsewhere the same folders live where the desktop keeps user data
        // and caches.
        const auto home = variable(environment, "HOME");
        // With HOME=/h and neither XDG variable, roaming is /h/.local/share and local is
        // /h/.cache; with no HOME and no XDG_DATA_HOME the roaming error is thrown first.
        roaming = either(variable(environment, "XDG_DATA_HOME"), home, ".local/share");
        if (!roaming) throw core::Error(std::string(roaming_missing));
        local = either(variable(environment, "XDG_CACHE_HOME"), home, ".cache");
        if (!local) throw core::Error(std::string(local_missing));
    }
    // data and config resolve to the same directory here, and differ only under a profile root.
    return Paths{
        .data = *roaming / engine_folder,
        .config = *roaming / engine_folder,
        .cache = *local / cache_folder,
        .legacy = *roaming / game_folder,
    };
}

Paths Paths::under_profile_root(const std::filesystem::path& root) {
    return Paths{.data = root / "data", .config = root / "config", .cache = root / "cache", .legacy = root / "legacy"};
}

std::filesystem::path Paths::mods() const { return data / "mods"; }

std::filesystem::path Paths::save_path(std::uint64_t slot) const {
    // {:04} pads to at least four digits, so slot 7 gives pilot-0007.json and slot 12345 gives
    // pilot-12345.json.
    return data / fmt::format("pilot-{:04}.json", slot);
}

}  // namespace persistence
