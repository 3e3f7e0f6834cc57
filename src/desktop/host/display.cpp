#include <algorithm>
#include <array>

#include "core/text.hpp"
#include "desktop/host/shell.hpp"

namespace desktop {

namespace {

// SDL's video drivers that draw into memory nobody sees. Without a display
// SDL falls back to "offscreen" rather than failing; "dummy" and "evdev"
// (dummy video with evdev input) are chosen only when named.
constexpr std::array<std::string_view, 3> windowless_drivers{"offscreen", "dummy", "evdev"};

// Whether SDL_VIDEODRIVER's text names `driver` (lower case): like SDL, a
// comma-separated list of names, each matched whole and without regard to case.
bool names_driver(std::string_view list, std::string_view driver) {
    while (true) {
        const std::size_t comma = list.find(',');
        if (core::ascii_lower(list.substr(0, comma)) == driver) return true;
        if (comma == std::string_view::npos) return false;
        list.remove_prefix(comma + 1);
    }
}

}  // namespace

core::Error no_display(std::string cause) {
    return core::Error(std::move(cause))
        .context("no display found (set DISPLAY or WAYLAND_DISPLAY, run under xvfb-run, or name "
                 "SDL_VIDEODRIVER=dummy for a run without a window; --headless flies a mission without one)");
}

void check_video_driver(std::string_view chosen, const std::optional<std::string>& named) {
    const std::string driver = core::ascii_lower(chosen);
    const bool windowless = std::find(windowless_drivers.begin(), windowless_drivers.end(), driver) !=
                            windowless_drivers.end();
    if (!windowless || (named && names_driver(*named, driver))) return;
    throw no_display(fmt::format("SDL chose its {} video driver, which shows nothing", driver));
}

}  // namespace desktop
