/*
 * Tests three shadow helpers in render. legacy_light_table builds a palette remap by shifting each
 * colour and picking the nearest entry. shade_ground_shadow and shade_air_shadow darken canvas
 * pixels under a sprite's opaque pixels through a ShadeTable. Each shadow case draws on a fresh
 * Canvas holding 0 with the flip table, so every darkened pixel reads 255. shaded() lists those
 * pixels in the same row-major order that block() produces, so the two lists compare element for
 * element.
 */
#include "render/shadow.hpp"

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace {

using assets::Sprite;
using render::Canvas;
constexpr std::uint16_t T = 256;

using GamePalette = std::array<std::uint8_t, 768>;

// Distinct 6-bit colours: entry i is (i & 63, (i >> 2) & 63, i >> 6).
GamePalette distinct_palette() {
    // Each channel stays below 64, and i & 63 together with i >> 6 recover i, so no two entries
    // share a colour and a shift of 0 maps each entry to itself.
    GamePalette p{};
    for (std::size_t i = 0; i < 256; ++i) {
        p[3 * i] = static_cast<std::uint8_t>(i & 63);
        p[3 * i + 1] = static_cast<std::uint8_t>((i >> 2) & 63);
        p[3 * i + 2] = static_cast<std::uint8_t>(i >> 6);
    }
    return p;
}

// Every palette index i becomes 255 - i, so darkened pixels are easy to find.
render::ShadeTable flip() {
    render::ShadeTable t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(255 - i);
    return t;
}

// The canvas pixels that the shadow changed from 0 (to 255).
std::vector<std::pair<std::size_t, std::size_t>> shaded(const Canvas& canvas) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t y = 0; y < canvas.height(); ++y) {
        for (std::size_t x = 0; x < canvas.width(); ++x) {
            if (canvas.at(x, y) == 255) out.emplace_back(x, y);
        }
    }
    return out;
}

using Pixels = std::vector<std::pair<std::size_t, std::size_t>>;

// Half-open rectangle from x0 to x1 and y0 to y1, listed row by row.
Pixels block(std::size_t x0, std::size_t y0, std::size_t x1, std::size_t y1) {
    Pixels out;
    for (std::size_t y = y0; y < y1; ++y) {
        for (std::size_t x = x0; x < x1; ++x) out.emplace_back(x, y);
    }
    return out;
}

// Entry 7 gets entry 3's colour, and both map to 7. The greys put colour i % 64 in entry i, so
// with every target at 63 the entries 63, 127, 191 and 255 tie and 255 is chosen. With every
// target at 0, entries 0, 64, 128 and 192 tie and 192 is chosen.
TEST(LegacyLightTable, ShiftsAndTakesTheNearestColour) {
    const GamePalette distinct = distinct_palette();
    const auto same = render::legacy_light_table(distinct, 0);
    for (std::size_t i = 0; i < 256; ++i) EXPECT_EQ(same[i], i);

    GamePalette twins = distinct;
    std::copy_n(distinct.begin() + 9, 3, twins.begin() + 21);  // entry 7 = entry 3
    const auto tied = render::legacy_light_table(twins, 0);
    EXPECT_EQ(tied[3], 7);
    EXPECT_EQ(tied[7], 7);

    // All targets (63, 63, 63) or (0, 0, 0): one answer for every entry, the
    // highest of the equally near.
    GamePalette greys{};
    for (std::size_t i = 0; i < 256; ++i) std::fill_n(greys.begin() + 3 * i, 3, static_cast<std::uint8_t>(i % 64));
    const auto bright = render::legacy_light_table(greys, 63);
    const auto dark = render::legacy_light_table(greys, -63);
    for (std::size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(bright[i], 255);
        EXPECT_EQ(dark[i], 192);
    }
    // Extreme shifts clamp instead of overflowing.
    EXPECT_EQ(render::legacy_light_table(greys, std::numeric_limits<std::int32_t>::max()), bright);
    EXPECT_EQ(render::legacy_light_table(greys, std::numeric_limits<std::int32_t>::min()), dark);
}

