/*
 * Tests Lanczos resampling of straight-alpha RGBA images. `lanczos_resize` maps a whole image, or
 * a `PixelRect` region of it, to a target size; `lanczos_fill` scales by one factor to cover the
 * target and crops the centre. Helpers build, read, mirror and cut images for checks of constant
 * pictures, exact copies, empty targets, edge clamping, pinned values and errors. The second half
 * rebuilds the convention directly: tap lists per output index, a row pass into floats, then a
 * column pass rounded by `filtered_byte`. Every byte of the library's output must equal that
 * rebuild, including output written into reused buffers.
 */
#include "core/lanczos.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/error.hpp"

namespace {

using core::PixelRect;
using core::RgbaImage;

using Rgba = std::array<std::uint8_t, 4>;

// Builds w × h copies of one colour, row-major, four bytes per pixel.
RgbaImage filled(std::uint32_t w, std::uint32_t h, Rgba colour) {
    RgbaImage image{w, h, {}};
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) image.pixels.insert(image.pixels.end(), colour.begin(), colour.end());
    return image;
}

// A picture with detail in every channel, no two neighbours alike.
RgbaImage busy(std::uint32_t w, std::uint32_t h) {
    // Each channel follows a different formula that wraps in uint8, and alpha falls as x grows, so
    // every channel carries detail.
    RgbaImage image{w, h, {}};
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            image.pixels.push_back(static_cast<std::uint8_t>(x * 37 + y * 11));
            image.pixels.push_back(static_cast<std::uint8_t>(x * x + 3 * y));
            image.pixels.push_back(static_cast<std::uint8_t>((x ^ y) * 29));
            image.pixels.push_back(static_cast<std::uint8_t>(255 - x * 5));
        }
    }
    return image;
}

// A pixel starts at byte (y × width + x) × 4; x and y must lie inside the image.
Rgba at(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * image.width + x) * 4;
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]};
}

// Flips left to right: output pixel x takes source pixel width − 1 − x. Copying the image first
// fixes the output's size before the copy loop.
RgbaImage mirrored(const RgbaImage& image) {
    RgbaImage out = image;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const Rgba p = at(image, image.width - 1 - x, y);
            std::copy(p.begin(), p.end(), out.pixels.begin() + static_cast<std::ptrdiff_t>((std::size_t{y} * image.width + x) * 4));
        }
    }
    return out;
}

// Copies a region into a new image; the region must lie inside the source.
RgbaImage cut(const RgbaImage& image, PixelRect r) {
    RgbaImage out{r.width, r.height, {}};
    for (std::uint32_t y = 0; y < r.height; ++y) {
        for (std::uint32_t x = 0; x < r.width; ++x) {
            const Rgba p = at(image, r.x + x, r.y + y);
            out.pixels.insert(out.pixels.end(), p.begin(), p.end());
        }
    }
    return out;
}

// Source width and height, then target width and height.
struct SizeCase {
    std::uint32_t sw, sh, tw, th;
};

// The sizes mix enlarging, shrinking, equal size, a 1×1 source, a 1×1 target, and a change to only
// one axis.
const SizeCase size_cases[] = {
    {4, 4, 4, 4},    {4, 4, 9, 9},       {9, 7, 4, 3},     {17, 5, 40, 12},  {1, 1, 6, 3},
    {40, 30, 7, 11}, {400, 250, 13, 8}, {6, 2, 1, 1},     {3, 9, 3, 20},
};

// Weights are normalised to sum to one, so a constant picture must come out exactly constant, with
// no rounding drift in any channel.
TEST(LanczosTest, ConstantPictureStaysConstantAtEverySize) {
    const Rgba colour{200, 17, 96, 130};
    for (const auto& c : size_cases) {
        const RgbaImage source = filled(c.sw, c.sh, colour);
        // Both resize and fill are checked for every case; cropping a constant picture changes
        // nothing.
        for (const RgbaImage& out : {core::lanczos_resize(source, c.tw, c.th), core::lanczos_fill(source, c.tw, c.th)}) {
            ASSERT_EQ(out.width, c.tw);
            ASSERT_EQ(out.height, c.th);
            ASSERT_EQ(out.pixels.size(), std::size_t{c.tw} * c.th * 4);
            EXPECT_EQ(out, filled(c.tw, c.th, colour)) << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th;
        }
    }
}

