#pragma once

#include "synthetic/writers.hpp"

namespace synthetic {

// The synthetic data set's game palette: ordered ramps by what they colour
// (text, greys, fire, grass, earth, sand, water, ...), with the entries the
// engine names for menu text, HUD and tracers set to fitting colours.
GamePalette demo_palette();

}  // namespace synthetic
