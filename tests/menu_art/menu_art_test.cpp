/*
 * Tests MenuArt, which turns a canvas of colour codes into an RGBA frame. Palette codes (0, 7 and
 * 200 here) take that palette entry, and 256 shows the artwork resized to the canvas. Codes above
 * 256 tint the artwork or give fixed colours, and 264 marks the strip where a briefing picture is
 * drawn. Helpers build plain and coordinate-coded images and a palette whose entries encode their
 * index, so expected colours can be worked out by hand. Further tests pin the resize cache,
 * scanlines, the briefing setter's checks, the dimmed side panels and the bundled picture by
 * digest.
 */
#include "menu_art/menu_art.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "core/lanczos.hpp"
#include "core/sha256.hpp"
#include "support/failure.hpp"

namespace {

using menu_art::MenuArt;
using Rgba = std::array<std::uint8_t, 4>;

core::RgbaImage filled(std::uint32_t w, std::uint32_t h, Rgba colour) {
    core::RgbaImage image{w, h, {}};
    // Pixels are appended in row order, w * h of them. The product is taken in size_t so large
    // sizes cannot overflow 32 bits.
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) image.pixels.insert(image.pixels.end(), colour.begin(), colour.end());
    return image;
}

// Every pixel says where it is: red the column, green the row.
core::RgbaImage coordinates(std::uint32_t w, std::uint32_t h) {
    core::RgbaImage image{w, h, {}};
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            // Coordinates above 255 wrap in the cast, so only pictures up to 256 wide and tall map
            // one to one.
            image.pixels.insert(image.pixels.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 9, 255});
        }
    }
    return image;
}

Rgba pixel(const std::vector<std::uint8_t>& frame, const render::Canvas& canvas, std::size_t x, std::size_t y) {
    // Assumes the frame is rows of canvas.width() RGBA pixels with no padding. x and y are
    // therefore frame pixels, not logical canvas cells.
    const std::size_t i = (y * canvas.width() + x) * 4;
    return {frame[i], frame[i + 1], frame[i + 2], frame[i + 3]};
}

