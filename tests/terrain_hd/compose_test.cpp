// The HD terrain compositor: colour transitions within groups, the checks of
// tiles and placements, pasting, retained details, the memo and the layer
// cache.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/failure.hpp"
#include "terrain_hd/terrain_hd.hpp"

namespace {

using terrain_hd::OverlayResult;
using terrain_hd::Replacement;
using terrain_hd::TerrainHd;

// Greys 0 to 239 (entry i is (i, i, i)), reds and greens for the animated
// groups, purples for the fixed colours.
assets::Palette grey_palette() {
    // Indices 240 to 244 are reds (255, 0, b), 245 to 249 greens (0, 255, b), and 250 to 255
    // purples (128, 64, b), with b rising 40 per index within its group; for example, 243 is (255,
    // 0, 120).
    assets::Palette palette{};
    for (unsigned i = 0; i < 256; ++i) {
        std::array<unsigned, 3> rgb{i, i, i};
        if (i >= 250) {
            rgb = {128, 64, 40 * (i - 250)};
        } else if (i >= 245) {
            rgb = {0, 255, 40 * (i - 245)};
        } else if (i >= 240) {
            rgb = {255, 0, 40 * (i - 240)};
        }
        for (unsigned k = 0; k < 3; ++k) palette[3 * i + k] = static_cast<std::uint8_t>(rgb[k]);
    }
    return palette;
}

assets::Sprite filled(std::size_t width, std::size_t height, std::uint16_t value) {
    return {width, height, std::vector<std::uint16_t>(width * height, value)};
}

// The sprite is size times scale pixels on each side, while the position and both logical sides
// stay at game scale; size 0 gives an empty sprite.
Replacement tile(std::int32_t x, std::int32_t y, std::uint64_t size, std::size_t scale, std::uint16_t value) {
    return {filled(size * scale, size * scale, value), x, y, size, size};
}

// Both sides of the allowed set are given size, which the compositor compares with the tile's
// size.
hd::OriginalPalette allowed(std::initializer_list<std::uint16_t> indices, std::size_t size) {
    hd::OriginalPalette set;
    for (const auto i : indices) set.add(i);
    set.width = set.height = size;
    return set;
}

// Row-major lookup with no bounds check.
std::uint16_t at(const assets::Sprite& layer, std::size_t x, std::size_t y) { return layer.pixels[y * layer.width + x]; }

TEST(TerrainHdTransition, StepsStayInTheGroupOfTheFirstColour) {
    const assets::Palette palette = grey_palette();
    const hd::OriginalPalette two = allowed({100, 120}, 8);
    struct Case {
        std::uint8_t a, b, c;
        const hd::OriginalPalette* allowed;
        std::uint8_t expected;
    };
    // Each case is the first colour a, the second colour b and a step c out of 15. Greys mix as (a
    // * (15 - c) + b * c + 7) / 15, so (10, 200, 8) gives 1677 / 15 = 111. A result in another
    // group is replaced by the nearest colour in a's group. With an allowed set, the result is the
    // nearest allowed colour: 100 to 200 at step 8 is grey 153, and 120 is nearer than 100.
    const Case cases[] = {
        {10, 10, 7, nullptr, 10},
        {10, 200, 0, nullptr, 10},
        {251, 17, 15, nullptr, 251},  // fixed colours never change
        {10, 200, 15, nullptr, 200},
        {10, 200, 8, nullptr, 111},  // (10 * 7 + 200 * 8 + 7) / 15
        {200, 10, 8, nullptr, 99},
        {243, 17, 15, nullptr, 240},  // the red nearest to grey 17
        {243, 241, 15, nullptr, 241},
        {10, 243, 15, nullptr, 125},  // the grey nearest to (255, 0, 120)
        {100, 200, 8, &two, 120},     // nearest allowed to grey 153
        {100, 120, 15, &two, 120},
        {100, 200, 15, &two, 120},
        {120, 100, 8, &two, 100},  // grey 109
        {250, 10, 8, &two, 250},
        {10, 200, 0, &two, 10},
    };
    terrain_hd::TransitionMemo memo;
    for (const Case& c : cases) {
        EXPECT_EQ(TerrainHd::transition_with_palette(memo, c.a, c.b, c.c, palette, c.allowed), c.expected)
            << int{c.a} << " -> " << int{c.b} << " at " << int{c.c};
    }
    ASSERT_EQ(memo.size(), terrain_hd::memo_entries);
    // A slot's index is a * 4096 + b * 16 + c, so (10, 200, 8) is 44168; only steps actually asked
    // for are filled, so (10, 200, 7) stays memo_unset.
    EXPECT_EQ(memo[10 * 4096 + 200 * 16 + 8], 111);
    EXPECT_EQ(memo[10 * 4096 + 200 * 16 + 7], terrain_hd::memo_unset);
}

TEST(TerrainHdCompose, TilesAreCheckedAndTheLastOfAPlaceIsDrawn) {
    const assets::Palette palette = grey_palette();
    const assets::Sprite original = filled(64, 48, 50);
    Replacement clear = tile(40, 16, 16, 1, 100);
    clear.sprite.pixels[3] = assets::transparent;
    Replacement wrong = tile(0, 0, 8, 1, 100);
    wrong.sprite = filled(8, 9, 100);
    // wrong has an 8 x 9 sprite for an 8 x 8 place and the zero-size tile has no canvas, so both
    // are InvalidCanvas. clear holds a transparent pixel and is NonOpaque. The first and last
    // tiles share place (16, 16), and the later one, 200, is drawn.
    const std::vector<Replacement> tiles{tile(16, 16, 16, 1, 100), wrong, clear, tile(0, 0, 0, 1, 100),
                                         tile(16, 16, 16, 1, 200)};
    TerrainHd terrain;
    const auto out = terrain.compose_with_palette_constraints(original, tiles, {}, {}, 1, palette);
    EXPECT_EQ(out.results, (std::vector{OverlayResult::Applied, OverlayResult::InvalidCanvas, OverlayResult::NonOpaque,
                                        OverlayResult::InvalidCanvas, OverlayResult::Applied}));
    EXPECT_EQ(at(out.layer, 24, 24), 200);
    EXPECT_EQ(at(out.layer, 48, 24), 50);  // under the tile with a clear pixel
    // (4, 4) lies in wrong's place, which was refused, so the game colour 50 shows.
    EXPECT_EQ(at(out.layer, 4, 4), 50);

    // At scales 0 and 5 the scale-1 tile is refused and the returned layer equals the original.
    for (const std::size_t scale : {0u, 5u}) {
        const auto none = terrain.compose_with_palette_constraints(original, {tile(16, 16, 16, 1, 100)}, {}, {},
                                                                   scale, palette);
        EXPECT_EQ(none.results, std::vector{OverlayResult::InvalidCanvas});
        EXPECT_EQ(none.layer, original);
    }
    EXPECT_EQ(terrain.compose_with_palette_constraints(original, {}, {}, {}, 1, palette).layer, original);
}

TEST(TerrainHdCompose, EveryPixelKeepsTheGroupOfTheGamePixelBelow) {
    const assets::Palette palette = grey_palette();
    assets::Sprite original = filled(24, 24, 60);
    // Inside an 8 x 8 tile at (8, 8), beyond its seam band of 2.
    original.pixels[11 * 24 + 11] = 243;
    original.pixels[11 * 24 + 12] = 251;
    original.pixels[11 * 24 + 13] = assets::transparent;
    TerrainHd terrain;
    const auto out = terrain.compose_with_palette_constraints(original, {tile(8, 8, 8, 1, 17)}, {}, {}, 1, palette);
    // Red 243 under the grey tile becomes 240, the red nearest grey 17. Purple 251 and the
    // transparent pixel keep their values, and a grey game pixel takes the tile's 17.
    EXPECT_EQ(at(out.layer, 11, 11), 240);
    EXPECT_EQ(at(out.layer, 12, 11), 251);
    EXPECT_EQ(at(out.layer, 13, 11), assets::transparent);
    EXPECT_EQ(at(out.layer, 11, 12), 17);
}

TEST(TerrainHdCompose, InconsistentPlacementsDropTheWholeComposition) {
    const assets::Palette palette = grey_palette();
    const assets::Sprite original = filled(48, 16, 50);
    // Five 8 x 8 tiles of colour 100 side by side along the top of the 48 x 16 layer.
    const auto five = [] {
        std::vector<Replacement> tiles;
        for (std::int32_t i = 0; i < 5; ++i) tiles.push_back(tile(8 * i, 0, 8, 1, 100));
        return tiles;
    }();
    // Detail cells sized 8 x 8, matching the tiles.
    const auto cells = [](std::vector<hd::Cell> list) { return hd::OriginalDetailCells{std::move(list), 8, 8}; };
    struct Case {
        std::string what;
        std::vector<terrain_hd::RetainedOriginalPlacement> retained;
        std::vector<terrain_hd::PaletteConstraintPlacement> constraints;
        bool applied;
    };
    // One bad placement, whether an index past the last tile, a cell outside 0 to 7, a size
    // mismatch, a constraint lacking colour 100 or two constraints on one tile, marks all five
    // tiles InvalidOriginalDetails and leaves the original layer. Retained cells on several tiles,
    // or one cell listed twice, are accepted.
    const Case cases[] = {
        {"retained details of replacement 5 of 5", {{cells({{1, 1}}), 5}}, {}, false},
        {"a detail cell outside its tile", {{cells({{8, 0}}), 0}}, {}, false},
        {"detail cells of another size", {{hd::OriginalDetailCells{{{1, 1}}, 8, 9}, 0}}, {}, false},
        {"details of two tiles", {{cells({{1, 1}}), 0}, {cells({{0, 1}}), 0}, {cells({{2, 2}}), 1}}, {}, true},
        {"a pixel of one tile claimed twice", {{cells({{1, 1}}), 0}, {cells({{1, 1}}), 0}}, {}, true},
        {"a constraint of replacement 5 of 5", {}, {{allowed({100}, 8), 5}}, false},
        {"a constraint missing a tile's colour", {}, {{allowed({99}, 8), 2}}, false},
        {"a constraint of another size", {}, {{allowed({100}, 7), 2}}, false},
        {"two constraints of one tile", {}, {{allowed({100}, 8), 2}, {allowed({100, 7}, 8), 2}}, false},
        {"a constraint that holds", {}, {{allowed({100, 7}, 8), 2}}, true},
    };
    TerrainHd terrain;
    for (const Case& c : cases) {
        const auto out = terrain.compose_with_palette_constraints(original, five, c.retained, c.constraints, 1, palette);
        if (c.applied) {
            EXPECT_EQ(out.results, std::vector(5, OverlayResult::Applied)) << c.what;
            EXPECT_NE(out.layer, original) << c.what;
        } else {
            EXPECT_EQ(out.results, std::vector(5, OverlayResult::InvalidOriginalDetails)) << c.what;
            EXPECT_EQ(out.layer, original) << c.what;
        }
    }

    // Tiles at (0, 0) and (4, 0) overlap: cell (5, 0) of the one and (1, 0)
    // of the other are the same layer pixel.
    const std::vector<Replacement> overlapping{tile(0, 0, 8, 1, 100), tile(4, 0, 8, 1, 120)};
    const auto clash = terrain.compose_with_palette_constraints(original, overlapping, {{cells({{5, 0}}), 0}, {cells({{1, 0}}), 1}},
                                                                {}, 1, palette);
    EXPECT_EQ(clash.results, std::vector(2, OverlayResult::InvalidOriginalDetails));
    // A placement of a tile that another of its place hides is ignored.
    const std::vector<Replacement> hidden{tile(0, 0, 8, 1, 100), tile(0, 0, 8, 1, 120)};
    // Tile 0 is wholly covered by tile 1 at the same place, so its cell (9, 9) and its 3-wide
    // constraint without colour 100 are not checked.
    const auto ignored = terrain.compose_with_palette_constraints(original, hidden, {{cells({{9, 9}}), 0}},
                                                                  {{allowed({1}, 3), 0}}, 1, palette);
    EXPECT_EQ(ignored.results, std::vector(2, OverlayResult::Applied));
}

TEST(TerrainHdCompose, RetainedDetailsShowTheGameLayer) {
    const assets::Palette palette = grey_palette();
    assets::Sprite original = filled(40, 20, 50);
    // Game pixels cycle through 30 to 36, so a retained pixel can be told apart from the tile's
    // 100.
    for (std::size_t i = 0; i < original.pixels.size(); ++i) original.pixels[i] = static_cast<std::uint16_t>(30 + i % 7);
    TerrainHd terrain;
    // An 8 x 8 tile at (1, 1) of scale 2: cells (0, 0), in the seam band, and (3, 2).
    const auto out = terrain.compose_with_palette_constraints(
        original, {tile(1, 1, 8, 2, 100)}, {{hd::OriginalDetailCells{{{0, 0}, {3, 2}}, 8, 8}, 0}}, {}, 2, palette);
    ASSERT_EQ(out.results, std::vector{OverlayResult::Applied});
    for (const auto& [cx, cy] : {std::pair{0, 0}, std::pair{3, 2}}) {
        for (std::size_t j = 0; j < 2; ++j) {
            for (std::size_t i = 0; i < 2; ++i) {
                // At scale 2, cell (cx, cy) of a tile placed at game (1, 1) covers layer x from 2
                // * (1 + cx) and the next pixel, and likewise for y; cell (3, 2) covers x 8 to 9
                // and y 6 to 7.
                const std::size_t x = 2 * (1 + cx) + i, y = 2 * (1 + cy) + j;
                EXPECT_EQ(at(out.layer, x, y), at(original, x, y)) << x << "," << y;
            }
        }
    }
    // Layer pixel (10, 10) is cell (4, 4), which is neither retained nor on the tile's edge, so it
    // shows the tile's 100.
    EXPECT_EQ(at(out.layer, 2 * 5, 2 * 5), 100);
}

TEST(TerrainHdCompose, TheMemoBelongsToOnePalette) {
    const assets::Palette grey = grey_palette();
    assets::Palette other = grey;
    // The palettes differ only in the red of entry 111.
    other[3 * 111] = 0;
    const assets::Sprite original = filled(64, 48, 50);
    const std::vector<Replacement> tiles{tile(16, 16, 16, 1, 100), tile(32, 16, 16, 1, 200)};

    TerrainHd terrain;
    EXPECT_TRUE(terrain.memo().empty());
    const auto first = terrain.compose_with_palette_constraints(original, tiles, {}, {}, 1, grey);
    const terrain_hd::TransitionMemo memo = terrain.memo();
    // The first composition filled at least one memo slot.
    EXPECT_LT(std::count(memo.begin(), memo.end(), terrain_hd::memo_unset), std::ptrdiff_t(memo.size()));
    EXPECT_EQ(terrain.compose_with_palette_constraints(original, tiles, {}, {}, 1, grey).layer, first.layer);
    EXPECT_EQ(terrain.memo(), memo);

    // Another palette starts the memo afresh: nothing of the first remains.
    const auto changed = terrain.compose_with_palette_constraints(original, tiles, {}, {}, 1, other);
    // A new TerrainHd that only ever saw the other palette gives the same layer and memo, so no
    // entry computed under grey survives the switch.
    TerrainHd fresh;
    EXPECT_EQ(changed.layer, fresh.compose_with_palette_constraints(original, tiles, {}, {}, 1, other).layer);
    EXPECT_EQ(terrain.memo(), fresh.memo());
    // Switching back to grey recomputes and yields the first layer again.
    EXPECT_EQ(terrain.compose_with_palette_constraints(original, tiles, {}, {}, 1, grey).layer, first.layer);
}

TEST(TerrainHdLayerCache, KeepsOneLayerUnderItsKey) {
    TerrainHd terrain;
    EXPECT_EQ(terrain.cached_layer("k"), nullptr);
    const assets::Sprite layer = filled(4, 3, 7);
    terrain.retain_layer("key", layer);
    ASSERT_NE(terrain.cached_layer("key"), nullptr);
    EXPECT_EQ(*terrain.cached_layer("key"), layer);
    // Lookups need the whole key: a prefix, a longer key or an unknown key gives nullptr.
    EXPECT_EQ(terrain.cached_layer("ke"), nullptr);
    EXPECT_EQ(terrain.cached_layer("key2"), nullptr);

    // A key of exactly max_layer_key_bytes is still accepted.
    const std::string longest(terrain_hd::max_layer_key_bytes, 'k');
    terrain.retain_layer(longest, layer);
    EXPECT_NE(terrain.cached_layer(longest), nullptr);
    struct Case {
        std::string what;
        std::string key;
        assets::Sprite layer;
    };
    const Case dropped[] = {
        {"a key of 65537 bytes", longest + "k", layer},
        {"a layer over 1372160 pixels", "big", filled(1372161, 1, 0)},
        {"a layer of the wrong pixel count", "odd", assets::Sprite{4, 4, std::vector<std::uint16_t>(15, 0)}},
    };
    for (const Case& c : dropped) {
        // Each refused retain also drops the layer held under "key", so after a refusal the cache
        // holds nothing.
        terrain.retain_layer("key", layer);
        terrain.retain_layer(c.key, c.layer);
        EXPECT_EQ(terrain.cached_layer(c.key), nullptr) << c.what;
        EXPECT_EQ(terrain.cached_layer("key"), nullptr) << c.what;
    }
    // 1280 x 1072 is exactly 1372160 pixels, the largest accepted size.
    terrain.retain_layer("big enough", filled(1280, 1072, 0));
    EXPECT_NE(terrain.cached_layer("big enough"), nullptr);
}

TEST(TerrainHdLogicalSprite, NearestPixelsAndRefusals) {
    assets::Sprite sprite{4, 4, {}};
    for (std::uint16_t i = 0; i < 16; ++i) sprite.pixels.push_back(i);
    // Nearest-pixel reduction from 4 x 4 to 2 x 2 takes source pixels (0, 0), (2, 0), (0, 2) and
    // (2, 2), which hold 0, 2, 8 and 10.
    EXPECT_EQ(terrain_hd::logical_sprite(sprite, 2, 2).pixels, (std::vector<std::uint16_t>{0, 2, 8, 10}));
    EXPECT_EQ(terrain_hd::logical_sprite(sprite, 4, 4), sprite);
    // Enlarging 2 x 1 to 4 x 2 repeats each pixel, and a value above 255, such as 256, passes
    // through unchanged.
    EXPECT_EQ(terrain_hd::logical_sprite(assets::Sprite{2, 1, {5, 256}}, 4, 2).pixels,
              (std::vector<std::uint16_t>{5, 5, 256, 256, 5, 5, 256, 256}));
    // Refused cases: a zero-width source, a pixel count other than width times height, a zero
    // target side, and a target side of 4097. A side of 4096 is accepted below.
    const std::function<void()> refusals[] = {
        [&] { terrain_hd::logical_sprite(assets::Sprite{0, 4, {}}, 2, 2); },
        [&] { terrain_hd::logical_sprite(assets::Sprite{2, 2, {1, 2, 3}}, 2, 2); },
        [&] { terrain_hd::logical_sprite(sprite, 0, 2); },
        [&] { terrain_hd::logical_sprite(sprite, 2, 4097); },
    };
    for (const auto& refusal : refusals) EXPECT_EQ(failure_of(refusal), "invalid terrain canvas");
    EXPECT_EQ(terrain_hd::logical_sprite(sprite, 4096, 1).width, 4096u);
}

}  // namespace