// Equal size must give a byte-exact copy, and for a region the result equals that region cut out.
TEST(LanczosTest, EqualSizeIsAnExactCopy) {
    const RgbaImage source = busy(23, 14);
    EXPECT_EQ(core::lanczos_resize(source, 23, 14), source);
    EXPECT_EQ(core::lanczos_fill(source, 23, 14), source);
    const PixelRect region{5, 3, 10, 8};
    EXPECT_EQ(core::lanczos_resize(source, region, 10, 8), cut(source, region));
    EXPECT_EQ(core::lanczos_fill(source, region, 10, 8), cut(source, region));
}

// A zero width is not an error: the result keeps the height of 7 but has no pixels.
TEST(LanczosTest, ZeroTargetGivesAnEmptyImage) {
    const RgbaImage out = core::lanczos_resize(busy(5, 5), 0, 7);
    EXPECT_EQ(out.width, 0u);
    EXPECT_EQ(out.height, 7u);
    EXPECT_TRUE(out.pixels.empty());
}

TEST(LanczosTest, ColoursStayPutWhereOnlyAlphaVaries) {
    // Straight alpha: a constant colour under a changing alpha keeps its
    // colour exactly; premultiplying would darken it.
    RgbaImage source = filled(12, 6, {90, 180, 30, 0});
    // The byte index i steps by 4, so i × 3 wrapped to a byte gives each pixel a different alpha.
    for (std::size_t i = 0; i < source.pixels.size(); i += 4) source.pixels[i + 3] = static_cast<std::uint8_t>(i * 3);
    const RgbaImage out = core::lanczos_resize(source, 31, 17);
    for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
        // Every output colour must equal the source colour exactly, because colour channels are
        // filtered independently of alpha.
        ASSERT_EQ(out.pixels[i], 90);
        ASSERT_EQ(out.pixels[i + 1], 180);
        ASSERT_EQ(out.pixels[i + 2], 30);
    }
}

// Output centres at (i + 0.5) × ratio make the mapping symmetric, so resizing a mirror image gives
// the mirror of the resize. 7 shrinks, 45 enlarges, and 20×5 changes both axes.
TEST(LanczosTest, SamplingIsCentredSoMirrorImagesResizeToMirrorImages) {
    const RgbaImage source = busy(19, 6);
    for (const auto& [tw, th] : {std::pair{7u, 6u}, std::pair{45u, 6u}, std::pair{20u, 5u}}) {
        const RgbaImage direct = mirrored(core::lanczos_resize(source, tw, th));
        const RgbaImage flipped = core::lanczos_resize(mirrored(source), tw, th);
        ASSERT_EQ(direct.pixels.size(), flipped.pixels.size());
        for (std::size_t i = 0; i < direct.pixels.size(); ++i) {
            // Sums in the opposite order may round a half the other way.
            ASSERT_LE(std::abs(direct.pixels[i] - flipped.pixels[i]), 1) << tw << "x" << th << " byte " << i;
        }
    }
}

// The left half is black and the right half white, enlarged four times. The ringing near the jump
// would leave the byte range, so the ends must read exactly 0 and 255, which shows overshoot is
// clamped rather than wrapped.
TEST(LanczosTest, RingingAtAHardEdgeIsClampedNotWrapped) {
    RgbaImage source = filled(8, 1, {0, 0, 0, 255});
    for (std::uint32_t x = 4; x < 8; ++x) {
        for (std::size_t ch = 0; ch < 3; ++ch) source.pixels[x * 4 + ch] = 255;
    }
    const RgbaImage out = core::lanczos_resize(source, 32, 1);
    for (std::uint32_t x = 0; x < 32; ++x) {
        const auto v = at(out, x, 0)[0];
        // Columns 14 to 17 sit around the edge and are left unchecked, since ringing is allowed
        // there.
        if (x < 14) {
            EXPECT_LE(v, 60) << x;
        } else if (x >= 18) {
            EXPECT_GE(v, 195) << x;
        }
    }
    EXPECT_EQ(at(out, 0, 0)[0], 0);
    EXPECT_EQ(at(out, 31, 0)[0], 255);
}