assets::Palette test_palette() {
    assets::Palette palette{};
    for (std::size_t i = 0; i < 256; ++i) {
        // Entry i is (i, 255 - i, i / 2), so code 200 gives (200, 55, 100) and code 7 gives (7,
        // 248, 3).
        palette[3 * i] = static_cast<std::uint8_t>(i);
        palette[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
        palette[3 * i + 2] = static_cast<std::uint8_t>(i / 2);
    }
    return palette;
}

// One pixel of each code on a one-row canvas over plain artwork.
Rgba composed(Rgba art, std::uint16_t code) {
    // The artwork is one colour, so the resized picture is uniform and pixel (5, 5) stands for the
    // whole frame.
    MenuArt menu(filled(16, 10, art));
    render::Canvas canvas(1);
    canvas.clear(code);
    const auto frame = menu.compose(canvas, test_palette(), false);
    return pixel(frame, canvas, 5, 5);
}

TEST(MenuArtCompose, CodesShowPaletteTintsAndFixedColours) {
    const Rgba black{0, 0, 0, 255}, white{255, 255, 255, 255}, mid{100, 150, 200, 255};
    // Tints mix artwork and a target colour by integer percentages, as the next test spells out.
    // Code 257 keeps 15% of the artwork plus 85% of (12, 18, 29), so white gives (255 x 15 + 85 x
    // 12) / 100 = 48 in red. Code 260 ignores the artwork, and codes 265 and 65535 both give (255,
    // 0, 127).
    const struct {
        std::uint16_t code;
        Rgba art;
        Rgba expected;
    } cases[] = {
        {0, white, {0, 255, 0, 255}},
        {200, black, {200, 55, 100, 255}},
        {256, mid, mid},
        {257, black, {10, 15, 24, 255}},
        {257, white, {48, 53, 62, 255}},
        {258, black, {7, 12, 16, 255}},
        {258, white, {78, 83, 87, 255}},
        {259, black, {40, 31, 22, 255}},
        {259, white, {86, 77, 68, 255}},
        {259, mid, {58, 58, 58, 255}},
        {260, black, {221, 225, 224, 255}},
        {260, white, {221, 225, 224, 255}},
        {261, mid, {147, 163, 171, 255}},
        {262, mid, {237, 180, 105, 255}},
        {263, mid, {65, 79, 85, 255}},
        {265, mid, {255, 0, 127, 255}},
        {65535, mid, {255, 0, 127, 255}},
    };
    for (const auto& c : cases) EXPECT_EQ(composed(c.art, c.code), c.expected) << "code " << c.code;
}

TEST(MenuArtCompose, TintsKeepTheirShareOfEveryArtworkByte) {
    // Artwork of the canvas's own size holding every byte in every channel;
    // 67 columns leave runs that are not a multiple of four pixels.
    core::RgbaImage art{67, 12, {}};
    // i covers every pixel, so red and green cycle through all 256 values, and i * 7 wraps to
    // reach every blue byte as well.
    for (std::uint32_t i = 0; i < 67 * 12; ++i) {
        art.pixels.insert(art.pixels.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                             static_cast<std::uint8_t>(i * 7), 255});
    }
    MenuArt menu(art);
    render::Canvas canvas(67, 12, 1);
    canvas.clear(256);
    // Code 256 gives the plain artwork, the reference that each tinted frame is measured against.
    const auto behind = menu.compose(canvas, test_palette(), false);
    const struct {
        std::uint16_t code;
        std::uint32_t weight;
        std::array<std::uint32_t, 3> target;
    } tints[] = {{257, 15, {12, 18, 29}}, {258, 28, {10, 17, 23}}, {259, 18, {49, 38, 27}}};
    for (const auto& tint : tints) {
        canvas.clear(tint.code);
        const auto frame = menu.compose(canvas, test_palette(), false);
        ASSERT_EQ(frame.size(), behind.size());
        for (std::size_t i = 0; i < frame.size(); ++i) {
            const std::size_t c = i % 4;
            // Integer division truncates. For code 258 over 255: (255 x 28 + 72 x 10) / 100 = 78,
            // and alpha stays 255.
            const std::uint32_t expected =
                c == 3 ? 255 : (behind[i] * tint.weight + (100 - tint.weight) * tint.target[c]) / 100;
            ASSERT_EQ(frame[i], expected) << "code " << tint.code << " byte " << i;
        }
    }
}

TEST(MenuArtCompose, BareCanvasIsTheResizedArtworkMadeOpaque) {
    // A picture with detail and translucent pixels, wider than the canvas.
    core::RgbaImage art{48, 20, {}};
    for (std::uint32_t i = 0; i < 48 * 20; ++i) {
        art.pixels.insert(art.pixels.end(), {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i / 3),
                                             static_cast<std::uint8_t>(i % 200), static_cast<std::uint8_t>(i % 90)});
    }
    MenuArt menu(art);
    render::Canvas canvas(64, 40, 2);
    canvas.clear(256);
    const auto frame = menu.compose(canvas, test_palette(), false);
    // Canvas 64 x 40 at scale 2 is 128 x 80 pixels. The artwork is stretched to exactly that size,
    // and its alpha, here 0 to 89, is replaced by 255.
    core::RgbaImage expected = core::lanczos_fill(art, 128, 80);
    for (std::size_t i = 3; i < expected.pixels.size(); i += 4) expected.pixels[i] = 255;
    EXPECT_EQ(frame, expected.pixels);
}

TEST(MenuArtCompose, ReusedStorageLeavesNothingOfTheLastFrame) {
    MenuArt menu(coordinates(40, 30));
    menu.set_briefing("b", coordinates(132, 70), 1, 1);
    render::Canvas canvas(1);
    canvas.clear(256);
    const std::uint16_t codes[] = {7, 257, 258, 259, 260, 261, 262, 263, 264, 300};
    // One 10-cell column per code puts a palette colour, the tints, the fixed colours, the
    // briefing strip and code 300 side by side.
    for (std::size_t i = 0; i < std::size(codes); ++i) canvas.rect(static_cast<std::int32_t>(10 * i), 0, 10, 200, codes[i]);
    // The buffer starts 99 bytes longer than a 320 x 200 frame and is full of 0xAB. compose_into
    // must fit it to the frame's size and write every byte for the two to match.
    std::vector<std::uint8_t> reused(320 * 200 * 4 + 99, 0xAB);
    menu.compose_into(canvas, test_palette(), true, reused);
    EXPECT_EQ(reused, menu.compose(canvas, test_palette(), true));
}

