/*
 * Turns configured bindings into scancode lists, labels and key matches, and samples one tick of
 * simulation input. Every query goes through `binding_keys`, which looks the action up in
 * `config.bindings` and converts the stored name. `sample_input` first fills the fields from the
 * keyboard, then overwrites them from the mouse or the controller according to the control
 * setting.
 */
#include <algorithm>

#include "desktop/host/scancodes.hpp"
#include "desktop/host/shell.hpp"

namespace desktop {

namespace {

constexpr std::uint32_t left_shift = 225;
constexpr std::uint32_t left_alt = 226;
constexpr std::uint32_t right_shift = 229;
constexpr std::uint32_t right_alt = 230;

// An unbound action, or a name that does not convert, yields no key.
std::optional<std::uint32_t> bound_key(const persistence::Config& config, std::string_view action) {
    const auto found = config.bindings.find(std::string(action));
    if (found == config.bindings.end()) return std::nullopt;
    return scancode_from_name(found->second);
}

}  // namespace

std::vector<std::uint32_t> binding_keys(const persistence::Config& config, std::string_view action) {
    const auto key = bound_key(config, action);
    if (!key) return {};
    std::vector<std::uint32_t> keys{*key};
    // Cycling on Left Alt also answers to the other Alt and both Shifts that
    // no other action uses.
    if (action == "cycle" && *key == left_alt) {
        for (const std::uint32_t extra : {right_alt, left_shift, right_shift}) {
            const bool taken = std::any_of(config.bindings.begin(), config.bindings.end(), [&](const auto& entry) {
                return entry.first != "cycle" && scancode_from_name(entry.second) == extra;
            });
            if (!taken) keys.push_back(extra);
        }
    }
    return keys;
}

std::string binding_label(const persistence::Config& config, std::string_view action) {
    const auto keys = binding_keys(config, action);
    // The short label is used only when all three extras were free. Otherwise each key is named.
    if (keys == std::vector<std::uint32_t>{left_alt, right_alt, left_shift, right_shift}) return "Alt / Shift";
    // A binding whose name did not convert is shown as stored.
    if (keys.empty()) {
        const auto found = config.bindings.find(std::string(action));
        return found == config.bindings.end() ? "unbound" : found->second;
    }
    std::string label;
    for (const std::uint32_t key : keys) {
        if (!label.empty()) label += " / ";
        label += scancode_name(key);
    }
    return label;
}

bool binding_matches(const persistence::Config& config, std::string_view action, std::optional<std::uint32_t> scancode) {
    if (!scancode) return false;
    const auto keys = binding_keys(config, action);
    return std::find(keys.begin(), keys.end(), *scancode) != keys.end();
}

simulation::Input sample_input(const Host& host, const DeviceState& devices, bool smoke, bool cycle, bool bomb) {
    const persistence::Config& config = host.config;
    const auto pressed = [&](std::string_view action) {
        for (const std::uint32_t key : binding_keys(config, action)) {
            // Scancodes outside the keyboard array count as not pressed.
            if (key < devices.keyboard.size() && devices.keyboard[key] != 0) return true;
        }
        return false;
    };
    simulation::Input input;
    input.horizontal = static_cast<std::int32_t>(pressed("right")) - static_cast<std::int32_t>(pressed("left"));
    input.vertical = static_cast<std::int32_t>(pressed("down")) - static_cast<std::int32_t>(pressed("up"));
    // `smoke` forces fire only on the flight screen.
    input.fire = pressed("fire") || (smoke && host.screen == Screen::Flight);
    input.special = pressed("special");
    input.cycle = cycle;
    input.bomb = bomb;
    if (config.control == "mouse") {
        const Rect view = viewport(devices.window_width, devices.window_height, config.aspect_correct);
        // The viewport is never empty, so the division is safe even while
        // the window is minimised.
        const auto map = [](std::int64_t cursor, std::int64_t origin, std::int64_t size, std::int64_t span) {
            // Maps a window coordinate onto the 320x200 screen and subtracts 16. For a view at x 0
            // with width 640, cursor 320 gives 320 * 320 / 640 - 16 = 144.
            return static_cast<std::int32_t>((cursor * span - origin * span) / size - 16);
        };
        input.pointer = simulation::Point{map(devices.mouse_x, view.x, view.width, 320),
                                          map(devices.mouse_y, view.y, view.height, 200)};
        input.fire = devices.mouse_left;
        input.special = devices.mouse_right;
    } else if (config.control == "controller" && devices.controller) {
        const ControllerState& pad = *devices.controller;
        // Stick values beyond ±8000 count as a direction. The d-pad is used on an axis only while
        // the stick is inside that dead zone.
        const auto axis = [](std::int32_t value) { return value >= 8001 ? 1 : value <= -8001 ? -1 : 0; };
        const std::int32_t x = axis(pad.axis_x);
        const std::int32_t y = axis(pad.axis_y);
        input.horizontal = x != 0 ? x : static_cast<std::int32_t>(pad.right) - static_cast<std::int32_t>(pad.left);
        input.vertical = y != 0 ? y : static_cast<std::int32_t>(pad.down) - static_cast<std::int32_t>(pad.up);
        input.fire = pad.a;
        input.special = pad.b;
    }
    return input;
}

}  // namespace desktop
