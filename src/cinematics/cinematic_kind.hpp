#pragma once

#include <cstdint>

namespace cinematics {

// The movie to load. An Ending also takes an ending number (0, 1, any other:
// the first, second or third episode's).
enum class CinematicKind : std::uint8_t { Intro, Credits, Landing, Death, Ending };

}  // namespace cinematics
