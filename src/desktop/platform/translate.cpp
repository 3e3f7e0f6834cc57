/*
 * Turns an SDL event into the host's own event record. Only quit, key-down, text input,
 * mouse-button-down, wheel, controller-button-down and controller added or removed are kept; every
 * other type, releases included, gives none. Keys reduce to a small set of codes and controller
 * buttons to the Button enumeration, and anything outside either becomes Other.
 */
#include "desktop/platform/translate.hpp"

namespace desktop::platform {

namespace {

// SDLK_UNKNOWN gives no code at all. Any other key without its own case becomes Other, so a key
// press still reaches the host, along with its scancode.
std::optional<KeyCode> key_code(SDL_Keycode key) {
    switch (key) {
        case SDLK_UNKNOWN: return std::nullopt;
        case SDLK_RETURN: return KeyCode::Return;
        case SDLK_ESCAPE: return KeyCode::Escape;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_UP: return KeyCode::Up;
        case SDLK_DOWN: return KeyCode::Down;
        case SDLK_LEFT: return KeyCode::Left;
        case SDLK_RIGHT: return KeyCode::Right;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_d: return KeyCode::D;
        case SDLK_n: return KeyCode::N;
        case SDLK_o: return KeyCode::O;
        case SDLK_p: return KeyCode::P;
        case SDLK_s: return KeyCode::S;
        default: return KeyCode::Other;
    }
}

// SDL's number is cast straight to Button, so Button's values up to DpadRight must keep SDL's
// controller button order from 0. Higher numbers, such as paddles, become Other.
Button button(Uint8 number) {
    return number <= static_cast<Uint8>(Button::DpadRight) ? static_cast<Button>(number) : Button::Other;
}

}  // namespace

std::optional<Event> translate(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: return QuitEvent{};
        case SDL_KEYDOWN: {
            const SDL_Keysym& key = event.key.keysym;
            std::optional<std::uint32_t> scancode;
            // An unknown scancode leaves the field empty instead of storing SDL's zero.
            if (key.scancode != SDL_SCANCODE_UNKNOWN) scancode = static_cast<std::uint32_t>(key.scancode);
            // `repeat` marks auto-repeated presses. KMOD_ALT covers both Alt keys, so either one
            // sets the flag.
            return KeyEvent{key_code(key.sym), scancode, event.key.repeat != 0, (key.mod & KMOD_ALT) != 0};
        }
        case SDL_TEXTINPUT: return TextEvent{event.text.text};
        case SDL_MOUSEBUTTONDOWN: return MouseButtonEvent{event.button.x, event.button.y};
        case SDL_MOUSEWHEEL: return WheelEvent{event.wheel.y};
        case SDL_CONTROLLERBUTTONDOWN: return ButtonEvent{button(event.cbutton.button)};
        case SDL_CONTROLLERDEVICEADDED: return ControllerAdded{event.cdevice.which};
        case SDL_CONTROLLERDEVICEREMOVED: return ControllerRemoved{event.cdevice.which};
        default: return std::nullopt;
    }
}

}  // namespace desktop::platform
