/*
 * Turns platform events into Host verbs and collects what the frame loop must act on itself.
 * `dispatch` visits the event variant and hands keys, clicks and controller buttons to handlers
 * that route by `host.screen`. Each handler runs a verb through `attempt` or `sounded`, so a
 * `core::Error` becomes the status line instead of leaving the event loop. Quit, cycle, bomb and
 * controller hot-plugs are not handled here; they go into `FrameRequests` for the caller. Within a
 * handler the order of checks decides which meaning a key takes, so moving a check changes
 * behaviour.
 */
#include <algorithm>
#include <limits>

#include "desktop/host/scancodes.hpp"
#include "desktop/host/shell.hpp"

namespace desktop {

namespace {

// A verb whose error is shown as its own message, or with its causes.
template <typename Verb>
void attempt(Host& host, Verb&& verb, bool with_causes = false) {
    // Only `core::Error` is caught; any other exception still reaches the caller.
    try {
        verb();
    } catch (const core::Error& error) {
        host.status = with_causes ? std::string(error.what()) : error.message();
    }
}

// A verb whose success plays the menu sound and whose failure the warning.
template <typename Verb>
void sounded(Host& host, Verb&& verb) {
    try {
        verb();
        // The menu sound plays only when the verb returned; a throw skips it and plays the warning
        // instead.
        host.play_ui_sound(sounds::menu);
    } catch (const core::Error& error) {
        host.play_ui_sound(sounds::warning);
        host.status = error.message();
    }
}

// `Host::choose` returns false only after Quit on the main menu, which becomes a quit request; its
// errors are shown with their causes.
void choose(Host& host, FrameRequests& requests) {
    attempt(host, [&] {
        if (!host.choose()) requests.quit = true;
    }, true);
}

// The N and D shortcuts are off on these screens.
bool no_form_keys(Screen screen) {
    return screen != Screen::PilotEditor && screen != Screen::ConfirmDisable && screen != Screen::ConfirmLoad;
}

void rebind(Host& host, const KeyEvent& key) {
    // The rebind is taken out and cleared before anything else, so whatever key follows ends
    // rebind mode; a key with no scancode ends it without a change or a status message.
    const std::string action = std::move(*host.pending_rebind);
    host.pending_rebind.reset();
    if (key.code == KeyCode::Escape) {
        host.status = "Binding change cancelled";
        return;
    }
    if (!key.scancode) return;
    const std::string name = scancode_name(*key.scancode);
    host.config.bindings[action] = name;
    host.status = fmt::format("{}: {}", action, name);
    // In preview the binding stays in memory only; a failed save shows in the status line and the
    // new binding is kept.
    if (!host.preview) attempt(host, [&] { host.config.save(host.paths); });
}

// True when the key's scancode is bound to any of the eight actions in `binding_actions`.
bool flight_key(const Host& host, const KeyEvent& key) {
    return std::any_of(binding_actions.begin(), binding_actions.end(),
                       [&](std::string_view action) { return binding_matches(host.config, action, key.scancode); });
}

void key_down(Host& host, const KeyEvent& key, FrameRequests& requests) {
    // Key repeats and keys with no known code are dropped. A key pressed during a movie only ends
    // the movie.
    if (!key.code || key.repeat) return;
    const KeyCode code = *key.code;
    const Screen screen = host.screen;
    if (screen == Screen::Movie) {
        host.finish_movie();
        return;
    }
    // While a form field is active, Escape goes back and other keys go to the field first; a key
    // the field does not consume falls through to the checks below.
    if (screen == Screen::PilotEditor && host.pilot_form && host.pilot_form->active_field) {
        if (code == KeyCode::Escape) {
            attempt(host, [&] { host.back(); });
            return;
        }
        bool consumed = false;
        attempt(host, [&] { consumed = host.pilot_field_key(code); });
        if (consumed) return;
    }
    if (host.pending_rebind) {
        rebind(host, key);
        return;
    }
    const bool flight = screen == Screen::Flight;
    // On Flight, bound keys come before every shortcut. Cycle and bomb are OR-ed in, so a second
    // press in the same frame cannot clear a request; other bound keys just return.
    if (flight && flight_key(host, key)) {
        requests.cycle = requests.cycle || binding_matches(host.config, "cycle", key.scancode);
        requests.bomb = requests.bomb || binding_matches(host.config, "bomb", key.scancode);
        return;
    }
    // Alt+Return toggles fullscreen on any screen and is checked before plain Return, so it never
    // also chooses a row.
    if (code == KeyCode::Return && key.alt) {
        host.config.fullscreen = !host.config.fullscreen;
        return;
    }
    if (code == KeyCode::Return && !flight) return choose(host, requests);
    if (code == KeyCode::Escape || (code == KeyCode::P && flight)) {
        attempt(host, [&] { host.back(); });
        return;
    }
    // O during a mission opens Options, and Options will return to Paused.
    if (code == KeyCode::O && flight) {
        host.screen = Screen::Options;
        host.options_return = Screen::Paused;
        host.selection = 0;
        return;
    }
    if (flight) return;
    switch (code) {
        case KeyCode::Right: return attempt(host, [&] { host.adjust(1); });
        case KeyCode::Left: return attempt(host, [&] { host.adjust(-1); });
        case KeyCode::Down: return attempt(host, [&] { host.move_selection(1); });
        case KeyCode::Up: return attempt(host, [&] { host.move_selection(-1); });
        default: break;
    }
    // N only works while no mission world exists.
    if (code == KeyCode::N && !host.world && no_form_keys(screen)) {
        sounded(host, [&] { host.begin_pilot_form(true); });
    } else if (code == KeyCode::S && screen == Screen::Inventory) {
        sounded(host, [&] { host.sell_inventory(); });
    } else if (code == KeyCode::Tab && screen == Screen::Shop) {
        attempt(host, [&] { host.toggle_shop_mode(); });
        // The menu sound plays even when the toggle failed.
        host.play_ui_sound(sounds::menu);
    } else if (code == KeyCode::D && no_form_keys(screen)) {
        attempt(host, [&] { screen == Screen::Shop ? host.open_shop_details() : host.open_diagnostics(); });
    }
}

// `menu_point` maps window pixels to menu coordinates and gives none outside the menu. The hit
// boxes below are fixed menu rectangles: on Mods, x 20..299 and y 158..177.
void mouse_down(Host& host, const MouseButtonEvent& click, FrameRequests& requests, std::int32_t width,
                std::int32_t height) {
    if (host.screen == Screen::Movie) {
        host.finish_movie();
        return;
    }
    if (host.screen == Screen::Flight) return;
    std::optional<MenuPoint> point;
    attempt(host, [&] { point = menu_point(host, width, height, click.x, click.y); });
    if (!point) return;
    // Named copies, not a structured binding: clang (the fuzz build) cannot capture a binding in a lambda.
    const std::int32_t x = point->x, y = point->y;
    if (host.screen == Screen::Mods && x >= 20 && x < 300 && y >= 158 && y < 178) {
        attempt(host, [&] { host.open_diagnostics(); });
    } else if (host.screen == Screen::Shop && x >= 164 && x < 302 && y >= 43 && y < 169) {
        attempt(host, [&] { host.open_shop_details(); });
    } else if (host.screen == Screen::PilotEditor && x >= 252 && x < 292 && y >= 46 && y < 86) {
        // The picture box selects row 2 and chooses it; this path ignores the result of `choose`,
        // so it never requests a quit.
        host.selection = 2;
        attempt(host, [&] { host.choose(); });
    } else {
        std::optional<std::size_t> row;
        attempt(host, [&] { row = menu_row_at(host.screen, host.selection, host.rows().size(), x, y); });
        if (!row) return;
        host.selection = *row;
        choose(host, requests);
    }
}

// Start goes back on every screen except Movie, Flight included.
void button_down(Host& host, Button button, FrameRequests& requests) {
    const Screen screen = host.screen;
    if (screen == Screen::Movie) {
        host.finish_movie();
        return;
    }
    if (button == Button::Start) {
        attempt(host, [&] { host.back(); });
        return;
    }
    if (screen == Screen::Flight) {
        // During a mission X requests cycle and Y requests bomb, OR-ed into the frame's requests.
        requests.cycle = requests.cycle || button == Button::X;
        requests.bomb = requests.bomb || button == Button::Y;
        return;
    }
    switch (button) {
        case Button::A: return choose(host, requests);
        case Button::B: return attempt(host, [&] { host.back(); });
        case Button::X:
            if (screen == Screen::Mods) attempt(host, [&] { host.open_diagnostics(); });
            if (screen == Screen::Shop) attempt(host, [&] { host.open_shop_details(); });
            return;
        case Button::Y:
            if (screen == Screen::Shop) {
                attempt(host, [&] { host.toggle_shop_mode(); });
                host.play_ui_sound(sounds::menu);
            }
            return;
        case Button::DpadUp: return attempt(host, [&] { host.move_selection(-1); });
        case Button::DpadDown: return attempt(host, [&] { host.move_selection(1); });
        case Button::DpadLeft: return attempt(host, [&] { host.adjust(-1); });
        case Button::DpadRight: return attempt(host, [&] { host.adjust(1); });
        default: return;
    }
}

}  // namespace

void dispatch(Host& host, const Event& event, FrameRequests& requests, std::int32_t window_width,
              std::int32_t window_height) {
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, QuitEvent>) {
                requests.quit = true;
            } else if constexpr (std::is_same_v<T, KeyEvent>) {
                key_down(host, value, requests);
            } else if constexpr (std::is_same_v<T, TextEvent>) {
                if (host.screen == Screen::PilotEditor) attempt(host, [&] { host.type_pilot_text(value.text); });
            } else if constexpr (std::is_same_v<T, MouseButtonEvent>) {
                mouse_down(host, value, requests, window_width, window_height);
            } else if constexpr (std::is_same_v<T, WheelEvent>) {
                if (host.screen == Screen::Flight) return;
                // Negated with saturation: scrolling up moves up.
                const std::int32_t step =
                    value.vertical == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max()
                                                                               : -value.vertical;
                attempt(host, [&] { host.move_selection(step); });
            } else if constexpr (std::is_same_v<T, ButtonEvent>) {
                button_down(host, value.button, requests);
            } else if constexpr (std::is_same_v<T, ControllerAdded>) {
                // Hot-plugged controllers are only queued; the caller opens or closes them.
                requests.added.push_back(value);
            } else {
                requests.removed.push_back(value);
            }
        },
        event);
}

// True only while a pilot-form field is active on PilotEditor.
bool wants_text_input(const Host& host) {
    return host.screen == Screen::PilotEditor && host.pilot_form && host.pilot_form->active_field.has_value();
}

}  // namespace desktop
