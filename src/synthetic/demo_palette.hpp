#pragma once

#include "synthetic/demo_paint.hpp"
#include "synthetic/writers.hpp"

namespace synthetic {

// The synthetic data set's game palette: ordered ramps by what they colour
// (text, greys, fire, grass, earth, sand, water, ...), with the entries the
// engine names for menu text, HUD and tracers set to fitting colours.
GamePalette demo_palette();

// The runs of the demo palette that the drawn art shades along, each dark to
// light unless said otherwise.
namespace runs {
inline constexpr paint::Run greys{13, 21};
inline constexpr paint::Run reds{39, 9};
inline constexpr paint::Run fire{53, 11};  // white-hot to embers
inline constexpr paint::Run grass{80, 16};
inline constexpr paint::Run forest{96, 8};
inline constexpr paint::Run olive{104, 8};
inline constexpr paint::Run earth{112, 16};
inline constexpr paint::Run sand{128, 16};
inline constexpr paint::Run sky{149, 11};
inline constexpr paint::Run water{160, 16};
inline constexpr paint::Run blues{176, 16};
inline constexpr paint::Run purples{192, 16};
inline constexpr paint::Run orange{208, 8};
inline constexpr paint::Run yellow{216, 8};
inline constexpr paint::Run steel{224, 12};
// Animated in flight: a light that runs along 240 to 244, and water that
// shimmers along 245 to 249 (both rotate); 250 and 251 pulse; 252 and 253
// blink in turn.
inline constexpr paint::Run chaser{240, 5};
inline constexpr paint::Run shimmer{245, 5};
inline constexpr std::uint16_t pulse_red = 250;
inline constexpr std::uint16_t pulse_amber = 251;
inline constexpr std::uint16_t blink_a = 252;
inline constexpr std::uint16_t blink_b = 253;
}  // namespace runs

}  // namespace synthetic
