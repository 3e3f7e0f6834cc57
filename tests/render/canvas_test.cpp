/*
 * Tests render::Canvas, whose constructors size it to a logical area times an integer scale: 320 x
 * 200 unless given, so Canvas(3) is 960 x 600. The tests check rectangle fills, sprite blits and
 * shading, and their clipping, including coordinates whose sums and products overflow 32 bits.
 * They also check the RGBA conversion through a palette, with optional darkened scanlines. The
 * helper painted() reduces a canvas to the count and bounding box of one value, so each case
 * compares a single Painted value.
 */
#include "render/canvas.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace {

using assets::Sprite;
using render::Canvas;

constexpr std::int32_t min32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t max32 = std::numeric_limits<std::int32_t>::max();

// The canvas pixels holding `value`: their count and bounding box.
struct Painted {
    std::size_t count = 0;
    std::size_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    friend bool operator==(const Painted&, const Painted&) = default;
};

Painted painted(const Canvas& canvas, std::uint16_t value) {
    // The box starts inverted, left and top at the far edges and right and bottom at 0, so the
    // first match sets all four through min and max.
    Painted p{0, canvas.width(), canvas.height(), 0, 0};
    for (std::size_t y = 0; y < canvas.height(); ++y) {
        for (std::size_t x = 0; x < canvas.width(); ++x) {
            if (canvas.at(x, y) != value) continue;
            ++p.count;
            p.left = std::min(p.left, x);
            p.top = std::min(p.top, y);
            p.right = std::max(p.right, x + 1);
            p.bottom = std::max(p.bottom, y + 1);
        }
    }
    // With no match the inverted box is meaningless, so a zeroed Painted is returned; cases that
    // expect nothing compare against {}.
    if (p.count == 0) return {};
    return p;
}

Painted box(std::size_t left, std::size_t top, std::size_t right, std::size_t bottom) {
    // The count is the box's area, since a filled rectangle paints every pixel inside it: box(30,
    // 60, 33, 66) has count 3 x 6 = 18.
    return {(right - left) * (bottom - top), left, top, right, bottom};
}

Sprite numbered(std::size_t w, std::size_t h, std::uint16_t first) {
    Sprite s{w, h, {}};
    // Values wrap as uint16_t; with first = 0 and 256 pixels they run 0 to 255, all below 256 and
    // so all opaque.
    for (std::size_t i = 0; i < w * h; ++i) s.pixels.push_back(static_cast<std::uint16_t>(first + i));
    return s;
}

TEST(Canvas, SizesAndStartsAtZero) {
    const Canvas screen(3);
    EXPECT_EQ(screen.width(), 960u);
    EXPECT_EQ(screen.height(), 600u);
    EXPECT_EQ(screen.pixels().size(), 960u * 600u);
    EXPECT_TRUE(std::all_of(screen.pixels().begin(), screen.pixels().end(), [](auto v) { return v == 0; }));
    const Canvas menu(400, 225, 2);
    EXPECT_EQ(menu.width(), 800u);
    EXPECT_EQ(menu.height(), 450u);
    EXPECT_EQ(menu.logical_width(), 400u);
    EXPECT_TRUE(Canvas(0).pixels().empty());
}

