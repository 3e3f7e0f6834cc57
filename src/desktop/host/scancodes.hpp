#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The names of physical keys (USB usage numbers, as SDL counts them) that the
// key bindings store: SDL's own names, so that settings files written by any
// build read the same. Kept here as a table so that the host never needs SDL.
namespace desktop {

// The name of a scancode ("Left Ctrl", "Z"); empty for one without a name.
std::string scancode_name(std::uint32_t scancode);
// The scancode of a name, ASCII letter case ignored; none for an unknown or
// empty name. Where two scancodes share a name, the lower one.
std::optional<std::uint32_t> scancode_from_name(std::string_view name);

}  // namespace desktop
