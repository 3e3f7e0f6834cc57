// Seam blending: the band and its steps, tiles meeting the game terrain and
// each other, and where the game terrain itself has an edge.
#include <gtest/gtest.h>

#include <string>

#include "terrain_hd/terrain_hd.hpp"

namespace {

using terrain_hd::Replacement;
using terrain_hd::TerrainHd;

// Entry i of 0 to 239 is the grey (i, i, i), so a transition of ordinary
// colours is the grey of its mix: (a * (15 - c) + b * c + 7) / 15.
assets::Palette grey_palette() {
    assets::Palette palette{};
    for (unsigned i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i < 240 ? i : 255);
        palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = v;
    }
    return palette;
}

int mix(int a, int b, int c) { return (a * (15 - c) + b * c + 7) / 15; }

assets::Sprite filled(std::size_t width, std::size_t height, std::uint16_t value) {
    return {width, height, std::vector<std::uint16_t>(width * height, value)};
}

Replacement tile(std::int32_t x, std::int32_t y, std::uint64_t size, std::uint16_t value) {
    return {filled(size, size, value), x, y, size, size};
}

std::vector<std::uint16_t> row_of(const assets::Sprite& layer, std::size_t y) {
    return {layer.pixels.begin() + static_cast<std::ptrdiff_t>(y * layer.width),
            layer.pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * layer.width)};
}

TEST(TerrainHdSeamBand, WidthAndSteps) {
    struct Case {
        std::size_t width, height, scale;
        std::vector<std::uint8_t> steps;
    };
    const Case cases[] = {
        {16, 16, 1, {0, 8}},
        {32, 32, 2, {0, 2, 8, 13}},
        {48, 48, 3, {0, 1, 4, 8, 11, 14}},
        {64, 64, 4, {0, 1, 2, 5, 8, 10, 13, 14}},
        {6, 64, 4, {0, 4, 11}},  // the narrow side decides
        {64, 3, 4, {0}},         // under 2 pixels from the middle: the border alone
        {1, 1, 1, {0}},
    };
    for (const Case& c : cases) {
        const terrain_hd::SeamBand band = terrain_hd::seam_band(c.width, c.height, c.scale);
        ASSERT_EQ(band.width, c.steps.size()) << c.width << "x" << c.height << " at " << c.scale;
        EXPECT_EQ(std::vector<std::uint8_t>(band.steps.begin(), band.steps.begin() + static_cast<std::ptrdiff_t>(band.width)),
                  c.steps)
            << c.width << "x" << c.height << " at " << c.scale;
        for (std::size_t d = band.width; d < band.steps.size(); ++d) EXPECT_EQ(band.steps[d], 15);
    }
}

// A 64 x 48 layer at scale 1 with tiles of 16 x 16 on row 16; the middle row
// of the tiles is row 24. Bands are 2 wide (steps 0 and 8).
class TerrainHdSeams : public testing::Test {
protected:
    std::vector<std::uint16_t> middle_row(const assets::Sprite& original, const std::vector<Replacement>& tiles) {
        const auto out = terrain_.compose_with_palette_constraints(original, tiles, {}, constraints_, 1, palette_);
        layer_ = out.layer;
        return row_of(out.layer, 24);
    }

    const assets::Palette palette_ = grey_palette();
    TerrainHd terrain_;
    std::vector<terrain_hd::PaletteConstraintPlacement> constraints_;
    assets::Sprite layer_;
};

TEST_F(TerrainHdSeams, ALoneTileMeltsIntoTheGameTerrain) {
    const auto row = middle_row(filled(64, 48, 50), {tile(16, 16, 16, 200)});
    std::vector<std::uint16_t> expected(64, 50);
    for (std::size_t x = 16; x < 32; ++x) expected[x] = 200;
    expected[16] = expected[31] = 50;  // the border shows the game pixel
    expected[17] = expected[30] = static_cast<std::uint16_t>(mix(50, 200, 8));
    EXPECT_EQ(row, expected);
    // The top ring, corners included, is the game terrain as well.
    EXPECT_EQ(std::vector<std::uint16_t>(layer_.pixels.begin() + 16 * 64 + 16, layer_.pixels.begin() + 16 * 64 + 32),
              std::vector<std::uint16_t>(16, 50));
    EXPECT_EQ(layer_.pixels[17 * 64 + 17], mix(50, 200, 8));
    EXPECT_EQ(layer_.pixels[17 * 64 + 24], mix(50, 200, 8));
}