TEST(MenuArtCompose, ResizesOncePerCanvasSize) {
    MenuArt menu(filled(8, 5, {1, 2, 3, 4}));
    const auto palette = test_palette();
    // Both calls use the same 320 x 200 scale-1 canvas, and scanlines do not change the resize, so
    // one entry serves both.
    menu.compose(render::Canvas(1), palette, false);
    menu.compose(render::Canvas(1), palette, true);
    EXPECT_EQ(menu.resized().size(), 1u);
    menu.compose(render::Canvas(400, 225, 1), palette, false);
    menu.compose(render::Canvas(4), palette, false);
    EXPECT_EQ(menu.resized().size(), 3u);
    // Canvas(4) is 320 x 200 at scale 4, stored under its scale and pixel size, 1280 x 800.
    const auto& big = menu.resized().at({4, 1280, 800});
    EXPECT_EQ(big.width, 1280u);
    EXPECT_EQ(big.height, 800u);
}

TEST(MenuArtCompose, ScanlinesHalveOneRowInThreeTimesTheScale) {
    MenuArt menu(filled(8, 5, {201, 100, 51, 255}));
    render::Canvas canvas(2);
    canvas.clear(256);
    canvas.rect(0, 0, 1, 100, 7);  // column 0 and 1 hold a palette colour
    const auto frame = menu.compose(canvas, test_palette(), true);
    for (std::size_t y = 0; y < 12; ++y) {
        // At scale 2, scanlines repeat every 6 rows and darken row 4 of each group (y = 4 and 10
        // here), halving each channel by integer division: 201 becomes 100 and 51 becomes 25.
        const bool dark = y % 6 == 4;
        const Rgba art = dark ? Rgba{100, 50, 25, 255} : Rgba{201, 100, 51, 255};
        // Palette entry 7 is (7, 248, 3), and the dark rows halve it to (3, 124, 1) just as they
        // halve the artwork.
        const Rgba palette_colour = dark ? Rgba{3, 124, 1, 255} : Rgba{7, 248, 3, 255};
        EXPECT_EQ(pixel(frame, canvas, 5, y), art) << y;
        EXPECT_EQ(pixel(frame, canvas, 0, y), palette_colour) << y;
    }
}

TEST(MenuArtBriefing, StripIsBlackWithoutABriefing) {
    MenuArt menu(filled(8, 5, {90, 90, 90, 255}));
    render::Canvas canvas(1);
    canvas.clear(256);
    // The strip is 132 x 70 cells at (160, 66). Its corners (160, 66) and (291, 135) are checked,
    // and (159, 66) lies just left of it.
    canvas.rect(160, 66, 132, 70, 264);
    const auto frame = menu.compose(canvas, test_palette(), false);
    // With no briefing set, the strip is drawn black.
    EXPECT_EQ(pixel(frame, canvas, 160, 66), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixel(frame, canvas, 291, 135), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixel(frame, canvas, 159, 66), (Rgba{90, 90, 90, 255}));
}

TEST(MenuArtBriefing, BlendsOverTheArtworkFromTheStripOrigin) {
    MenuArt menu(filled(8, 5, {255, 255, 255, 255}));
    // With one cell at display scale 1, the briefing is resized to the 132 x 70 strip. Its alpha
    // of 128 blends it over the white artwork.
    menu.set_briefing("sector 1", filled(40, 20, {0, 0, 200, 128}), 1, 1);
    render::Canvas canvas(1);
    canvas.clear(256);
    canvas.rect(160, 66, 132, 70, 264);
    const auto frame = menu.compose(canvas, test_palette(), false);
    // (255 x 127 + 0 x 128) / 255 and (255 x 127 + 200 x 128) / 255.
    EXPECT_EQ(pixel(frame, canvas, 160, 66), (Rgba{127, 127, 227, 255}));
    // The picture starts at the strip's top-left, so the far corner still lies inside it.
    EXPECT_EQ(pixel(frame, canvas, 291, 135), (Rgba{127, 127, 227, 255}));
}

