#include "synthetic/demo_palette.hpp"

#include <array>
#include <cstddef>

namespace synthetic {

namespace {

using Colour = std::array<int, 3>;

// `count` entries from `first`, blended evenly from `from` to `to` (6-bit
// components, rounded to nearest).
struct Ramp {
    std::size_t first;
    std::size_t count;
    Colour from;
    Colour to;
};

// The ranges by what they colour. The engine names some entries itself: the
// menus draw text with the font's indices 1 to 5 shifted to start at 1, 8,
// 34, 48 or 144, so those five runs are light enough to read on the dark
// panels; the flight HUD and lasers use 64 to 79; the hostile tracer 34 and
// the player's 255. The menus' fixed colours are found by nearest colour,
// so four entries hold close matches for them.
constexpr std::array<Ramp, 35> ramps = {{
    {0, 1, {0, 0, 0}, {0, 0, 0}},                // black
    {1, 7, {63, 63, 62}, {51, 53, 56}},          // text: white to pale grey
    {8, 5, {52, 57, 61}, {44, 49, 55}},          // text: pale steel blue
    {13, 21, {3, 3, 4}, {57, 57, 58}},           // neutral greys, dark to light
    {34, 5, {63, 42, 36}, {60, 36, 30}},         // text: coral warning
    {39, 9, {14, 2, 2}, {63, 14, 9}},            // reds, dark to bright
    {48, 5, {63, 57, 32}, {61, 49, 22}},         // text: gold titles and selection
    {53, 11, {63, 62, 46}, {34, 6, 0}},          // fire, white-hot to embers
    {64, 16, {54, 63, 60}, {2, 12, 10}},         // HUD cyan-green, bright to dark
    {80, 16, {6, 15, 4}, {30, 46, 16}},          // grass, dark to light
    {96, 8, {3, 9, 3}, {12, 24, 8}},             // forest
    {104, 8, {12, 13, 6}, {36, 38, 20}},         // olive and khaki
    {112, 16, {10, 6, 3}, {44, 32, 20}},         // earth browns
    {128, 16, {30, 24, 14}, {60, 54, 40}},       // sand
    {144, 5, {44, 60, 63}, {36, 52, 58}},        // text: light cyan hints
    {149, 11, {5, 14, 18}, {38, 55, 60}},        // sky and ice
    {160, 16, {2, 6, 16}, {20, 38, 52}},         // water, deep to shallow
    {176, 16, {6, 10, 30}, {40, 48, 63}},        // bright blues
    {192, 16, {12, 2, 14}, {58, 32, 60}},        // purples
    {208, 8, {24, 6, 0}, {63, 38, 6}},           // oranges
    {216, 8, {30, 26, 2}, {63, 61, 30}},         // yellows
    {224, 12, {4, 6, 8}, {42, 48, 54}},          // steel blue-greys
    // Nearest matches for the menus' panel fill over a flight, selected-row
    // fill, scroll track and panel border.
    {236, 1, {3, 5, 7}, {3, 5, 7}},
    {237, 1, {9, 11, 10}, {9, 11, 10}},
    {238, 1, {10, 14, 16}, {10, 14, 16}},
    {239, 1, {14, 19, 22}, {14, 19, 22}},
    // Animated in flight (see runs): one bright light of the five that run
    // in turn, the water's glints, two pulsing and two blinking lights, the
    // blue that shows only when a mission asks for it, the player's tracer.
    // All lie apart from the colours that shadows, glows and flames shade
    // the others to, so that nothing shaded blinks.
    {240, 1, {16, 63, 40}, {16, 63, 40}},
    {241, 4, {2, 26, 14}, {2, 20, 11}},
    {245, 5, {16, 34, 48}, {28, 48, 60}},
    {250, 1, {63, 0, 32}, {63, 0, 32}},
    {251, 1, {4, 40, 63}, {4, 40, 63}},
    {252, 1, {63, 63, 0}, {63, 63, 0}},
    {253, 1, {0, 63, 0}, {0, 63, 0}},
    {254, 1, {0, 0, 40}, {0, 0, 40}},
    {255, 1, {63, 63, 20}, {63, 63, 20}},
}};

int blend(int from, int to, std::size_t step, std::size_t steps) {
    if (steps == 0) return from;
    const int span = to - from;
    const int numerator = span * static_cast<int>(step);
    const int half = static_cast<int>(steps) / 2;
    return from + (numerator >= 0 ? numerator + half : numerator - half) / static_cast<int>(steps);
}

}  // namespace

GamePalette demo_palette() {
    GamePalette palette;
    for (const Ramp& ramp : ramps) {
        for (std::size_t k = 0; k < ramp.count; ++k) {
            auto& colour = palette.colours[ramp.first + k];
            for (std::size_t c = 0; c < 3; ++c) {
                colour[c] = static_cast<std::uint8_t>(blend(ramp.from[c], ramp.to[c], k, ramp.count - 1));
            }
        }
    }
    return palette;
}

}  // namespace synthetic
