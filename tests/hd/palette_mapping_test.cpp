// HD frames as palette indices: the three policies, the colour groups of the
// game's pixels, reserved coverage, nearest cues, retained details, the
// palette constraint and the sprite cache.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <random>

#include "hd/hd_assets.hpp"
#include "hd/palette_mapping.hpp"
#include "render/scale.hpp"
#include "support/failure.hpp"
#include "synthetic/hd_pack.hpp"
#include "synthetic/writers.hpp"

namespace {

using synthetic::Bytes;
using Rgba = std::array<std::uint8_t, 4>;
using hd::PalettePolicy;

void set(assets::Palette& palette, unsigned index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    palette[3 * index] = r;
    palette[3 * index + 1] = g;
    palette[3 * index + 2] = b;
}

Rgba colour_of(const assets::Palette& palette, unsigned index, std::uint8_t alpha = 255) {
    return {palette[3 * index], palette[3 * index + 1], palette[3 * index + 2], alpha};
}

// Every entry far from the colours the tests use (green of 128 or more,
// blue under 100), except those set below.
assets::Palette test_palette() {
    assets::Palette palette{};
    for (unsigned i = 0; i < 256; ++i) {
        set(palette, i, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(128 + i * 37 % 120),
            static_cast<std::uint8_t>(30 + i * 11 % 70));
    }
    set(palette, 3, 10, 10, 10);  // 3 and 7 are equally far from (20, 10, 10)
    set(palette, 7, 30, 10, 10);
    set(palette, 5, 100, 20, 20);
    set(palette, 20, 0, 0, 200);
    set(palette, 60, 0, 250, 150);
    set(palette, 70, 0, 250, 250);
    set(palette, 100, 248, 0, 250);  // the ordinary nearest of 240's colour
    set(palette, 240, 250, 0, 250);
    set(palette, 242, 102, 22, 22);  // the nearest of 240..244 to 5's colour
    set(palette, 247, 98, 18, 22);   // the nearest of 245..249 to 5's colour
    return palette;
}

// HD art of logical cells, each cell a block of `factor` x `factor` pixels
// of one colour, or of the colours listed for its pixels.
core::RgbaImage blocks(std::uint32_t columns, std::uint32_t rows, std::uint32_t factor,
                       const std::function<Rgba(std::uint32_t cell, std::uint32_t dx, std::uint32_t dy)>& colour) {
    core::RgbaImage image{columns * factor, rows * factor, Bytes(std::size_t{columns} * rows * factor * factor * 4)};
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const Rgba c = colour((y / factor) * columns + x / factor, x % factor, y % factor);
            std::copy(c.begin(), c.end(), image.pixels.begin() + (std::ptrdiff_t{y} * image.width + x) * 4);
        }
    }
    return image;
}

Bytes raw(std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& indices) {
    return synthetic::raw_picture(width, height, indices);
}

// Each logical pixel of the sprite, `scale` x `scale` device pixels, must
// hold one value: these are the values.
std::vector<std::uint16_t> cells_of(const assets::Sprite& sprite, std::size_t scale) {
    std::vector<std::uint16_t> out;
    for (std::size_t y = 0; y < sprite.height; y += scale) {
        for (std::size_t x = 0; x < sprite.width; x += scale) {
            const std::uint16_t v = sprite.pixels[y * sprite.width + x];
            for (std::size_t j = 0; j < scale; ++j) {
                for (std::size_t i = 0; i < scale; ++i) {
                    EXPECT_EQ(sprite.pixels[(y + j) * sprite.width + x + i], v) << x << "," << y;
                }
            }
            out.push_back(v);
        }
    }
    return out;
}

class HdPaletteMapping : public testing::Test {
protected:
    void add(std::uint32_t id, Bytes picture, const core::RgbaImage& png,
             const std::function<void(hd::Frame&)>& change = {}) {
        game_.add_frame(manifest_, id, std::move(picture), png, change);
    }
    hd::HdAssets load() { return hd::HdAssets::load_lazy(game_.pack_dir(), game_.write(manifest_), std::nullopt); }