// Values worked out apart from this code from the documented convention
// (kernel, centres, clamped edges, halves away from zero).
TEST(LanczosTest, PinnedPixelsOfARampEnlargedAndShrunk) {
    // A ramp that levels off, with alpha 255 throughout; the last loop confirms that an opaque
    // source stays opaque after shrinking.
    RgbaImage ramp{8, 1, {}};
    for (std::uint8_t v : {0, 10, 40, 90, 160, 250, 250, 250}) ramp.pixels.insert(ramp.pixels.end(), {v, v, v, 255});
    const RgbaImage big = core::lanczos_resize(ramp, 16, 1);
    const std::array<std::uint8_t, 16> enlarged = {0,   1,   6,   15,  31,  50,  77,  104,
                                                    139, 185, 235, 255, 255, 247, 249, 250};
    for (std::uint32_t x = 0; x < 16; ++x) EXPECT_EQ(at(big, x, 0)[0], enlarged[x]) << x;
    const RgbaImage small = core::lanczos_resize(ramp, 3, 1);
    const std::array<std::uint8_t, 3> shrunk = {5, 133, 255};
    for (std::uint32_t x = 0; x < 3; ++x) EXPECT_EQ(at(small, x, 0)[0], shrunk[x]) << x;
    for (std::uint32_t x = 0; x < 3; ++x) EXPECT_EQ(at(small, x, 0)[3], 255) << x;
}

TEST(LanczosTest, FillScalesToCoverAndKeepsTheCentre) {
    // Three bands across a wide picture: a square fill shows the middle one.
    RgbaImage source{300, 100, {}};
    for (std::uint32_t y = 0; y < 100; ++y) {
        for (std::uint32_t x = 0; x < 300; ++x) {
            const Rgba band = x < 100 ? Rgba{255, 0, 0, 255} : x < 200 ? Rgba{0, 255, 0, 255} : Rgba{0, 0, 255, 255};
            source.pixels.insert(source.pixels.end(), band.begin(), band.end());
        }
    }
    // Covering 50×50 scales by 0.5 and keeps source columns 100 to 200, the green band. The outer
    // few output columns have kernels reaching past that window, where clamping is to the whole
    // image, so they pick up red and blue.
    const RgbaImage square = core::lanczos_fill(source, 50, 50);
    for (std::uint32_t y = 0; y < 50; ++y) {
        for (std::uint32_t x = 3; x < 47; ++x) ASSERT_EQ(at(square, x, y), (Rgba{0, 255, 0, 255})) << x << "," << y;
    }
    // Its edges see the neighbouring bands, which lie around the cut-out.
    EXPECT_GT(at(square, 0, 25)[0], 0);
    EXPECT_GT(at(square, 49, 25)[2], 0);

    // A tall target of a wide region shows its middle third too, and reads
    // nothing outside the region.
    const RgbaImage strip = core::lanczos_fill(source, PixelRect{100, 0, 100, 100}, 10, 40);
    EXPECT_EQ(strip, filled(10, 40, {0, 255, 0, 255}));
}

TEST(LanczosTest, RegionReadsNothingOutsideIt) {
    const RgbaImage source = busy(30, 20);
    const PixelRect region{7, 4, 11, 9};
    // The two results are identical only if the region's edges are clamped to the region itself
    // and no pixel beyond it is read.
    EXPECT_EQ(core::lanczos_resize(source, region, 25, 6), core::lanczos_resize(cut(source, region), 25, 6));
}

