#pragma once

#include <optional>

#include <SDL.h>

#include "desktop/host/shell.hpp"

namespace desktop::platform {

// The host's record of an SDL event; none for the events the host ignores.
std::optional<Event> translate(const SDL_Event& event);

}  // namespace desktop::platform
