/*
 * Loads and saves the user's settings. load asks source which file to read: config.toml while stat
 * succeeds on it, else SETUP.INI from the legacy directory. It parses that file with from_toml or
 * import_ini, then runs the default-binding migration. It refuses values outside the video,
 * channel and difficulty limits, and clamps the two volumes. save renders to_toml and replaces
 * config.toml as a whole through atomic_write.
 */
#include "persistence/config.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "core/error.hpp"
#include "core/file_context.hpp"
#include "core/read_file.hpp"
#include "core/text.hpp"
#include "core/toml_reader.hpp"
#include "core/toml_writer.hpp"
#include "persistence/atomic_write.hpp"
#include "persistence/paths.hpp"

namespace persistence {

namespace {

// The fifteen keys a file may hold, handed to expect_only before any field is read; to_toml, not
// this array, fixes the written order.
constexpr std::array<std::string_view, 15> config_keys{
    "hd_mode",      "scale",     "scanlines",   "fullscreen", "borderless", "aspect_correct", "width",
    "height",       "music_volume", "fx_volume", "fx_channels", "control",   "difficulty",     "bindings",
    "enabled_mods",
};

// Copied into a map by default_bindings, so lookups go by action name whatever order this list
// has.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> default_keys{{
    {"bomb", "Space"},
    {"cycle", "Left Alt"},
    {"down", "Down"},
    {"fire", "Left Ctrl"},
    {"left", "Left"},
    {"right", "Right"},
    {"special", "Z"},
    {"up", "Up"},
}};

// Limits the host relies on once the settings are loaded.
constexpr std::uint64_t min_scale = 1;
constexpr std::uint64_t max_scale = 4;
constexpr std::uint32_t min_width = 320;
constexpr std::uint32_t max_width = 7680;
constexpr std::uint32_t min_height = 200;
constexpr std::uint32_t max_height = 4320;
constexpr std::uint64_t min_fx_channels = 1;
constexpr std::uint64_t max_fx_channels = 8;
constexpr std::uint32_t max_difficulty = 3;
constexpr std::uint8_t max_volume = 127;

// Whether the file's metadata can be read: a missing file, or one that
// can't be inspected, counts as absent.
bool present(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Covers every bounded field except the two volumes, which load clamps instead of refusing: width
// 300 fails here, while music_volume 200 becomes 127 later.
bool within_limits(const Config& config) {
    return config.scale >= min_scale && config.scale <= max_scale && config.width >= min_width &&
           config.width <= max_width && config.height >= min_height && config.height <= max_height &&
           config.fx_channels >= min_fx_channels && config.fx_channels <= max_fx_channels &&
           config.difficulty <= max_difficulty;
}

}  // namespace

std::map<std::string, std::string> Config::default_bindings() {
    std::map<std::string, std::string> bindings;
    for (const auto& [action, key] : default_keys) bindings.emplace(action, key);
    return bindings;
}

// A key the text leaves out keeps the field's default, so an empty text gives Config{}; load does
// the range checks, not this function.
Config Config::from_toml(std::string_view text) {
    const core::toml::Value document = core::toml::parse(text);
    const core::toml::Table root(document);
    root.expect_only(config_keys);
    Config config;
    root.read("hd_mode", config.hd_mode);
    root.read("scale", config.scale);
    root.read("scanlines", config.scanlines);
    root.read("fullscreen", config.fullscreen);
    root.read("borderless", config.borderless);
    root.read("aspect_correct", config.aspect_correct);
    root.read("width", config.width);
    root.read("height", config.height);
    root.read("music_volume", config.music_volume);
    root.read("fx_volume", config.fx_volume);
    root.read("fx_channels", config.fx_channels);
    root.read("control", config.control);
    root.read("difficulty", config.difficulty);
    root.read("bindings", config.bindings);
    root.read("enabled_mods", config.enabled_mods);
    return config;
}

// enabled_mods and the other top-level keys come before the bindings table, because in TOML every
// key written after a table header belongs to that table.
std::string Config::to_toml() const {
    core::toml::Writer writer;
    writer.boolean("hd_mode", hd_mode);
    writer.integer("scale", scale);
    writer.boolean("scanlines", scanlines);
    writer.boolean("fullscreen", fullscreen);
    writer.boolean("borderless", borderless);
    writer.boolean("aspect_correct", aspect_correct);
    writer.integer("width", width);
    writer.integer("height", height);
    writer.integer("music_volume", music_volume);
    writer.integer("fx_volume", fx_volume);
    writer.integer("fx_channels", fx_channels);
    writer.string("control", control);
    writer.integer("difficulty", difficulty);
    writer.string_array("enabled_mods", enabled_mods);
    writer.string_table("bindings", bindings);
    return writer.take();
}

namespace {

// The UTF-8 check runs after with_path has returned, so only the bounded read itself is wrapped by
// it.
std::string read_utf8(const std::filesystem::path& path, std::uint64_t max_bytes, std::string_view too_large) {
    std::string text = core::with_path(path, [&] { return core::read_bounded_text(path, max_bytes, too_large); });
    core::require_utf8(text);
    return text;
}

}  // namespace

Config Config::import_ini(const std::filesystem::path& path) {
    // A missing SETUP.INI gives the defaults, which then pass load's checks unchanged.
    if (!present(path)) return Config{};
    return from_ini(read_utf8(path, max_setup_ini_bytes, "SETUP.INI exceeds 1 MiB"));
}

// Chosen by stat alone: a config.toml that exists but can't be read is still chosen, and its read
// error comes from load instead of a fallback to SETUP.INI.
std::filesystem::path Config::source(const Paths& paths) {
    std::filesystem::path own = paths.config / config_file;
    return present(own) ? own : paths.legacy / setup_ini_file;
}

Config Config::load(const Paths& paths) {
    const std::filesystem::path path = paths.config / config_file;
    const std::filesystem::path read = source(paths);
    // The path comparison picks the parser: equality means source found config.toml.
    Config config = read == path ? from_toml(read_utf8(path, max_config_bytes, "config.toml exceeds 1 MiB"))
                                 : import_ini(read);
    // Settings from a file of ours may carry "B" as the old bomb key; the
    // question is asked again since the import may have raced a first save.
    config.migrate_default_bindings(present(path));
    // Runs after either parser, so an import is held to the same limits; from_ini sets no width,
    // height or difficulty, and those keep their defaults.
    if (!within_limits(config)) throw core::Error("invalid video/difficulty settings");
    // Clamped rather than refused, so a file's 200 loads as 127.
    config.music_volume = std::min(config.music_volume, max_volume);
    config.fx_volume = std::min(config.fx_volume, max_volume);
    return config;
}

// Writes only config.toml; once that file exists, source no longer picks SETUP.INI.
void Config::save(const Paths& paths) const { atomic_write(paths.config / config_file, to_toml()); }

}  // namespace persistence
