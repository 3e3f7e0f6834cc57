/*
 * Turns the game's SETUP.INI text into a Config. from_ini first sets the game's own special, cycle
 * and bomb keys, drops a leading byte order mark and feeds each line to apply_line. apply_line
 * tracks the current section and runs the Apply function of each settings row that matches the
 * section and key. Key codes become key names through key_name, and an unknown code leaves the
 * binding as it was. Last, migrate_default_bindings swaps the game's three keys for the engine's,
 * but only when all three are still in place, and picks a free letter for the special weapon.
 */
#include <algorithm>
#include <array>
#include <optional>
#include <variant>

#include "core/parse_int.hpp"
#include "core/text.hpp"
#include "persistence/config.hpp"

// The game's "SETUP.INI": sections of `key = number` lines.
namespace persistence {

namespace {

// Returned for code 0 and for a released code, and stored like any other key name.
constexpr std::string_view unbound = "unbound";

// Key names of the game's scan codes 0 to 88 (set 1); empty where the code
// names no key the engine binds.
constexpr std::array<std::string_view, 89> scan_code_names{
    unbound, "Escape", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "", "Backspace", "Tab",
    "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "", "", "Return", "Left Ctrl",
    "A", "S", "D", "F", "G", "H", "J", "K", "L", "", "", "",
    "Left Shift", "\\", "Z", "X", "C", "V", "B", "N", "M", "", "", "", "Right Shift", "", "Left Alt", "Space",
    "CapsLock", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "", "ScrollLock",
    "Home", "Up", "PageUp", "", "Left", "", "Right", "", "End", "Down", "PageDown", "Insert", "Delete",
    "", "", "", "F11", "F12",
};

// Lies outside the table's range of 0 to 88, so key_name tests for it only after the table lookup
// fails.
constexpr std::int32_t released_code = 255;  // also unbound
// key_name masks off the low byte: 0xE048 & ~0xFF equals this prefix, so 0xE048 is looked up and
// gives Up, while 0xE148 is not looked up.
constexpr std::int32_t extended_prefix = 0xE000;

// Extended keys, written as 0xE0 followed by the code byte.
constexpr std::array<std::pair<std::int32_t, std::string_view>, 14> extended_names{{
    {0xE010, "Right Ctrl"}, {0xE01C, "Keypad Enter"}, {0xE01D, "Right Ctrl"}, {0xE038, "Right Alt"},
    {0xE047, "Home"},       {0xE048, "Up"},           {0xE049, "PageUp"},     {0xE04B, "Left"},
    {0xE04D, "Right"},      {0xE04F, "End"},          {0xE050, "Down"},       {0xE051, "PageDown"},
    {0xE052, "Insert"},     {0xE053, "Delete"},
}};

// Scan code 29 gives Left Ctrl and 0xE01D gives Right Ctrl; 13 (an empty entry) and any unlisted
// code give nullopt, and a negative code fails both range tests.
std::optional<std::string_view> key_name(std::int32_t code) {
    if (code >= 0 && code < static_cast<std::int32_t>(scan_code_names.size())) {
        const std::string_view name = scan_code_names[static_cast<std::size_t>(code)];
        if (name.empty()) return std::nullopt;
        return name;
    }
    if (code == released_code) return unbound;
    if ((code & ~0xFF) == extended_prefix) {
        for (const auto& [extended, name] : extended_names) {
            if (extended == code) return name;
        }
    }
    return std::nullopt;
}

// The game's own keys for the special weapon, its cycle and the mega bomb,
// which a file may leave unset.
constexpr std::string_view game_special = "Left Alt";
constexpr std::string_view game_cycle = "Space";
constexpr std::string_view game_bomb = "Right Shift";
// Counted as the old bomb key only when migrate_default_bindings is passed true; from_ini passes
// false.
constexpr std::string_view game_bomb_early = "B";

// The engine's keys that replace them, and the letters tried for the special
// weapon in turn.
constexpr std::string_view engine_cycle = "Left Alt";
constexpr std::string_view engine_bomb = "Space";
// Tried in this order for the special weapon; the first letter no other action holds wins, and Z
// is kept when all six are taken.
constexpr std::array<std::string_view, 6> special_letters{"Z", "X", "C", "V", "E", "F"};

// Editors that save UTF-8 may start the file with a byte order mark; left in
// place it would hide the first section header.
constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

constexpr std::int32_t min_volume = 0;
constexpr std::int32_t max_volume = 127;
constexpr std::int32_t min_channels = 1;
constexpr std::int32_t max_channels = 8;

using Apply = void (*)(Config&, std::int32_t);

// Upscaler values 2 to 4 map directly; 0, 1, negative or larger values all give scale 1.
std::uint64_t scale_of(std::int32_t upscaler) {
    return upscaler >= 2 && upscaler <= 4 ? static_cast<std::uint64_t>(upscaler) : 1;
}

std::uint8_t volume_of(std::int32_t value) {
    // Clamped before the narrowing cast, so -5 becomes 0 and 300 becomes 127 instead of wrapping
    // within the byte.
    return static_cast<std::uint8_t>(std::clamp(value, min_volume, max_volume));
}

std::uint64_t channels_of(std::int32_t value) {
    return static_cast<std::uint64_t>(std::clamp(value, min_channels, max_channels));
}

// Any value other than 1 or 2, such as 0, 7 or -1, gives keyboard.
std::string control_of(std::int32_t value) {
    switch (value) {
        case 1: return "mouse";
        case 2: return "controller";
        default: return "keyboard";
    }
}

// When the code names no key, the binding keeps its earlier value, whether a default or one of the
// game's keys seeded by from_ini.
void bind(Config& config, std::string_view action, std::int32_t code) {
    if (const auto name = key_name(code)) config.bindings[std::string(action)] = std::string(*name);
}

// One row of the table: the lowercased section and key it matches, and the function that stores
// the number.
struct Setting {
    std::string_view section;
    std::string_view key;
    Apply apply;
};

// Every setting the file can carry; anything else is ignored.
constexpr std::array<Setting, 17> settings{{
    {"keyboard", "fire", [](Config& c, std::int32_t v) { bind(c, "fire", v); }},
    {"keyboard", "moveup", [](Config& c, std::int32_t v) { bind(c, "up", v); }},
    {"keyboard", "movedn", [](Config& c, std::int32_t v) { bind(c, "down", v); }},
    {"keyboard", "moveleft", [](Config& c, std::int32_t v) { bind(c, "left", v); }},
    {"keyboard", "moveright", [](Config& c, std::int32_t v) { bind(c, "right", v); }},
    {"keyboard", "firesp", [](Config& c, std::int32_t v) { bind(c, "special", v); }},
    {"keyboard", "changesp", [](Config& c, std::int32_t v) { bind(c, "cycle", v); }},
    {"keyboard", "megafire", [](Config& c, std::int32_t v) { bind(c, "bomb", v); }},
    {"video", "upscaler", [](Config& c, std::int32_t v) { c.scale = scale_of(v); }},
    {"video", "scanlines", [](Config& c, std::int32_t v) { c.scanlines = v != 0; }},
    {"video", "fullscreen", [](Config& c, std::int32_t v) { c.fullscreen = v != 0; }},
    {"video", "borderless", [](Config& c, std::int32_t v) { c.borderless = v != 0; }},
    {"video", "aspect_ratio_correct", [](Config& c, std::int32_t v) { c.aspect_correct = v != 0; }},
    {"music", "volume", [](Config& c, std::int32_t v) { c.music_volume = volume_of(v); }},
    {"soundfx", "volume", [](Config& c, std::int32_t v) { c.fx_volume = volume_of(v); }},
    {"soundfx", "channels", [](Config& c, std::int32_t v) { c.fx_channels = channels_of(v); }},
    {"setup", "control", [](Config& c, std::int32_t v) { c.control = control_of(v); }},
}};

void apply_line(Config& config, std::optional<std::string>& section, std::string_view line) {
    line = core::trim_white_space(line);
    // A bracketed line changes the section even when the name is unknown, so the keys below it
    // match no row until the next header.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        section = core::ascii_lower(line.substr(1, line.size() - 2));
        return;
    }
    const auto equals = line.find('=');
    // Lines before the first header and lines without '=' are skipped; the key is lowercased like
    // the section, so UPSCALER under [Video] matches.
    if (equals == std::string_view::npos || !section) return;
    const std::string key = core::ascii_lower(core::trim_white_space(line.substr(0, equals)));
    const auto parsed = core::try_parse_int<std::int32_t>(core::trim_white_space(line.substr(equals + 1)));
    const auto* number = std::get_if<std::int32_t>(&parsed);
    // A value that does not parse counts as 0: fullscreen = yes turns fullscreen off, and a bad
    // key code binds the action to unbound.
    const std::int32_t value = number != nullptr ? *number : 0;
    // Every matching row is applied, so when a key repeats within a section, its last line wins.
    for (const Setting& setting : settings) {
        if (setting.section == *section && setting.key == key) setting.apply(config, value);
    }
}

// An action missing from the map counts as not holding the key.
bool holds(const Config& config, std::string_view action, std::string_view key) {
    const auto found = config.bindings.find(std::string(action));
    return found != config.bindings.end() && found->second == key;
}

}  // namespace