TEST(Canvas, RectFillsScaledAndClipped) {
    struct Case {
        std::size_t logical_w, logical_h, scale;
        std::int32_t x, y, w, h;
        Painted expected;
    };
    // At scale 3, rect(10, 20, 1, 2) covers canvas pixels 30 to 33 by 60 to 66. At min32 with
    // width max32 the right edge is -1, so nothing is painted. Scale 0 yields an empty canvas.
    const Case cases[] = {
        {320, 200, 1, 0, 0, 320, 200, box(0, 0, 320, 200)},
        {320, 200, 2, 0, 0, 320, 200, box(0, 0, 640, 400)},
        {320, 200, 3, 0, 0, 320, 200, box(0, 0, 960, 600)},
        {320, 200, 4, 0, 0, 320, 200, box(0, 0, 1280, 800)},
        {320, 200, 2, -5, -5, 10, 10, box(0, 0, 10, 10)},
        {320, 200, 3, 10, 20, 1, 2, box(30, 60, 33, 66)},
        {400, 225, 2, 390, 220, 20, 20, box(780, 440, 800, 450)},
        {320, 200, 1, 5, 5, 0, 10, {}},
        {320, 200, 1, 5, 5, 10, 0, {}},
        {320, 200, 1, 5, 5, -3, 10, {}},
        {320, 200, 1, 320, 0, 5, 5, {}},
        {320, 200, 1, 0, -5, 5, 5, {}},
        // Sums and products that overflow 32 bits still clip as the plain arithmetic says.
        {320, 200, 4, -1000000000, -1000000000, 2000000000, 2000000000, box(0, 0, 1280, 800)},
        {320, 200, 4, max32, max32, max32, max32, {}},
        {320, 200, 4, min32, min32, max32, max32, {}},
        {320, 200, 1, 300, 190, max32, max32, box(300, 190, 320, 200)},
        {320, 200, 0, 0, 0, 320, 200, {}},
    };
    for (const auto& c : cases) {
        Canvas canvas(c.logical_w, c.logical_h, c.scale);
        canvas.rect(c.x, c.y, c.w, c.h, 7);
        EXPECT_EQ(painted(canvas, 7), c.expected) << c.scale << ": " << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
}

TEST(Canvas, BlitClipsPerPixelAndSkipsOnlyTransparent) {
    const Sprite sprite = numbered(16, 16, 0);  // 0 to 255, all opaque
    struct Case {
        std::int64_t x, y;
        std::size_t written;
    };
    const Case cases[] = {
        {-8, -8, 64},      {0, 0, 256},       {312, 192, 64},  {320, 0, 0},  {0, 200, 0},
        {-16, 0, 0},       {-15, -15, 1},     {min32, 0, 0},   {max32, 0, 0}, {std::numeric_limits<std::int64_t>::min(), 0, 0},
    };
    for (const auto& c : cases) {
        Canvas canvas(1);
        // Clearing to 999 marks untouched pixels, so a written 0 still counts as written.
        canvas.clear(999);
        canvas.blit(sprite, c.x, c.y);
        const auto written = std::count_if(canvas.pixels().begin(), canvas.pixels().end(), [](auto v) { return v != 999; });
        EXPECT_EQ(static_cast<std::size_t>(written), c.written) << c.x << "," << c.y;
    }
    Canvas canvas(1);
    canvas.blit(sprite, -8, -8);
    // A blit at (-8, -8) clips the sprite's top-left quarter, so canvas (0, 0) shows sprite pixel
    // (8, 8).
    EXPECT_EQ(canvas.at(0, 0), sprite.pixels[8 * 16 + 8]);
    EXPECT_EQ(canvas.at(7, 7), sprite.pixels[15 * 16 + 15]);

    Canvas marked(1);
    marked.clear(9);
    // Only 256 is skipped: 257 overwrites the 9, and 0 is drawn as an ordinary value.
    marked.blit(Sprite{3, 1, {257, 256, 0}}, 4, 4);
    EXPECT_EQ(marked.at(4, 4), 257);
    EXPECT_EQ(marked.at(5, 4), 9);
    EXPECT_EQ(marked.at(6, 4), 0);

    // A sprite that holds fewer pixels than its size claims draws nothing.
    Canvas untouched(1);
    untouched.blit(Sprite{4, 4, {1, 2, 3}}, 0, 0);
    // Where size_t is 64 bits, 2^32 x 2^32 wraps to 0 and equals the empty pixel count, yet
    // nothing may be drawn.
    untouched.blit(Sprite{std::size_t{1} << 32, std::size_t{1} << 32, {}}, 0, 0);
    EXPECT_EQ(untouched, Canvas(1));
}

TEST(Canvas, ShadeRemapsPaletteValuesUnderOpaquePixels) {
    render::ShadeTable table{};
    // With the table reversed, a canvas value v below 256 becomes 255 - v, so 10 shades to 245.
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(255 - i);
    Canvas canvas(1);
    canvas.clear(10);
    canvas.fill(1, 0, 2, 1, 264);
    canvas.fill(3, 0, 4, 1, 256);
    // Sprite values other than 256 only say where: 0 is opaque too.
    canvas.shade(Sprite{5, 1, {0, 0, 256, 0, 77}}, 0, 0, table);
    EXPECT_EQ(canvas.at(0, 0), 245);
    EXPECT_EQ(canvas.at(1, 0), 264);
    EXPECT_EQ(canvas.at(2, 0), 10);
    EXPECT_EQ(canvas.at(3, 0), 256);
    EXPECT_EQ(canvas.at(4, 0), 245);
    EXPECT_EQ(canvas.at(5, 0), 10);
    // The 2 x 2 sprite at (319, 199) is clipped to its single on-canvas pixel.
    canvas.shade(Sprite{2, 2, {1, 1, 1, 1}}, 319, 199, table);
    EXPECT_EQ(canvas.at(319, 199), 245);
}

TEST(Canvas, RgbaConvertsThroughThePaletteWithScanlines) {
    assets::Palette palette{};
    for (std::size_t i = 0; i < 256; ++i) {
        palette[3 * i] = static_cast<std::uint8_t>(i);
        palette[3 * i + 1] = static_cast<std::uint8_t>(i / 2);
        palette[3 * i + 2] = 1;
    }
    palette[3 * 200] = 255;
    palette[3 * 200 + 1] = 128;
    palette[3 * 200 + 2] = 1;

    Canvas one(1, 4, 1);
    one.clear(200);
    one.fill(0, 3, 1, 4, 300);
    const auto plain = one.rgba(palette, false);
    ASSERT_EQ(plain.size(), 16u);
    // Value 300, past the palette, comes out as entry 255's colour, (255, 127, 1), with alpha 255.
    EXPECT_EQ(std::vector<std::uint8_t>(plain.begin() + 12, plain.end()), (std::vector<std::uint8_t>{255, 127, 1, 255}));
    const auto lined = one.rgba(palette, true);
    // At scale 1 row 2 is the darkened one: (255, 128, 1) halves to (127, 64, 0).
    const std::vector<std::uint8_t> expected{255, 128, 1, 255, 255, 128, 1, 255, 127, 64, 0, 255, 255, 127, 1, 255};
    EXPECT_EQ(lined, expected);

    // One darkened row in every 3 x scale rows: rows 4, 10, 16 at scale 2.
    Canvas two(1, 9, 2);
    two.clear(200);
    const auto rows = two.rgba(palette, true);
    for (std::size_t y = 0; y < two.height(); ++y) {
        const bool dark = y == 4 || y == 10 || y == 16;
        EXPECT_EQ(rows[y * two.width() * 4], dark ? 127 : 255) << y;
    }
    EXPECT_TRUE(Canvas(0).rgba(palette, true).empty());

    // Into rows further apart: the same bytes, the gaps untouched.
    std::vector<std::uint8_t> spaced(two.height() * 12, 7);
    // The stride of 12 bytes leaves a 4-byte gap after each 8-byte row of this 2-pixel-wide
    // canvas.
    two.rgba_into(palette, true, spaced.data(), 12);
    for (std::size_t y = 0; y < two.height(); ++y) {
        EXPECT_TRUE(std::equal(rows.begin() + 8 * y, rows.begin() + 8 * y + 8, spaced.begin() + 12 * y)) << y;
        EXPECT_EQ(std::vector<std::uint8_t>(spaced.begin() + 12 * y + 8, spaced.begin() + 12 * y + 12),
                  std::vector<std::uint8_t>(4, 7));
    }
}

}  // namespace
