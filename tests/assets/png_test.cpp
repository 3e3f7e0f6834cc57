#include "assets/png.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <spng.h>

#include <cerrno>

#include "assets/sprite.hpp"
#include "core/read_file.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/writers.hpp"
#include "test_util.hpp"

namespace {

namespace fs = std::filesystem;
using assets::RgbaImage;
using synthetic::Bytes;
using synthetic::PngImage;
constexpr std::uint16_t T = assets::transparent;

class PngFiles : public testing::Test {
protected:
    fs::path put(const std::string& name, const Bytes& bytes) {
        synthetic::write_file(dir_.path() / name, bytes);
        return dir_.path() / name;
    }
    synthetic::TempDir dir_;
};

TEST_F(PngFiles, FormatIsChosenByExtensionAfterOpening) {
    const auto png = synthetic::solid_png(1, 1, {1, 2, 3, 255});
    const RgbaImage expected{1, 1, {1, 2, 3, 255}};
    EXPECT_EQ(assets::checked_png(put("a.png", png)), expected);
    EXPECT_EQ(assets::checked_png(put("b.PNG", png)), expected);
    EXPECT_EQ(assets::checked_png(put("c.PnG", png)), expected);
    EXPECT_EQ(failure_of([&] { assets::checked_png(put("d.jpg", png)); }), "mod artwork must be PNG");
    EXPECT_EQ(failure_of([&] { assets::checked_png(put("e", png)); }), "mod artwork must be PNG");
    EXPECT_EQ(failure_of([&] { assets::checked_png(put(".png", png)); }), "mod artwork must be PNG");
    EXPECT_EQ(failure_of([&] { assets::checked_png(put("f.png.txt", png)); }), "mod artwork must be PNG");
    // Opening comes first: a missing file is the system's error whatever its name.
    EXPECT_EQ(failure_of([&] { assets::checked_png(dir_.path() / "none.jpg"); }), core::system_message(ENOENT));
    // So is anything but a regular file, refused before it could block.
    ASSERT_EQ(::mkfifo((dir_.path() / "pipe.png").c_str(), 0600), 0);
    EXPECT_EQ(failure_of([&] { assets::checked_png(dir_.path() / "pipe.png"); }), core::system_message(EINVAL));
    EXPECT_EQ(failure_of([&] { assets::checked_png("/dev/zero"); }), core::system_message(EINVAL));
    EXPECT_EQ(failure_of([&] { assets::checked_png(dir_.path()); }), core::system_message(EISDIR));
    // The content is not sniffed: a PNG name on other bytes is the codec's error.
    EXPECT_EQ(failure_of([&] { assets::checked_png(put("g.png", Bytes(64, 'x'))); }), spng_strerror(SPNG_ESIGNATURE));
}

TEST_F(PngFiles, SizeLimits) {
    struct Case {
        std::uint32_t width, height;
        std::string expected;
    };
    const Case cases[] = {
        {2048, 2048, "ok"},
        {4096, 1024, "ok"},  // exactly the pixel limit
        {4096, 1025, "PNG exceeds 4096px"},
        {4096, 2048, "PNG exceeds 4096px"},
        {4096, 4096, "PNG exceeds 4096px"},
        {4097, 1, spng_strerror(SPNG_EUSER_WIDTH)},
        {1, 4097, spng_strerror(SPNG_EUSER_HEIGHT)},
    };
    // A file larger than the codec may allocate is refused before a byte is
    // read (it would be held whole), with the codec's text for its limits.
    const fs::path huge = put("huge.png", {});
    fs::resize_file(huge, assets::png_max_alloc + 1);
    EXPECT_EQ(failure_of([&] { assets::checked_png(huge); }), spng_strerror(SPNG_ECHUNK_LIMITS));
    EXPECT_EQ(failure_of([&] { assets::checked_png_size(huge); }), spng_strerror(SPNG_ECHUNK_LIMITS));
    for (const auto& c : cases) {
        const auto path = put("big.png", synthetic::bilevel_png(c.width, c.height).bytes());
        RgbaImage image;
        EXPECT_EQ(failure_of([&] { image = assets::checked_png(path); }), c.expected) << c.width << "x" << c.height;
        if (c.expected == "ok") {
            EXPECT_EQ(image.pixels.size(), std::size_t{c.width} * c.height * 4);
            EXPECT_EQ(image.pixels[0], 255);  // first bit of 0xAA set: white
            EXPECT_EQ(image.pixels[4], 0);
        }
    }
}

TEST(PngDecode, EveryPixelFormatBecomesRgba8) {
    auto png = [](std::uint8_t type, std::uint8_t depth, Bytes data) {
        PngImage p;
        p.width = 2;
        p.height = 1;
        p.color_type = type;
        p.bit_depth = depth;
        p.data = std::move(data);
        return p;
    };
    PngImage palette = png(3, 8, {1, 0});
    palette.plte = {{10, 20, 30}, {40, 50, 60}};
    palette.trns = {255, 7};
    PngImage keyed = png(2, 8, {1, 2, 3, 4, 5, 6});
    keyed.trns = {0, 4, 0, 5, 0, 6};
    PngImage grey_keyed = png(0, 8, {9, 200});
    grey_keyed.trns = {0, 200};
    PngImage interlaced = png(6, 8, {1, 2, 3, 4, 5, 6, 7, 8});
    interlaced.interlaced = true;
    interlaced.width = 1;
    interlaced.height = 2;
    struct Case {
        std::string name;
        PngImage image;
        Bytes expected;
    };
    const Case cases[] = {
        {"grey 8", png(0, 8, {0, 200}), {0, 0, 0, 255, 200, 200, 200, 255}},
        {"grey 16", png(0, 16, {0x34, 0x12, 0x00, 0xFF}), {0x12, 0x12, 0x12, 255, 0xFF, 0xFF, 0xFF, 255}},
        {"grey 2", png(0, 2, {0b11010000}), {255, 255, 255, 255, 85, 85, 85, 255}},
        {"grey alpha", png(4, 8, {7, 127, 8, 128}), {7, 7, 7, 127, 8, 8, 8, 128}},
        {"rgb", png(2, 8, {1, 2, 3, 4, 5, 6}), {1, 2, 3, 255, 4, 5, 6, 255}},
        {"rgb keyed", keyed, {1, 2, 3, 255, 4, 5, 6, 0}},
        {"grey keyed", grey_keyed, {9, 9, 9, 255, 200, 200, 200, 0}},
        {"rgba 16", png(6, 16, {9, 1, 9, 2, 9, 3, 9, 4, 9, 5, 9, 6, 9, 7, 9, 8}), {1, 2, 3, 4, 5, 6, 7, 8}},
        {"palette with alpha", palette, {40, 50, 60, 7, 10, 20, 30, 255}},
        {"interlaced", interlaced, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto& c : cases) {
        RgbaImage image;
        EXPECT_EQ(failure_of([&] { image = assets::decode_png(c.image.bytes()); }), "ok") << c.name;
        EXPECT_EQ(image.pixels, c.expected) << c.name;
    }
}

TEST(PngDecode, DamagedFilesFailWithTheCodecsError) {
    const auto good = synthetic::solid_png(3, 3, {9, 8, 7, 255});
    EXPECT_EQ(assets::encode_png(assets::decode_png(good)), good);
    // Cut anywhere before the end of the image data: refused. The last
    // chunk's checksum and the end chunk are not needed to finish the image.
    constexpr std::size_t tail = 4 + 12;
    for (std::size_t size = 0; size < good.size(); ++size) {
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        const auto got = failure_of([&] { assets::decode_png(cut); });
        if (size < good.size() - tail) {
            EXPECT_NE(got, "ok") << size;
        }
    }
    for (std::size_t at = 8; at < good.size(); ++at) {
        Bytes flipped = good;
        flipped[at] ^= 0x40;
        // Either refused or decoded; never a crash or an over-read.
        failure_of([&] { assets::decode_png(flipped); });
    }
}

// Checking a file without keeping its pixels decodes exactly as far, with
// exactly the checks, as the full decoding: the same error or the same size
// for every cut and every damaged byte of a small picture, for the limits,
// names and missing files.
TEST_F(PngFiles, CheckingWithoutPixelsAgreesWithFullDecoding) {
    auto agree = [&](const fs::path& path, const std::string& label) {
        RgbaImage image;
        const std::string full = failure_of([&] { image = assets::checked_png(path); });
        assets::PngSize size;
        EXPECT_EQ(failure_of([&] { size = assets::checked_png_size(path); }), full) << label;
        if (full == "ok") {
            EXPECT_EQ(size.width, image.width) << label;
            EXPECT_EQ(size.height, image.height) << label;
        }
    };
    // A plain picture, which is proven without the codec's pixel work, and a
    // palette picture, which only the codec decodes.
    PngImage palette = synthetic::bilevel_png(13, 6);
    palette.color_type = 3;
    palette.plte = {{0, 0, 0}, {255, 255, 255}};
    palette.trns = {0};
    PngImage plain{5, 3, 6, 8, false, {}, {}, {}};
    for (std::uint8_t i = 0; i < 5 * 3 * 4; ++i) plain.data.push_back(static_cast<std::uint8_t>(i * 29));
    for (const PngImage& picture : {plain, palette}) {
        const Bytes good = picture.bytes();
        agree(put("good.png", good), "whole");
        for (std::size_t size = 0; size < good.size(); ++size) {
            agree(put("cut.png", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size))),
                  "cut at " + std::to_string(size));
        }
        for (std::size_t at = 0; at < good.size(); ++at) {
            for (const std::uint8_t flip : {0x01, 0x40, 0xFF}) {
                Bytes damaged = good;
                damaged[at] ^= flip;
                agree(put("damaged.png", damaged), "byte " + std::to_string(at) + " ^ " + std::to_string(flip));
            }
        }
        agree(put("named.jpg", good), "not named PNG");
    }
    agree(put("over.png", synthetic::bilevel_png(4096, 1025).bytes()), "over the pixel limit");
    agree(put("wide.png", synthetic::bilevel_png(4097, 1).bytes()), "over the side limit");
    agree(dir_.path() / "absent.png", "missing");
    agree(dir_.path(), "a directory");
}