TEST_F(TerrainHdSeams, NeighboursMeetAtTheirMidwayColour) {
    const auto row = middle_row(filled(64, 48, 50), {tile(16, 16, 16, 100), tile(32, 16, 16, 200)});
    const int midway = mix(100, 200, 8);
    std::vector<std::uint16_t> expected(64, 50);
    for (std::size_t x = 16; x < 32; ++x) expected[x] = 100;
    for (std::size_t x = 32; x < 48; ++x) expected[x] = 200;
    expected[17] = static_cast<std::uint16_t>(mix(50, 100, 8));
    expected[30] = static_cast<std::uint16_t>(mix(midway, 100, 8));
    expected[31] = expected[32] = static_cast<std::uint16_t>(midway);
    expected[33] = static_cast<std::uint16_t>(mix(midway, 200, 8));
    expected[46] = static_cast<std::uint16_t>(mix(50, 200, 8));
    expected[16] = expected[47] = 50;
    EXPECT_EQ(row, expected);
}

TEST_F(TerrainHdSeams, AnEdgeOfTheGameTerrainIsNotBlendedAcross) {
    // Greys 50 and 150 differ by more than 24: the game terrain has an edge
    // where the tiles meet.
    assets::Sprite original = filled(64, 48, 50);
    for (std::size_t y = 0; y < 48; ++y) {
        for (std::size_t x = 32; x < 64; ++x) original.pixels[y * 64 + x] = 150;
    }
    const auto row = middle_row(original, {tile(16, 16, 16, 100), tile(32, 16, 16, 200)});
    std::vector<std::uint16_t> expected(64, 50);
    for (std::size_t x = 16; x < 32; ++x) expected[x] = 100;
    for (std::size_t x = 32; x < 64; ++x) expected[x] = x < 48 ? 200 : 150;
    expected[16] = 50;
    expected[17] = static_cast<std::uint16_t>(mix(50, 100, 8));
    expected[46] = static_cast<std::uint16_t>(mix(150, 200, 8));
    expected[47] = 150;
    EXPECT_EQ(row, expected);
}

TEST_F(TerrainHdSeams, ANeighbourOfAnotherSizeIsNoNeighbour) {
    const auto row = middle_row(filled(64, 48, 50), {tile(16, 16, 16, 100), tile(32, 20, 8, 200)});
    EXPECT_EQ(row[31], 50);
    EXPECT_EQ(row[30], mix(50, 100, 8));
}

TEST_F(TerrainHdSeams, AConstrainedTileBlendsWithinItsColours) {
    hd::OriginalPalette allowed;
    allowed.add(100);
    allowed.add(120);
    allowed.width = allowed.height = 16;
    constraints_.push_back({allowed, 0});
    const auto row = middle_row(filled(64, 48, 50), {tile(16, 16, 16, 100), tile(32, 16, 16, 200)});
    // The midway grey 153 becomes the nearest allowed, 120; a step towards
    // 100 from there is grey 109, nearest 100.
    EXPECT_EQ(row[31], 120);
    EXPECT_EQ(row[30], 100);
    // The other tile is not limited.
    EXPECT_EQ(row[32], mix(100, 200, 8));
}

TEST_F(TerrainHdSeams, CornersOfFourTilesMeetAtTheMidwayOfTheirMidways) {
    const std::vector<Replacement> tiles{tile(16, 8, 16, 40), tile(32, 8, 16, 80), tile(16, 24, 16, 120),
                                         tile(32, 24, 16, 160)};
    middle_row(filled(64, 48, 50), tiles);
    // The pixel of the first tile at its bottom-right corner: the target of
    // the four pixels around the corner point (32, 24), distance 0.
    const int top = mix(40, 80, 8), bottom = mix(120, 160, 8);
    EXPECT_EQ(layer_.pixels[23 * 64 + 31], mix(top, bottom, 8));
    // Each tile's pixel at that corner takes the same colour.
    for (const auto& [x, y] : {std::pair{32, 23}, std::pair{31, 24}, std::pair{32, 24}}) {
        EXPECT_EQ(layer_.pixels[static_cast<std::size_t>(y) * 64 + static_cast<std::size_t>(x)], mix(top, bottom, 8))
            << x << "," << y;
    }
}

}  // namespace