// The game's keys are seeded because a file may leave them unset; the migration at the end swaps
// them only if the file left all three as they were.
Config Config::from_ini(std::string_view text) {
    Config config;
    config.bindings["special"] = game_special;
    config.bindings["cycle"] = game_cycle;
    config.bindings["bomb"] = game_bomb;
    std::optional<std::string> section;  // none before the first header
    if (text.starts_with(utf8_byte_order_mark)) text.remove_prefix(utf8_byte_order_mark.size());
    // Lines end at line feeds; a carriage return before one goes with the
    // trimmed white space.
    while (!text.empty()) {
        const auto end = text.find('\n');
        apply_line(config, section, text.substr(0, end));
        // npos means the final line had no line feed; it is consumed whole, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    config.migrate_default_bindings(false);
    return config;
}

// All or nothing: cycle must be Space, special Left Alt and bomb Right Shift (or B when old_bomb_b
// is true), else nothing changes. For example, with fire on Left Ctrl and no action on Z, the
// result is special Z, cycle Left Alt and bomb Space.
void Config::migrate_default_bindings(bool old_bomb_b) {
    const bool old_bomb = holds(*this, "bomb", game_bomb) || (old_bomb_b && holds(*this, "bomb", game_bomb_early));
    if (!holds(*this, "cycle", game_cycle) || !holds(*this, "special", game_special) || !old_bomb) return;
    bindings["cycle"] = engine_cycle;
    bindings["bomb"] = engine_bomb;
    std::string_view special = special_letters.front();
    for (std::string_view letter : special_letters) {
        // The search skips the special entry itself, which still holds Left Alt, but does see the
        // new cycle and bomb keys written just above.
        const bool taken = std::any_of(bindings.begin(), bindings.end(), [&](const auto& binding) {
            return binding.first != "special" && binding.second == letter;
        });
        if (!taken) {
            special = letter;
            break;
        }
    }
    bindings["special"] = special;
}

}  // namespace persistence