TEST(MenuArtBriefing, SeparateAreasShareTheOriginTakenPerAxis) {
    MenuArt menu(filled(8, 5, {40, 40, 40, 255}));
    // 132 x 70 at display scale 1 is kept exactly, so each pixel tells its
    // place in the briefing.
    menu.set_briefing("coords", coordinates(132, 70), 1, 1);
    render::Canvas canvas(1);
    canvas.clear(256);
    canvas.rect(20, 30, 10, 10, 264);
    canvas.rect(50, 10, 100, 10, 264);  // the smallest row
    canvas.rect(10, 150, 5, 5, 264);    // the smallest column, below the picture
    // The origin is the smallest x (10) and the smallest y (10) over all 264 cells, although no
    // single area starts at (10, 10). So (20, 30) maps to briefing pixel (10, 20).
    const auto frame = menu.compose(canvas, test_palette(), false);
    EXPECT_EQ(pixel(frame, canvas, 20, 30), (Rgba{10, 20, 9, 255}));
    EXPECT_EQ(pixel(frame, canvas, 55, 15), (Rgba{45, 5, 9, 255}));
    // (141, 19) is briefing column 131, the last one. Past it, or below row 69, the strip is
    // black.
    EXPECT_EQ(pixel(frame, canvas, 141, 19), (Rgba{131, 9, 9, 255}));
    EXPECT_EQ(pixel(frame, canvas, 149, 19), (Rgba{0, 0, 0, 255}));  // column 139 of a 132-wide picture
    // (12, 152) falls on row 142 of a 70-row picture.
    EXPECT_EQ(pixel(frame, canvas, 12, 152), (Rgba{0, 0, 0, 255}));
}

TEST(MenuArtBriefing, DisplayScaleSizesThePictureToTheScaledStrip) {
    MenuArt menu(filled(8, 5, {40, 40, 40, 255}));
    // At display scale 3 the picture is resized to three times the 132 x 70 strip, 396 x 210.
    menu.set_briefing("wide", filled(300, 70, {10, 20, 30, 255}), 1, 3);
    ASSERT_TRUE(menu.briefing());
    EXPECT_EQ(menu.briefing()->key, "wide");
    EXPECT_EQ(menu.briefing()->image, filled(396, 210, {10, 20, 30, 255}));
    // clear_briefing empties the optional that briefing() returns.
    menu.clear_briefing();
    EXPECT_FALSE(menu.briefing());
}

TEST(MenuArtBriefing, UsesOnlyTheFirstCellOfAStrip) {
    core::RgbaImage strip = filled(64, 10, {200, 0, 0, 255});
    for (std::uint32_t y = 0; y < 10; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            const std::size_t i = (y * 64 + x) * 4;
            strip.pixels[i] = 0;
            strip.pixels[i + 1] = 150;
        }
    }
    MenuArt menu(filled(8, 5, {40, 40, 40, 255}));
    // The strip is split into 4 cells of 16 columns. Only the first, green cell is resized to 132
    // x 70, so none of the red reaches the result.
    menu.set_briefing("cells", strip, 4, 1);
    EXPECT_EQ(menu.briefing()->image, filled(132, 70, {0, 150, 0, 255}));
}

TEST(MenuArtBriefing, RefusalsKeepThePreviousBriefing) {
    MenuArt menu(filled(8, 5, {40, 40, 40, 255}));
    menu.set_briefing("kept", filled(132, 70, {1, 2, 3, 255}), 1, 1);
    const struct {
        core::RgbaImage strip;
        std::uint32_t cells;
        std::size_t scale;
        const char* expected;
    } cases[] = {
        {filled(100, 70, {}), 3, 1, "invalid briefing strip"},
        {filled(100, 70, {}), 0, 9, "invalid briefing strip"},
        {filled(100, 70, {}), 1, 9, "invalid briefing display scale"},
        {filled(100, 70, {}), 1, 0, "invalid briefing display scale"},
        {filled(0, 70, {}), 1, 0, "invalid briefing display scale"},
        {filled(0, 70, {}), 1, 1, "empty briefing image"},
        {filled(100, 0, {}), 4, 8, "empty briefing image"},
    };
    // Checks run in a fixed order: the cell count must be nonzero and divide the width before the
    // display scale is checked (1 and 8 pass, 0 and 9 fail). Emptiness comes last, so a zero-width
    // image at scale 0 reports the scale. Each refusal must leave the "kept" briefing untouched.
    for (const auto& c : cases) {
        EXPECT_EQ(failure_of([&] { menu.set_briefing("new", c.strip, c.cells, c.scale); }), c.expected);
        EXPECT_EQ(menu.briefing()->key, "kept");
        EXPECT_EQ(menu.briefing()->image, filled(132, 70, {1, 2, 3, 255}));
    }
}