// Palette: entry 0 black, entry 1 pure red, entry 2 and 3 equally far from
// mid-grey, entry 250 pure blue (never chosen).
assets::Palette test_palette() {
    assets::Palette p{};
    std::fill(p.begin(), p.end(), 0);
    auto set = [&](std::size_t i, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        p[3 * i] = r;
        p[3 * i + 1] = g;
        p[3 * i + 2] = b;
    };
    for (std::size_t i = 0; i < 256; ++i) set(i, 0, 0, 0);
    set(1, 255, 0, 0);
    set(2, 120, 128, 128);
    set(3, 136, 128, 128);
    set(4, 0, 0, 90);
    set(250, 0, 0, 255);
    return p;
}

TEST(PngMapping, AlphaThresholdReservedEntriesAndTies) {
    const RgbaImage image{4, 2, {
        255, 0,   0,   127,  // alpha below 128: transparent
        255, 0,   0,   128,  // opaque enough: red
        0,   0,   255, 255,  // the colour of entry 250 maps among 0..239
        128, 128, 128, 255,  // equidistant from entries 2 and 3: the lower
        250, 5,   5,   200,  // nearest is red
        255, 0,   0,   0,    // fully transparent
        128, 128, 128, 129,  // the remembered colour again
        0,   0,   1,   255,  // black (entry 0) beats later black entries
    }};
    EXPECT_EQ(assets::Sprite::from_rgba(image, test_palette()), (assets::Sprite{4, 2, {T, 1, 4, 2, 1, T, 2, 0}}));
    EXPECT_EQ(failure_of([&] { assets::Sprite::from_rgba(RgbaImage{2, 2, {1, 2, 3}}, test_palette()); }),
              "RGBA image size does not match its dimensions");
}

TEST_F(PngFiles, SpriteFromPngFile) {
    const auto path = put("art.png", synthetic::rgba_png(2, 1, {255, 0, 0, 255, 0, 0, 0, 0}));
    EXPECT_EQ(assets::Sprite::png(path, test_palette()), (assets::Sprite{2, 1, {1, T}}));
    EXPECT_EQ(failure_of([&] { assets::Sprite::png(put("art.gif", Bytes{1}), test_palette()); }),
              "mod artwork must be PNG");
}

}  // namespace