// The shadow sits 3 left of and 4 below the sprite position, rounded half away from zero, then
// multiplied by the canvas scale. For example, (10, 10) gives (7, 14), and at scale 2 it gives the
// 2 x 2 block at (14, 28). In the off-left case the sprite starts at (-2, 1); only its bottom row
// reaches x = 0, because the top row's pixel there is 256 and casts nothing. The last case shows
// the scale-1 canvas is 320 x 200, which clips the 4 x 4 shadow to one row of 4.
TEST(GroundShadow, LiesThreeLeftAndFourBelow) {
    struct Case {
        std::size_t scale;
        float x, y;
        Sprite sprite;
        Pixels expected;
    };
    const Case cases[] = {
        {1, 10, 10, Sprite{1, 1, {0}}, {{7, 14}}},
        {2, 10, 10, Sprite{1, 1, {0}}, block(14, 28, 16, 30)},
        {1, 10.5f, 10.49f, Sprite{1, 1, {0}}, {{8, 14}}},   // 7.5 rounds away from zero
        {1, 2.5f, 10, Sprite{1, 1, {0}}, {}},              // -0.5 rounds to -1
        {1, 1, -3, Sprite{3, 2, {0, 0, T, 0, 0, 0}}, {{0, 2}}},  // partly off the left
        {1, 319, 195, Sprite{4, 4, std::vector<std::uint16_t>(16, 0)}, block(316, 199, 320, 200)},
    };
    for (const auto& c : cases) {
        Canvas canvas(c.scale);
        render::shade_ground_shadow(canvas, c.sprite, c.x, c.y, flip());
        EXPECT_EQ(shaded(canvas), c.expected) << c.scale << " " << c.x << "," << c.y;
    }
    Canvas marked(1);
    // The pixel under the shadow holds 264, and shading must leave that value unchanged.
    marked.fill(7, 14, 8, 15, 264);
    render::shade_ground_shadow(marked, Sprite{1, 1, {0}}, 10, 10, flip());
    EXPECT_EQ(marked.at(7, 14), 264);
}

// A dot at (170, 80) lands on (160, 100), and one at (10, 0) lands on (45, 42); at scale 3 the
// latter becomes the 3 x 3 block at (135, 126). At scale 2 the fractional (170.5, 80.25) lands at
// physical (321, 200), so the half pixel survives at the canvas's own resolution. A run of seven
// pixels shrinks to five, and two runs split by transparent pixels give separate pieces. NaN, or a
// position far off screen, shades nothing.
TEST(AirShadow, ProjectsTowardsTheMiddleOfTheScreen) {
    const Sprite dot{1, 1, {4}};
    const Sprite seven{7, 1, std::vector<std::uint16_t>(7, 4)};
    struct Case {
        const char* name;
        std::size_t scale;
        float x, y;
        Sprite sprite;
        Pixels expected;
    };
    const Case cases[] = {
        {"at the centre", 1, 170, 80, dot, {{160, 100}}},
        {"from the corner", 1, 10, 0, dot, {{45, 42}}},
        {"a row of seven", 1, 170, 80, seven, block(160, 100, 165, 101)},
        {"fractions at scale 2", 2, 170.5f, 80.25f, dot, block(321, 200, 323, 202)},
        {"at scale 3", 3, 10, 0, dot, block(135, 126, 138, 129)},
        {"a gap splits the run", 1, 170, 80, Sprite{7, 1, {4, 4, T, T, T, 4, 4}},
         {{160, 100}, {163, 100}, {164, 100}}},
        {"off the canvas", 1, -400, -400, dot, {}},
        {"not a number", 1, std::numeric_limits<float>::quiet_NaN(), 80, dot, {}},
    };
    for (const auto& c : cases) {
        Canvas canvas(c.scale);
        render::shade_air_shadow(canvas, c.sprite, c.x, c.y, flip());
        EXPECT_EQ(shaded(canvas), c.expected) << c.name;
    }
}

TEST(AirShadow, DarkensEachProjectedRowOnce) {
    // Sprite rows at logical y 100 to 104 project to v = 100, 100, 101, 102,
    // 102. Rows 1 and 4 repeat the v before them and are skipped whole, even
    // where the row before was empty; the transparent row 2 darkens nothing.
    const Sprite sprite{7, 5, {4, 4, T, T, T, T, T,  //
                               4, 4, T, T, T, T, 4,  //
                               T, T, T, T, T, T, T,  //
                               4, T, T, T, T, T, T,  //
                               T, T, T, T, T, T, 4}};
    Canvas canvas(1);
    render::shade_air_shadow(canvas, sprite, 170, 80, flip());
    EXPECT_EQ(shaded(canvas), (Pixels{{160, 100}, {160, 102}}));
    // The pixel on row 0's projection already holds 264 and must keep it.
    Canvas marked(1);
    marked.fill(160, 100, 161, 101, 264);
    render::shade_air_shadow(marked, sprite, 170, 80, flip());
    EXPECT_EQ(marked.at(160, 100), 264);
}

}  // namespace
