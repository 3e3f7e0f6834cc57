#pragma once

#include <cstddef>

#include "synthetic/bytes.hpp"

// The demo's music as MUS files for its instrument bank (demo_bank): each
// a melody over a bass line, with chords and drums, looping seamlessly.
namespace synthetic {

Bytes menu_theme();     // A minor, a steady march
Bytes hangar_theme();   // D major, calm, plucked
Bytes intro_theme();    // E minor, slow and broad
Bytes death_theme();    // C minor, a slow lament

// In-flight score number n (1 to 8): four tunes, each in two settings.
Bytes flight_theme(std::size_t number);

}  // namespace synthetic