    const assets::Palette palette_ = test_palette();
    synthetic::HdGameData game_;
    synthetic::HdManifest manifest_;
};

TEST_F(HdPaletteMapping, EachPolicyKeepsItsColourGroups) {
    // Game pixels over which HD colours fall, one logical cell each.
    const std::vector<std::uint8_t> game{252, 241, 10, 10, 10, 247, 250, 10};
    const std::vector<Rgba> hd{colour_of(palette_, 5),      colour_of(palette_, 5),
                               {20, 10, 10, 255},           colour_of(palette_, 20, 127),
                               colour_of(palette_, 20, 128), colour_of(palette_, 5),
                               colour_of(palette_, 5, 0),    colour_of(palette_, 240)};
    add(0x100, raw(8, 1, game), blocks(8, 1, 2, [&](std::uint32_t cell, auto, auto) { return hd[cell]; }));
    hd::HdAssets pack = load();

    const std::uint16_t clear = assets::transparent;
    struct Case {
        PalettePolicy policy;
        std::vector<std::uint16_t> expected;
    };
    const Case cases[] = {
        // A fixed colour stays whatever the HD colour; an animated one takes
        // the nearest of its group; ties go to the lower index; alpha 127 is
        // clear and 128 opaque; 240's own colour over an ordinary pixel
        // takes the nearest ordinary entry.
        {PalettePolicy::Standard, {252, 242, 3, clear, 20, 247, clear, 100}},
        {PalettePolicy::DeferredDetails, {252, 242, 3, clear, 20, 247, clear, 100}},
        // No game data: the nearest of all 256.
        {PalettePolicy::StaticPalette, {5, 5, 3, clear, 20, 5, clear, 240}},
    };
    for (const Case& c : cases) {
        // At scale 2 the derived frame is used unresampled.
        const auto sprite = pack.sprite_with_policy(0x100, 2, palette_, c.policy);
        ASSERT_TRUE(sprite);
        EXPECT_EQ(sprite->width, 16u);
        EXPECT_EQ(sprite->height, 2u);
        EXPECT_EQ(cells_of(*sprite, 2), c.expected) << static_cast<int>(c.policy);
    }
}

TEST_F(HdPaletteMapping, ReservedCoverageKeepsAFixedColourUnderEnoughArt) {
    // Three game pixels of 250; their 2 x 2 footprints: one clear pixel
    // (covered), the upper half clear (average alpha under 128), three of
    // alpha 127 (average enough, but under half the area at 128 or more).
    const std::array<std::array<std::uint8_t, 4>, 3> alphas{{{0, 255, 255, 255}, {0, 0, 255, 255}, {127, 127, 127, 255}}};
    const auto art = blocks(3, 1, 2, [&](std::uint32_t cell, std::uint32_t dx, std::uint32_t dy) {
        Rgba c = colour_of(palette_, 5);
        c[3] = alphas[cell][dy * 2 + dx];
        return c;
    });
    add(0x200, raw(3, 1, {250, 250, 250}), art, [](hd::Frame& f) { f.preserve_reserved_coverage = true; });
    add(0x201, raw(3, 1, {250, 250, 250}), art);
    hd::HdAssets pack = load();

    const std::uint16_t c = assets::transparent;
    const std::vector<std::uint16_t> preserved{250, 250, c, c, c, c, 250, 250, 250, 250, c, 250};
    const std::vector<std::uint16_t> plain{c, 250, c, c, c, c, 250, 250, 250, 250, c, 250};
    EXPECT_EQ(pack.sprite(0x200, 2, palette_)->pixels, preserved);
    EXPECT_EQ(pack.sprite(0x201, 2, palette_)->pixels, plain);
}