// The error cases cover a pixel buffer whose size does not match its dimensions, regions outside
// the image, empty sources and zero-width regions, and the overload that takes a buffer to reuse.
TEST(LanczosTest, RefusesMalformedInput) {
    RgbaImage broken = busy(4, 4);
    broken.pixels.pop_back();
    const RgbaImage empty{0, 0, {}};
    const struct {
        std::string expected;
        std::function<void()> call;
    } cases[] = {
        {"invalid RGBA image", [&] { core::lanczos_resize(broken, 2, 2); }},
        {"invalid RGBA image", [&] { core::lanczos_fill(broken, 2, 2); }},
        {"resize region exceeds its image", [&] { core::lanczos_resize(busy(4, 4), PixelRect{2, 0, 3, 4}, 2, 2); }},
        {"resize region exceeds its image", [&] { core::lanczos_fill(busy(4, 4), PixelRect{0, 4294967295u, 1, 2}, 2, 2); }},
        {"cannot resize an empty image", [&] { core::lanczos_resize(empty, 2, 2); }},
        {"invalid RGBA image", [&] { core::lanczos_resize(broken, 2, 2, std::vector<std::uint8_t>(16)); }},
        {"cannot resize an empty image", [&] { core::lanczos_resize(empty, 2, 2, std::vector<std::uint8_t>(16)); }},
        {"cannot resize an empty image", [&] { core::lanczos_fill(busy(4, 4), PixelRect{1, 1, 0, 2}, 2, 2); }},
    };
    for (const auto& c : cases) {
        // Only `core::Error` is caught; a call that throws anything else ends the test with that
        // exception.
        try {
            c.call();
            ADD_FAILURE() << "no error, expected " << c.expected;
        } catch (const core::Error& error) {
            EXPECT_EQ(std::string(error.what()), c.expected);
        }
    }
}

// ---- The convention computed the plain way, one channel value at a time ----

// A source pixel and its weight for one output index.
struct PlainTap {
    std::uint32_t index;
    float weight;
};

// Output i of n over the source window [start, start + length), read within
// the pixels [low, high).
std::vector<std::vector<PlainTap>> plain_taps(double start, double length, std::uint32_t low, std::uint32_t high,
                                              std::uint32_t n) {
    // One tap list per output index.
    std::vector<std::vector<PlainTap>> taps(n);
    // An integer-aligned window of the same length as the output is a straight copy: output i
    // takes pixel start + i with weight 1, which matches the exact-copy test.
    if (length == n && start == std::floor(start)) {
        for (std::uint32_t i = 0; i < n; ++i) taps[i] = {{static_cast<std::uint32_t>(start) + i, 1.0f}};
        return taps;
    }
    // `ratio` is source pixels per output pixel. `support` widens the kernel when shrinking, so it
    // filters more pixels per output, and stays 1 when enlarging.
    const double ratio = length / n;
    const double support = std::max(ratio, 1.0);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Output i's centre in source coordinates; for 8 pixels to 16, the ratio is 0.5 and output
        // 0 centres at start + 0.25.
        const double centre = start + (i + 0.5) * ratio;
        std::map<std::int64_t, double> weight_of;  // by source pixel, edges folded in
        double sum = 0.0;
        // The loop visits every pixel within three supports of the centre, since the Lanczos-3
        // kernel is zero beyond ±3.
        for (auto j = static_cast<std::int64_t>(std::floor(centre - 3 * support));
             j <= static_cast<std::int64_t>(std::ceil(centre + 3 * support)); ++j) {
            // Pixel j's centre is j + 0.5, and its distance from the output centre is measured in
            // units of support.
            const double w = core::lanczos3_kernel((static_cast<double>(j) + 0.5 - centre) / support);
            // A pixel outside [low, high) adds its weight to the nearest edge pixel, so edges are
            // replicated and nothing outside the window is read.
            weight_of[std::clamp<std::int64_t>(j, low, std::int64_t{high} - 1)] += w;
            // The sum includes folded weights, so after dividing, the weights total one and
            // constants stay constant.
            sum += w;
        }
        // The map yields indices in ascending order, giving taps in source order; each weight is
        // divided in double and then narrowed to float.
        for (const auto& [j, w] : weight_of) taps[i].push_back({static_cast<std::uint32_t>(j), static_cast<float>(w / sum)});
    }
    return taps;
}

