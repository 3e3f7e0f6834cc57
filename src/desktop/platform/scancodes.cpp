/*
 * Converts between SDL's key names and scancode numbers; a number outside SDL's scancode range
 * gets an empty name instead of being cast to an invalid scancode.
 */
#include "desktop/platform/scancodes.hpp"

#include <SDL.h>

namespace desktop::platform {

std::string scancode_name(std::uint32_t scancode) {
    if (scancode >= SDL_NUM_SCANCODES) return {};
    return SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
}

std::optional<std::uint32_t> scancode_from_name(std::string_view name) {
    const std::string text(name);
    const SDL_Scancode code = SDL_GetScancodeFromName(text.c_str());
    if (code == SDL_SCANCODE_UNKNOWN) return std::nullopt;
    return static_cast<std::uint32_t>(code);
}

}  // namespace desktop::platform