TEST_F(HdPaletteMapping, NativeCuesSampleTheDerivedFrameAtScaleOneOnly) {
    // Each 2 x 2 block: its lower right pixel 60's colour, the rest 70's.
    const auto art = blocks(4, 2, 2, [&](std::uint32_t, std::uint32_t dx, std::uint32_t dy) {
        return colour_of(palette_, dx == 1 && dy == 1 ? 60 : 70);
    });
    const Bytes game = raw(4, 2, std::vector<std::uint8_t>(8, 10));
    add(0x300, game, art, [](hd::Frame& f) { f.native_nearest_cues = {{1, 0}, {2, 1}}; });
    add(0x301, game, art);
    hd::HdAssets pack = load();

    EXPECT_EQ(pack.sprite(0x300, 1, palette_)->pixels, (std::vector<std::uint16_t>{70, 60, 70, 70, 70, 70, 60, 70}));
    EXPECT_EQ(pack.sprite(0x301, 1, palette_)->pixels, std::vector<std::uint16_t>(8, 70));
    for (const std::size_t scale : {2u, 4u}) {
        EXPECT_EQ(pack.sprite(0x300, scale, palette_), pack.sprite(0x301, scale, palette_)) << scale;
    }
    EXPECT_EQ(pack.sprite_static_palette(0x300, 1, palette_), pack.sprite_static_palette(0x301, 1, palette_));
}

TEST_F(HdPaletteMapping, RetainedDetailsArePastedUnderStandardOnly) {
    const Bytes game = synthetic::ordinary_picture(4, 4);
    const std::vector<hd::Cell> cells{{1, 1}, {2, 3}};
    add(0x400, game, blocks(4, 4, 4, [&](auto, auto, auto) { return colour_of(palette_, 5); }),
        [&](hd::Frame& f) { f.original_detail_cells = cells; });
    hd::HdAssets pack = load();

    const auto standard = pack.sprite(0x400, 2, palette_);
    const auto deferred = pack.sprite_with_policy(0x400, 2, palette_, PalettePolicy::DeferredDetails);
    ASSERT_TRUE(standard && deferred);
    EXPECT_EQ(deferred->pixels, std::vector<std::uint16_t>(64, 5));
    const assets::Sprite original = render::upscale(assets::Sprite::decode(game), 2);
    for (std::size_t y = 0; y < 8; ++y) {
        for (std::size_t x = 0; x < 8; ++x) {
            const bool detail = std::find(cells.begin(), cells.end(),
                                          hd::Cell{static_cast<std::uint32_t>(x / 2), static_cast<std::uint32_t>(y / 2)}) !=
                                cells.end();
            EXPECT_EQ(standard->pixels[y * 8 + x], detail ? original.pixels[y * 8 + x] : 5) << x << "," << y;
        }
    }

    // A replacement that lost its picture cannot paste, and nothing is kept.
    pack.replacements.at(0x400).retained.reset();
    EXPECT_EQ(failure_of([&] { pack.sprite(0x400, 3, palette_); }), "validated retained Original reference missing");
    EXPECT_EQ(pack.sprites.entries().size(), 2u);
}

TEST_F(HdPaletteMapping, APaletteConstraintLimitsTheColoursToTheGamePictures) {
    const Bytes game = raw(2, 2, {3, 7, 100, 3});
    const auto art = blocks(2, 2, 2, [&](auto, auto, auto) { return colour_of(palette_, 5); });
    add(0x500, game, art, [](hd::Frame& f) { f.palette_constraint = hd::PaletteConstraint::OriginalPaintedOrdinaryV1; });
    add(0x501, game, art, [](hd::Frame& f) { f.original_detail_cells = {{0, 1}}; });
    hd::HdAssets pack = load();

    // 7 is the nearest of {3, 7, 100} to 5's colour.
    EXPECT_EQ(pack.sprite(0x500, 1, palette_)->pixels, std::vector<std::uint16_t>(4, 7));
    EXPECT_EQ(pack.sprite_static_palette(0x500, 1, palette_)->pixels, std::vector<std::uint16_t>(4, 5));

    const auto constrained = pack.terrain_sprite_with_palette(0x500, 2, palette_);
    ASSERT_TRUE(constrained);
    EXPECT_EQ(constrained->sprite.pixels, std::vector<std::uint16_t>(16, 7));
    EXPECT_EQ(constrained->details, std::nullopt);
    ASSERT_TRUE(constrained->palette);
    EXPECT_EQ(*constrained->palette, pack.replacements.at(0x500).original_palette);

    // A terrain tile with details leaves them to the compositor.
    const auto detailed = pack.terrain_sprite_with_palette(0x501, 2, palette_);
    ASSERT_TRUE(detailed);
    EXPECT_EQ(detailed->sprite, *pack.sprite_with_policy(0x501, 2, palette_, PalettePolicy::DeferredDetails));
    EXPECT_EQ(detailed->details, (hd::OriginalDetailCells{{{0, 1}}, 2, 2}));
    EXPECT_EQ(detailed->palette, std::nullopt);
}