// Rows first into floats, then columns of those, each sum in source order.
RgbaImage plain_resample(const RgbaImage& source, const std::vector<std::vector<PlainTap>>& columns,
                         const std::vector<std::vector<PlainTap>>& rows) {
    // The output size is taken from the lengths of the tap lists.
    const auto width = static_cast<std::uint32_t>(columns.size());
    const auto height = static_cast<std::uint32_t>(rows.size());
    // The intermediate image has the source's height and the output's width, holding a float per
    // channel.
    std::vector<float> middle(std::size_t{source.height} * width * 4);
    for (std::uint32_t r = 0; r < source.height; ++r) {
        for (std::uint32_t x = 0; x < width; ++x) {
            for (std::size_t c = 0; c < 4; ++c) {
                float acc = 0.0f;
                for (const PlainTap& tap : columns[x]) {
                    // Column taps index pixels within source row r; the float sum runs in tap
                    // order, because a different order could change the rounded byte.
                    acc += tap.weight * static_cast<float>(source.pixels[(std::size_t{r} * source.width + tap.index) * 4 + c]);
                }
                middle[(std::size_t{r} * width + x) * 4 + c] = acc;
            }
        }
    }
    RgbaImage out{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::size_t i = 0; i < std::size_t{width} * 4; ++i) {
            float acc = 0.0f;
            // Row taps hold absolute source row numbers, which index `middle` directly because it
            // keeps every source row.
            for (const PlainTap& tap : rows[y]) acc += tap.weight * middle[std::size_t{tap.index} * width * 4 + i];
            // `filtered_byte` turns the float sum into the stored byte; bytes match only if the
            // library rounds the same way.
            out.pixels[std::size_t{y} * width * 4 + i] = core::filtered_byte(acc);
        }
    }
    return out;
}

// The window and the read bounds are both the region, on each axis.
RgbaImage plain_resize(const RgbaImage& source, PixelRect r, std::uint32_t w, std::uint32_t h) {
    return plain_resample(source, plain_taps(r.x, r.width, r.x, r.x + r.width, w),
                          plain_taps(r.y, r.height, r.y, r.y + r.height, h));
}

// The region scaled by one factor to cover w x h, its centre cut out.
RgbaImage plain_fill(const RgbaImage& source, PixelRect r, std::uint32_t w, std::uint32_t h) {
    // The window starts as the whole region and shrinks along one axis when the aspect ratios
    // differ.
    double x0 = r.x, across = r.width, y0 = r.y, down = r.height;
    // The aspect ratios are compared through cross-multiplied 64-bit products, which is exact with
    // no division. A relatively wider target crops height, and a taller one crops width. For
    // 300×100 to 50×50, across = 50 × 100 / 50 = 100 and x0 = (300 − 100) / 2 = 100.
    if (std::uint64_t{w} * r.height > std::uint64_t{h} * r.width) {
        down = static_cast<double>(h) * r.width / w;
        y0 = r.y + (r.height - down) / 2.0;
    } else if (std::uint64_t{w} * r.height < std::uint64_t{h} * r.width) {
        across = static_cast<double>(w) * r.height / h;
        x0 = r.x + (r.width - across) / 2.0;
    }
    // The window may start at a fractional coordinate, while reads stay clamped to the full
    // region.
    return plain_resample(source, plain_taps(x0, across, r.x, r.x + r.width, w),
                          plain_taps(y0, down, r.y, r.y + r.height, h));
}

// Every byte random, alpha included.
RgbaImage noise(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
    // Each byte comes from the high bits of a running seed, so a given seed always gives the same
    // picture.
    RgbaImage image{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
    for (std::uint8_t& byte : image.pixels) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(seed >> 23);
    }
    return image;
}

