/*
 * Tests render::upscale and render::nearest. upscale enlarges an indexed sprite by 1 to 4 with
 * edge-aware rules, where 4 is Scale2x applied twice, and throws core::Error on a bad scale, a bad
 * picture or an output over the pixel limit. nearest repeats each pixel and returns an empty
 * Sprite instead of throwing. upscale_failure folds each outcome into one string so that all the
 * refusals fit in one table.
 */
#include "render/scale.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/error.hpp"

namespace {

using assets::Sprite;
constexpr std::uint16_t T = 256;

// Returns "ok", "wrong size" when the output is not the input's dimensions times scale, or the
// message of a thrown core::Error. Exceptions of other types propagate.
std::string upscale_failure(const Sprite& sprite, std::size_t scale) {
    try {
        const Sprite out = render::upscale(sprite, scale);
        if (out.width != sprite.width * scale || out.height != sprite.height * scale) return "wrong size";
    } catch (const core::Error& error) {
        return error.what();
    }
    return "ok";
}

// The first case shows the scale is checked before the picture. 2048 x 2048 at scale 2 gives 4096
// x 4096 = 16,777,216 pixels, accepted as exactly the limit. At scale 3 that becomes 37,748,736,
// and the 2049 x 1024 sprite at 4 gives 8196 x 4096 = 33,570,816; both are refused. For 2^32 x
// 2^32 the 64-bit size product wraps to 0, which matches the empty pixel list, yet it must still
// be refused.
TEST(Upscale, RefusesBadScalesAndPictures) {
    const Sprite big{2048, 2048, std::vector<std::uint16_t>(2048 * 2048, 3)};
    struct Case {
        const char* name;
        Sprite sprite;
        std::size_t scale;
        const char* expected;
    };
    const Case cases[] = {
        {"scale 0 before the picture", Sprite{0, 5, {}}, 0, "scale must be 1, 2, 3 or 4"},
        {"scale 5", Sprite{1, 1, {1}}, 5, "scale must be 1, 2, 3 or 4"},
        {"0 x 5", Sprite{0, 5, {}}, 2, "invalid indexed image"},
        {"5 x 0", Sprite{5, 0, {}}, 2, "invalid indexed image"},
        {"too few pixels", Sprite{2, 2, {1, 2, 3}}, 2, "invalid indexed image"},
        {"size product wraps", Sprite{std::size_t{1} << 32, std::size_t{1} << 32, {}}, 1, "invalid indexed image"},
        {"exactly the limit", big, 2, "ok"},
        {"past the limit", big, 3, "derived image exceeds pixel limit"},
        {"past the limit at 4", Sprite{2049, 1024, std::vector<std::uint16_t>(2049 * 1024, 3)}, 4,
         "derived image exceeds pixel limit"},
    };
    for (const auto& c : cases) EXPECT_EQ(upscale_failure(c.sprite, c.scale), c.expected) << c.name;
}

// In the 3 x 3 diagonal the 7s touch only corner to corner. Both Scale2x and Scale3x fill in the
// corners between them, so the output is a joined line rather than three separate enlarged blocks.
TEST(Upscale, SmallPicturesByHand) {
    struct Case {
        const char* name;
        Sprite in;
        std::size_t scale;
        std::vector<std::uint16_t> out;
    };
    const Case cases[] = {
        {"copy", Sprite{2, 1, {5, T}}, 1, {5, T}},
        {"one pixel at 2", Sprite{1, 1, {9}}, 2, std::vector<std::uint16_t>(4, 9)},
        {"one pixel at 3", Sprite{1, 1, {T}}, 3, std::vector<std::uint16_t>(9, T)},
        {"one pixel at 4", Sprite{1, 1, {9}}, 4, std::vector<std::uint16_t>(16, 9)},
        // Above and below repeat the pixel itself, so B = H: plain blocks.
        {"5 and 256 side by side", Sprite{2, 1, {5, T}}, 2, {5, 5, T, T, 5, 5, T, T}},
        {"diagonal, Scale2x",
         Sprite{3, 3, {7, T, T, T, 7, T, T, T, 7}},
         2,
         {7, 7, T, T, T, T,  //
          7, T, 7, T, T, T,  //
          T, 7, 7, 7, T, T,  //
          T, T, 7, 7, 7, T,  //
          T, T, T, 7, T, 7,  //
          T, T, T, T, 7, 7}},
        {"diagonal, Scale3x",
         Sprite{3, 3, {7, T, T, T, 7, T, T, T, 7}},
         3,
         {7, 7, 7, T, T, T, T, T, T,  //
          7, 7, T, 7, T, T, T, T, T,  //
          7, T, T, 7, T, T, T, T, T,  //
          T, 7, 7, 7, 7, 7, T, T, T,  //
          T, T, T, 7, 7, 7, T, T, T,  //
          T, T, T, 7, 7, 7, 7, 7, T,  //
          T, T, T, T, T, 7, T, T, 7,  //
          T, T, T, T, T, 7, T, 7, 7,  //
          T, T, T, T, T, T, 7, 7, 7}},
        {"corner, Scale3x",
         Sprite{2, 2, {5, 5, 5, T}},
         3,
         {5, 5, 5, 5, 5, 5,  //
          5, 5, 5, 5, 5, 5,  //
          5, 5, 5, 5, 5, 5,  //
          5, 5, 5, 5, 5, T,  //
          5, 5, 5, 5, T, T,  //
          5, 5, 5, T, T, T}},
    };
    for (const auto& c : cases) {
        const Sprite out = render::upscale(c.in, c.scale);
        EXPECT_EQ(out.width, c.in.width * c.scale) << c.name;
        EXPECT_EQ(out.height, c.in.height * c.scale) << c.name;
        EXPECT_EQ(out.pixels, c.out) << c.name;
    }
}

TEST(Upscale, FourIsScale2xOfScale2x) {
    const Sprite diagonal{3, 3, {7, T, T, T, 7, T, T, T, 7}};
    EXPECT_EQ(render::upscale(diagonal, 4), render::upscale(render::upscale(diagonal, 2), 2));
}

// Scale 1 returns the sprite unchanged. Scale 0, or a pixel count that differs from width times
// height (1 pixel for 2 x 2), gives an empty Sprite where upscale would throw.
TEST(Nearest, RepeatsEveryPixel) {
    EXPECT_EQ(render::nearest(Sprite{2, 1, {5, T}}, 3),
              (Sprite{6, 3, {5, 5, 5, T, T, T, 5, 5, 5, T, T, T, 5, 5, 5, T, T, T}}));
    EXPECT_EQ(render::nearest(Sprite{2, 1, {5, T}}, 1), (Sprite{2, 1, {5, T}}));
    EXPECT_EQ(render::nearest(Sprite{2, 1, {5, T}}, 0), Sprite{});
    EXPECT_EQ(render::nearest(Sprite{2, 2, {5}}, 2), Sprite{});
}

}  // namespace