// The fast nearest-colour search gives the answers of the plain one.
TEST_F(HdPaletteMapping, EveryColourTakesThePlainNearestEntry) {
    std::mt19937 random(20261214);
    assets::Palette palette;
    for (auto& v : palette) v = static_cast<std::uint8_t>(random());
    core::RgbaImage art{64, 64, Bytes(64 * 64 * 4)};
    for (std::size_t i = 0; i < art.pixels.size(); ++i) art.pixels[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(random());
    add(0x600, synthetic::ordinary_picture(16, 16), art);
    hd::HdAssets pack = load();

    const auto standard = pack.sprite(0x600, 4, palette);
    const auto all = pack.sprite_static_palette(0x600, 4, palette);
    ASSERT_TRUE(standard && all);
    for (std::size_t i = 0; i < 64 * 64; ++i) {
        const std::uint8_t* p = &art.pixels[i * 4];
        EXPECT_EQ(standard->pixels[i], hd::closest_in_range(palette, p[0], p[1], p[2], 0, 240)) << i;
        EXPECT_EQ(all->pixels[i], hd::closest_in_range(palette, p[0], p[1], p[2], 0, 256)) << i;
    }
}

TEST_F(HdPaletteMapping, ScalesMissingFramesAndTheSpriteCache) {
    add(0x700, synthetic::ordinary_picture(4, 4), synthetic::hd_artwork(16, 16));
    add(0x701, synthetic::ordinary_picture(4, 4), synthetic::hd_artwork(7, 7));  // under twice: rejected
    hd::HdAssets pack = load();

    for (const std::size_t scale : {0u, 5u}) {
        for (const std::uint32_t asset : {0x700u, 0x999u}) {
            EXPECT_EQ(failure_of([&] { pack.sprite(asset, scale, palette_); }), "HD presentation scale must be 1..4");
        }
    }
    EXPECT_TRUE(pack.warnings.empty());
    for (const std::uint32_t asset : {0x999u, 0x701u}) {
        for (std::size_t scale = 1; scale <= 4; ++scale) {
            for (const auto policy : {PalettePolicy::Standard, PalettePolicy::StaticPalette, PalettePolicy::DeferredDetails}) {
                EXPECT_EQ(pack.sprite_with_policy(asset, scale, palette_, policy), std::nullopt) << asset;
            }
        }
        EXPECT_EQ(pack.terrain_sprite_with_palette(asset, 2, palette_), std::nullopt);
    }
    EXPECT_EQ(pack.warnings.size(), 1u);

    const auto first = pack.sprite(0x700, 2, palette_);
    const auto again = pack.sprite(0x700, 2, palette_);
    EXPECT_EQ(first, again);
    EXPECT_EQ(pack.sprites.entries().size(), 1u);
    // One byte of the palette makes another entry; each policy and scale its own.
    assets::Palette other = palette_;
    other[767] ^= 1;
    pack.sprite(0x700, 2, other);
    pack.sprite_static_palette(0x700, 2, palette_);
    pack.sprite(0x700, 3, palette_);
    EXPECT_EQ(pack.sprites.entries().size(), 4u);
    EXPECT_EQ(pack.png_decodes, 1u);
    const auto& entry = pack.sprites.entries().begin()->second;
    EXPECT_EQ(entry.bytes, entry.value.pixels.size() * 2);
}

}  // namespace
