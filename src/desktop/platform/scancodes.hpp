#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// SDL's names of physical keys, for the key bindings. Neither needs SDL to be
// started.
namespace desktop::platform {

// SDL's name of a scancode ("Left Ctrl", "Z"); empty for one it has no name for.
std::string scancode_name(std::uint32_t scancode);
// The scancode of a name, letter case ignored; none for a name SDL does not know.
std::optional<std::uint32_t> scancode_from_name(std::string_view name);

}  // namespace desktop::platform