TEST(LanczosTest, EveryByteIsThePlainComputationOfTheConvention) {
    const struct {
        std::uint32_t sw, sh;
        PixelRect region;
        std::uint32_t tw, th;
    } cases[] = {
        {4, 4, {0, 0, 4, 4}, 9, 9},            // enlarged
        {9, 7, {0, 0, 9, 7}, 4, 3},            // shrunk
        {1, 1, {0, 0, 1, 1}, 6, 3},            // one pixel
        {1, 13, {0, 0, 1, 13}, 5, 40},         // one column
        {17, 5, {0, 0, 17, 5}, 40, 12},        // enlarged unevenly
        {40, 30, {0, 0, 40, 30}, 7, 11},       // shrunk unevenly
        {97, 61, {0, 0, 97, 61}, 13, 8},       // shrunk past the kernel's width
        {12, 8, {0, 0, 12, 8}, 61, 37},        // enlarged five times
        {30, 20, {7, 4, 11, 9}, 25, 6},        // a region inside
        {30, 20, {0, 11, 30, 9}, 30, 31},      // a region at the edge; columns copied
        {23, 14, {0, 0, 23, 14}, 23, 5},       // rows only
        {160, 99, {0, 0, 160, 99}, 160, 90},   // nearly equal rows
        {158, 99, {0, 0, 158, 99}, 160, 90},   // nearly equal, both ways
        {158, 99, {0, 0, 158, 99}, 80, 45},    // halved, as the side panels
        {61, 40, {0, 0, 61, 40}, 1100, 480},   // large enough to be shared among threads
    };
    // The seed advances per case so each case gets a different picture.
    std::uint32_t seed = 1;
    for (const auto& c : cases) {
        const RgbaImage source = noise(c.sw, c.sh, seed++);
        const std::string name = std::to_string(c.sw) + "x" + std::to_string(c.sh) + " -> " + std::to_string(c.tw) +
                                 "x" + std::to_string(c.th);
        EXPECT_EQ(core::lanczos_resize(source, c.region, c.tw, c.th), plain_resize(source, c.region, c.tw, c.th))
            << "resize " << name;
        EXPECT_EQ(core::lanczos_fill(source, c.region, c.tw, c.th), plain_fill(source, c.region, c.tw, c.th))
            << "fill " << name;
        // This call swaps the target sizes and fills from the whole image, which exercises the
        // other crop direction against `plain_fill` over the full rectangle.
        EXPECT_EQ(core::lanczos_fill(source, c.th, c.tw), plain_fill(source, {0, 0, c.sw, c.sh}, c.th, c.tw))
            << "fill transposed " << name;
    }
}

// Memory that held another picture gives the same bytes as fresh memory,
// whether it is larger or smaller than the result: every byte is written.
TEST(LanczosTest, IntoMemoryThatHeldAnotherPicture) {
    const struct {
        std::uint32_t sw, sh, tw, th;
    } cases[] = {
        {40, 30, 7, 11},     // shrunk
        {12, 8, 61, 37},     // enlarged
        {23, 14, 23, 14},    // copied
        {61, 40, 1100, 480}, // shared among threads
        {5, 5, 0, 7},        // empty
    };
    std::uint32_t seed = 7;
    for (const auto& c : cases) {
        const RgbaImage source = noise(c.sw, c.sh, seed++);
        // The reference result, produced without a supplied buffer.
        const RgbaImage fresh = core::lanczos_resize(source, c.tw, c.th);
        // The supplied buffers are tiny, half-sized, or more than twice the size with an odd
        // extra, and filled with a non-zero byte, so any byte left unwritten or any wrong final
        // size shows up.
        for (const std::size_t held : {std::size_t{3}, fresh.pixels.size() / 2, fresh.pixels.size() * 2 + 5}) {
            // This overload takes the vector as storage for the output; the result must equal the
            // fresh one, size included.
            EXPECT_EQ(core::lanczos_resize(source, c.tw, c.th, std::vector<std::uint8_t>(held, 0xA5)), fresh)
                << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th << " in " << held << " bytes";
        }
    }
}

}  // namespace
