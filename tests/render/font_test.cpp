#include "render/font.hpp"

#include <string>

#include <gtest/gtest.h>

#include "synthetic/font_file.hpp"

namespace {

using render::BitmapFont;
using render::Canvas;
using synthetic::FontFile;

std::string decode_failure(const synthetic::Bytes& bytes) {
    try {
        BitmapFont::decode(bytes);
    } catch (const core::Error& error) {
        return error.what();
    }
    return "ok";
}

TEST(BitmapFont, DecodeRefusesBrokenEntries) {
    FontFile tall;
    tall.height = 65;
    FontFile flat;
    flat.height = 0;
    FontFile cut;
    cut.height = 2;
    cut.glyph('A', 2, {1, 2, 3, 4});
    cut.offsets['B'] = 1;  // its last byte lies one past the entry
    cut.widths['B'] = 2;
    cut.offsets['Z'] = 4;  // later in index order, also past the end
    cut.widths['Z'] = 1;
    synthetic::Bytes short_header = FontFile{}.bytes();
    short_header.resize(771);

    struct Case {
        const char* name;
        synthetic::Bytes bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"three bytes", {5, 0, 0}, "truncated 32-bit field"},
        {"height 0", flat.bytes(), "invalid bitmap font"},
        {"height 65", tall.bytes(), "invalid bitmap font"},
        {"771 bytes", short_header, "invalid bitmap font"},
        {"glyph past the end", cut.bytes(), "truncated font glyph 66"},
        {"empty font", FontFile{}.bytes(), "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_failure(c.bytes), c.expected) << c.name;
}

TEST(BitmapFont, DecodeKeepsWidthsOfAbsentGlyphsAndSharesBitmaps) {
    FontFile file;
    file.height = 2;
    file.glyph('A', 2, {0, 7, 9, 0});
    file.offsets['a'] = file.offsets['A'];
    file.widths['a'] = 1;  // shares the first column's bytes
    file.absent(' ', 4);
    file.widths['x'] = 0;
    file.offsets['x'] = 0;  // width 0: absent although the offset is fine
    const BitmapFont font = BitmapFont::decode(file.bytes());
    EXPECT_EQ(font.height, 2u);
    ASSERT_TRUE(font.glyphs['A']);
    EXPECT_EQ(*font.glyphs['A'], (assets::Sprite{2, 2, {256, 7, 9, 256}}));
    EXPECT_EQ(*font.glyphs['a'], (assets::Sprite{1, 2, {256, 7}}));
    EXPECT_FALSE(font.glyphs[' ']);
    EXPECT_EQ(font.widths[' '], 4);
    EXPECT_FALSE(font.glyphs['x']);
}

TEST(BitmapFont, CharactersMapToGlyphs) {
    struct Case {
        char32_t c;
        std::vector<std::uint8_t> glyphs;
    };
    const Case cases[] = {
        {U'a', {'a'}},    {0x2010, {'-'}},  {0x2015, {'-'}},  {0x2212, {'-'}},      {0x2018, {'\''}},
        {0x2019, {'\''}}, {0x201C, {'"'}},  {0x201D, {'"'}},  {0x2026, {'.', '.', '.'}},
        {0x00A0, {' '}},  {0x0000, {' '}},  {0x0009, {' '}},  {0x001F, {' '}},      {0x007F, {' '}},
        {0x009F, {' '}},  {0x00E9, {233}},  {0x00FF, {255}},  {0x0100, {'?'}},      {0x20AC, {'?'}},
        {0x2016, {'?'}},  {0x1F600, {'?'}}, {0xFFFD, {'?'}},
    };
    for (const auto& c : cases) {
        const auto run = render::glyphs_of(c.c);
        EXPECT_EQ(std::vector<std::uint8_t>(run.begin(), run.end()), c.glyphs) << static_cast<std::uint32_t>(c.c);
    }
}

TEST(BitmapFont, TextWidthCountsEveryGlyphPlusOne) {
    FontFile file;
    file.glyph('a', 3, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})
        .glyph('b', 5, std::vector<std::uint8_t>(25, 1))
        .glyph('.', 1, {1, 1, 1, 1, 1})
        .absent('?', 4)
        .absent(' ', 2);
    const BitmapFont font = BitmapFont::decode(file.bytes());
    struct Case {
        std::string text;
        std::size_t width;
    };
    const Case cases[] = {
        {"", 0},
        {"a", 4},
        {"a\u2026b", 4 + 3 * 2 + 6},
        {"a b", 4 + 3 + 6},
        {"\xE2\x82\xAC", 5},            // the euro sign draws "?"
        {"\xFF", 5},                     // invalid UTF-8: one "?"
        {"a\xE2\x80", 4 + 5},            // a cut-off sequence: one "?"
        {"\xF0\x9F\x98\x80!", 5 + 1},   // one character above the BMP, then "!" of width 0
    };
    for (const auto& c : cases) EXPECT_EQ(font.text_width(c.text), c.width) << c.text;
}

// A canvas of 9s, so that anything drawn shows, 0 included.
Canvas nines(Canvas canvas) {
    canvas.clear(9);
    return canvas;
}

// A font of one 2 x 2 glyph 'X' (indices 1 2 / 3 0) and a 1-wide 'i'.
BitmapFont little_font() {
    FontFile file;
    file.height = 2;
    file.glyph('X', 2, {1, 2, 3, 0}).glyph('i', 1, {250, 250}).absent(' ', 3);
    return BitmapFont::decode(file.bytes());
}

TEST(BitmapFont, TextRecoloursByShiftOrSolidValue) {
    const BitmapFont font = little_font();
    struct Case {
        std::uint16_t colour;
        std::array<std::uint16_t, 4> expected;  // the 2 x 2 glyph cell at scale 1
    };
    const Case cases[] = {
        {0, {1, 2, 3, 9}},     {1, {1, 2, 3, 9}},       {2, {2, 3, 4, 9}},
        {254, {254, 255, 255, 9}}, {256, {255, 255, 255, 9}}, {257, {257, 257, 257, 9}},
        {300, {300, 300, 300, 9}},
    };
    for (const auto& c : cases) {
        Canvas canvas = nines(Canvas(1));
        font.text(canvas, 10, 20, "X", c.colour);
        EXPECT_EQ((std::array{canvas.at(10, 20), canvas.at(11, 20), canvas.at(10, 21), canvas.at(11, 21)}), c.expected)
            << c.colour;
    }
    Canvas capped(1);
    font.text(capped, 0, 0, "i", 10);
    EXPECT_EQ(capped.at(0, 0), 255);
}

TEST(BitmapFont, TextScalesGlyphsAndAdvancesThePen) {
    const BitmapFont font = little_font();
    Canvas canvas = nines(Canvas(2));
    font.text(canvas, 3, 4, "X X", 1);
    // First X at logical (3, 4): canvas (6, 8), each glyph pixel 2 x 2.
    EXPECT_EQ(canvas.at(6, 8), 1);
    EXPECT_EQ(canvas.at(7, 9), 1);
    EXPECT_EQ(canvas.at(8, 8), 2);
    EXPECT_EQ(canvas.at(8, 10), 9);  // the transparent pixel
    EXPECT_EQ(canvas.at(5, 8), 9);
    // The pen moves 3 for X and 4 for the absent space: the second X at 10.
    EXPECT_EQ(canvas.at(20, 8), 1);
    EXPECT_EQ(canvas.at(19, 8), 9);
    Canvas same = nines(Canvas(2));
    font.text(same, 3, 4, "X", 1);
    font.text(same, 10, 4, "X", 1);
    EXPECT_EQ(canvas, same);
}

TEST(BitmapFont, TextStopsOnceThePenPassesTheRightMargin) {
    const BitmapFont font = little_font();
    // X advances 3: from 310 the pen reaches 313, then 316 > 314, so two Xs.
    Canvas canvas = nines(Canvas(1));
    font.text(canvas, 310, 0, "XXXX", 1);
    EXPECT_EQ(canvas.at(310, 0), 1);
    EXPECT_EQ(canvas.at(313, 0), 1);
    EXPECT_EQ(canvas.at(316, 0), 9);
    // From 320 one glyph is drawn, wholly clipped, and nothing else.
    Canvas clipped = nines(Canvas(1));
    font.text(clipped, 320, 0, "XXXX", 1);
    Canvas untouched = nines(Canvas(1));
    EXPECT_EQ(clipped, untouched);
    // The margin follows the canvas's logical width: 394 on a 400-wide canvas.
    Canvas menu = nines(Canvas(400, 225, 1));
    font.text(menu, 388, 0, "XXXX", 1);
    EXPECT_EQ(menu.at(391, 0), 1);
    EXPECT_EQ(menu.at(394, 0), 1);
    EXPECT_EQ(menu.at(397, 0), 9);
    // Far off to the left the text is measured but never shows.
    Canvas left = nines(Canvas(1));
    font.text(left, std::numeric_limits<std::int32_t>::min(), 0, "XXXX", 1);
    font.text(left, 0, std::numeric_limits<std::int32_t>::max(), "XXXX", 1);
    EXPECT_EQ(left, untouched);
}

}  // namespace
