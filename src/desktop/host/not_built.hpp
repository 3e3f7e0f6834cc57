#pragma once

#include <string_view>

#include "core/error.hpp"

namespace desktop {

// What a verb that has no body yet does: it says so, and never succeeds.
[[noreturn]] inline void not_built(std::string_view verb) { throw core::Error::format("{} is not built yet", verb); }

}  // namespace desktop
