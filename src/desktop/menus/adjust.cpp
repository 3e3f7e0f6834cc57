/*
 * Turns a left or right step on the current screen into a change. On the options screen each row
 * cycles, toggles or steps one config setting; on the pilot editor it cycles a new pilot's
 * difficulty; on the mods screen it moves the selected mod one place in the load order. The
 * cycling helpers wrap in both directions, so any signed step lands in range, and most changes
 * play the menu sound.
 */
#include <algorithm>
#include <array>
#include <utility>

#include "desktop/menus/menus.hpp"
#include "desktop/menus/verbs.hpp"

namespace desktop {

namespace {

constexpr std::uint64_t scales = 4;
constexpr std::uint64_t max_fx_channels = 8;
constexpr std::uint8_t max_volume = 127;
constexpr std::uint8_t volume_step = 16;
constexpr std::array<std::string_view, 3> controls = {"keyboard", "mouse", "controller"};
constexpr std::pair<std::uint32_t, std::uint32_t> small_window = {1280, 720};
constexpr std::pair<std::uint32_t, std::uint32_t> large_window = {1920, 1080};

// (value + step) modulo `count`, never negative, for any value and step.
std::uint64_t cycle(std::uint64_t value, std::int64_t step, std::uint64_t count) {
    const auto count_signed = static_cast<std::int64_t>(count);
    // In C++ the remainder takes the sign of the dividend, so count is added before the second
    // modulo. With step -1 and count 4: -1 % 4 is -1, plus 4 is 3, and 3 % 4 is 3, so value 0
    // becomes 3.
    const auto step_mod = static_cast<std::uint64_t>(((step % count_signed) + count_signed) % count_signed);
    return (value % count + step_mod) % count;
}

// Values counted from 1: ((value + step - 1) modulo count) + 1.
std::uint64_t cycle_from_one(std::uint64_t value, std::int64_t step, std::uint64_t count) {
    // Scale 1 stepped by -1 with count 4 gives cycle(4, -1, 4), which is 3, plus 1 is 4, so 1
    // wraps to 4. Value 0 is treated like count.
    return cycle(value % count + count - 1, step, count) + 1;
}

std::uint8_t step_volume(std::uint8_t volume, std::int32_t direction) {
    if (direction > 0) {
        // The sum is computed in int, so nothing overflows. Going up, 120 caps at 127 and 127
        // wraps to 0; going down, 10 floors at 0 and 0 wraps to 127.
        return volume == max_volume ? 0 : static_cast<std::uint8_t>(std::min(volume + volume_step, int{max_volume}));
    }
    return volume == 0 ? max_volume : static_cast<std::uint8_t>(std::max(volume - volume_step, 0));
}

std::uint64_t control_index(std::string_view control) {
    // Any unknown control name counts as index 0, the keyboard.
    if (control == controls[2]) return 2;
    if (control == controls[1]) return 1;
    return 0;
}

void adjust_mod_priority(Host& host, std::int32_t direction) {
    if (host.selection < first_mod_row) return;
    const std::vector<std::string> ids = host.mod_ids();
    // The selected row minus first_mod_row indexes the mod ids in discovery order.
    if (host.selection - first_mod_row >= ids.size()) return;
    std::vector<std::string>& order = host.mod_order;
    const auto found = std::find(order.begin(), order.end(), ids[host.selection - first_mod_row]);
    // An installed mod that is absent from mod_order cannot be moved.
    if (found == order.end()) return;
    const auto j = static_cast<std::size_t>(found - order.begin());
    std::size_t target = j;
    if (direction < 0 && j > 0) target = j - 1;
    if (direction > 0 && j + 1 < order.size()) target = j + 1;
    // At either end of the order nothing moves and no status or sound is given.
    if (target == j) return;
    std::swap(order[j], order[target]);
    // The position shown is 1-based: a move from index 2 to index 1 of four mods reads "Load
    // priority 2 / 4".
    host.status = fmt::format("Load priority {} / {}; later overrides win", target + 1, order.size());
    host.play_ui_sound(sounds::menu);
}

}  // namespace

bool adjust_option(persistence::Config& config, std::size_t row, std::int32_t direction) {
    // A zero step changes nothing, not even the toggles, and plays no sound.
    if (direction == 0) return false;
    switch (row) {
        // The scale runs from 1 to 4 and wraps.
        case 0: config.scale = cycle_from_one(config.scale, direction, scales); return true;
        case 1: config.scanlines = !config.scanlines; return true;
        case 2: config.fullscreen = !config.fullscreen; return true;
        case 3: config.borderless = !config.borderless; return true;
        case 4: config.aspect_correct = !config.aspect_correct; return true;
        case 5: config.music_volume = step_volume(config.music_volume, direction); return true;
        case 6: config.fx_volume = step_volume(config.fx_volume, direction); return true;
        case 7:
            config.control = controls[cycle(control_index(config.control), direction, controls.size())];
            return true;
        case 8:
            // cycle reduces an out-of-range difficulty modulo difficulty_count first.
            config.difficulty = static_cast<std::uint32_t>(cycle(config.difficulty, direction, difficulty_count));
            return true;
        case 9: {
            // Only exactly 1280 x 720 switches to 1920 x 1080; any other size switches to 1280 x
            // 720.
            const bool small = std::pair(config.width, config.height) == small_window;
            std::tie(config.width, config.height) = small ? large_window : small_window;
            return true;
        }
        case 10: config.hd_mode = !config.hd_mode; return true;
        // Row 11 and any later unlisted row report no change. FX channels run from 1 to 8.
        case 12: config.fx_channels = cycle_from_one(config.fx_channels, direction, max_fx_channels); return true;
        default: return false;
    }
}

void Host::adjust(std::int32_t direction) {
    switch (screen) {
        case Screen::PilotEditor:
            // Difficulty changes only while a new pilot is being created and the difficulty row is
            // selected.
            if (selection == form_difficulty_row && pilot_form && pilot_form->creating) {
                pilot_form->difficulty =
                    static_cast<std::uint32_t>(cycle(pilot_form->difficulty, direction, difficulty_count));
                play_ui_sound(sounds::menu);
            }
            return;
        case Screen::Options:
            if (adjust_option(config, selection, direction)) play_ui_sound(sounds::menu);
            return;
        case Screen::Mods: adjust_mod_priority(*this, direction); return;
        default: return;
    }
}

}  // namespace desktop