TEST(MenuArtSidebars, WhiteArtworkDimsToTwentyThreePercent) {
    const MenuArt menu(filled(30, 20, {255, 255, 255, 0}));
    // 255 x 23 / 100 = 58. Alpha 0 in the artwork still yields an opaque panel, which is 800 x 450
    // in both sidebar tests.
    EXPECT_EQ(menu.sidebars(), filled(800, 450, {58, 58, 58, 255}));
}

TEST(MenuArtSidebars, CutsTheCentreOfTheArtwork) {
    // Artwork twice as tall as the panel's shape: the panel shows rows 4.5
    // to 13.5 and its filter reaches rows 1 to 16, never the black edges.
    core::RgbaImage art = filled(16, 18, {0, 0, 0, 255});
    // Rows 1 to 16 are white and rows 0 and 17 black. A uniform grey panel shows that the black
    // rows never enter the filter.
    for (std::size_t i = 16 * 1 * 4; i < 16 * 17 * 4; ++i) art.pixels[i] = 255;
    const core::RgbaImage panel = MenuArt(art).sidebars();
    EXPECT_EQ(panel, filled(800, 450, {58, 58, 58, 255}));
}

TEST(MenuArtBundled, IsAnOpaquePictureOfTheBuiltInSize) {
    const MenuArt menu = MenuArt::bundled();
    EXPECT_EQ(menu.art().width, menu_art::bundled_width);
    EXPECT_EQ(menu.art().height, menu_art::bundled_height);
    bool opaque = true;
    // &= keeps opaque false once any alpha byte is not 255.
    for (std::size_t i = 3; i < menu.art().pixels.size(); i += 4) opaque &= menu.art().pixels[i] == 255;
    EXPECT_TRUE(opaque);
    // A freshly built MenuArt holds no resized copies until compose is called.
    EXPECT_TRUE(menu.resized().empty());
    EXPECT_FALSE(menu.briefing());
}

// What the player sees of the built-in picture, pinned by digest: the
// decoded artwork, the side panels, and the artwork behind a Title frame at
// scale 4 (a 1600 x 900 canvas), made opaque.
TEST(MenuArtBundled, PicturesKeepTheirDigests) {
    MenuArt menu = MenuArt::bundled();
    EXPECT_EQ(core::sha256_hex(menu.art().pixels), "0d918d4ec5869199e5ace5998b4cedb6d8759575d2f42594ffee9cc7a04affd3");
    EXPECT_EQ(core::sha256_hex(menu.sidebars().pixels), "e3c6141d32f9cd1a63f4cff12c6354d668234210822e0ff847f95e773c87b47c");
    render::Canvas title(400, 225, 4);
    // Clearing to code_artwork makes the whole frame show the resized artwork.
    title.clear(menu_art::code_artwork);
    EXPECT_EQ(core::sha256_hex(menu.compose(title, test_palette(), false)), "e5fc7a9928ee22f3b652e9f915e1aca5b8985410f0a7a4e50a76a19e2bba7e9d");
}

TEST(MenuArtBundled, RefusesEmptyArtwork) {
    EXPECT_EQ(failure_of([] { MenuArt(core::RgbaImage{0, 0, {}}); }), "invalid menu artwork");
    // Artwork is refused when empty or when its byte count does not match width x height x 4, here
    // 3 bytes for a 2 x 2 image.
    EXPECT_EQ(failure_of([] { MenuArt(core::RgbaImage{2, 2, {1, 2, 3}}); }), "invalid menu artwork");
}

}  // namespace
