#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace persistence {

struct Paths;

// The settings file's name in the config directory.
inline constexpr std::string_view config_file = "config.toml";
// The game's own settings file in its per-user folder.
inline constexpr std::string_view setup_ini_file = "SETUP.INI";
// The largest of each read (1 MiB); real ones hold a few hundred bytes.
inline constexpr std::uint64_t max_config_bytes = 1048576;
inline constexpr std::uint64_t max_setup_ini_bytes = 1048576;

// The user's settings, kept in "config.toml". Fields in the order of the
// file's keys; the initial values are the defaults, which also fill every key
// a file leaves out.
struct Config {
    bool hd_mode = false;
    std::uint64_t scale = 4;  // 1 to 4 once loaded
    bool scanlines = false;
    bool fullscreen = false;
    bool borderless = false;
    bool aspect_correct = true;
    std::uint32_t width = 1280;     // 320 to 7680 once loaded
    std::uint32_t height = 720;     // 200 to 4320 once loaded
    std::uint8_t music_volume = 85;  // at most 127 once loaded
    std::uint8_t fx_volume = 85;     // at most 127 once loaded
    std::uint64_t fx_channels = 2;   // 1 to 8 once loaded
    std::string control = "keyboard";  // "keyboard", "mouse" or "controller"
    std::uint32_t difficulty = 2;      // at most 3 once loaded
    // Flight action name to SDL key name.
    std::map<std::string, std::string> bindings = default_bindings();
    std::vector<std::string> enabled_mods;  // in load order

    static std::map<std::string, std::string> default_bindings();
    static Config make_default() { return Config{}; }

    // "config.toml" from the config directory, checked and with the volumes
    // clamped; while it is missing, the import of the game's "SETUP.INI" from
    // the legacy directory. Writes nothing.
    static Config load(const Paths& paths);
    // The file that load reads: "config.toml" while it can be inspected,
    // else the game's "SETUP.INI" (which may be missing too). Load's parse
    // and check errors do not name it; its caller does.
    static std::filesystem::path source(const Paths& paths);
    // Replaces "config.toml" as a whole through atomic_write.
    void save(const Paths& paths) const;

    // The file's text by the reading rules: any subset of the fifteen keys,
    // nothing else; no range checks.
    static Config from_toml(std::string_view text);
    // The file's text: top-level keys in field order, then [bindings].
    std::string to_toml() const;

    // The game's settings file at `path`: the defaults when it is missing.
    static Config import_ini(const std::filesystem::path& path);
    // The settings that the text of an existing "SETUP.INI" gives.
    static Config from_ini(std::string_view text);

    // Replaces the game's default keys for the special weapon, its cycle and
    // the mega bomb by this engine's; with `old_bomb_b`, "B" also counts as
    // the old bomb key. Any other set of bindings stays as it is.
    void migrate_default_bindings(bool old_bomb_b);

    friend bool operator==(const Config&, const Config&) = default;
};

}  // namespace persistence
