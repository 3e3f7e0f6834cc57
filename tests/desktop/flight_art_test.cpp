// Catalog pictures, content artwork and their caches at the presentation scale.
#include <algorithm>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/error.hpp"
#include "flight_fixture.hpp"
#include "render/scale.hpp"
#include "synthetic/bytes.hpp"
#include "synthetic/writers.hpp"

namespace {

using flight_test::Fixture;

// A picture on which smoothing and pixel repetition disagree: a diagonal.
assets::Sprite diagonal() {
    assets::Sprite sprite = synthetic::solid_picture(3, 3, 20);
    sprite.pixels[0] = sprite.pixels[4] = sprite.pixels[8] = 90;
    return sprite;
}

render::Canvas blank(std::size_t scale) {
    render::Canvas canvas(320, 200, scale);
    canvas.clear(render::nothing);
    return canvas;
}

// The picture as `native_blit` put it at the top-left corner.
assets::Sprite corner(const render::Canvas& canvas, std::size_t width, std::size_t height) {
    assets::Sprite out{width, height, {}};
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) out.pixels.push_back(canvas.at(x, y));
    }
    return out;
}

TEST(FlightArt, PicturesInTheHardEdgedRangesAreEnlargedByRepetition) {
    struct Case {
        std::uint32_t id;
        bool repeated;
    };
    const std::vector<Case> cases = {{0x10177, false}, {0x10178, true},  {0x1018D, true},  {0x1018E, false},
                                     {0x101C2, false}, {0x101C3, true},  {0x101C6, true},  {0x101C7, false}};
    Fixture fixture;
    for (const Case& c : cases) fixture.flight.pictures.erase(c.id);
    for (const Case& c : cases) fixture.pictures.insert_or_assign(c.id, diagonal());
    desktop::Host& host = fixture.open(2);
    const assets::Sprite repeated = render::nearest(diagonal(), 2);
    const assets::Sprite smoothed = render::upscale(diagonal(), 2);
    ASSERT_NE(repeated, smoothed);
    for (const Case& c : cases) {
        render::Canvas canvas = blank(2);
        host.native_blit(canvas, c.id, 0.0f, 0.0f);
        EXPECT_EQ(corner(canvas, 6, 6), c.repeated ? repeated : smoothed) << std::hex << c.id;
    }
}

TEST(FlightArt, APictureOfAnotherSizeThanDeclaredIsResampledByRowAndColumn) {
    Fixture fixture;
    // 6 x 4 distinct values declared as 3 x 2: each drawn pixel (x, y) is
    // the source's column 2x of row 2y.
    assets::Sprite source{6, 4, {}};
    for (std::uint16_t v = 0; v < 24; ++v) source.pixels.push_back(static_cast<std::uint16_t>(16 + v));
    fixture.pictures.emplace(0x7100, source);
    desktop::Host& host = fixture.open(1);
    const content::Art artwork{0x7100, std::nullopt, std::nullopt, 3, 2, 1, false};
    render::Canvas canvas = blank(1);
    host.art(canvas, artwork, "test", 0, 10.0f, 20.0f);
    for (std::size_t y = 0; y < 2; ++y) {
        for (std::size_t x = 0; x < 3; ++x) {
            EXPECT_EQ(canvas.at(10 + x, 20 + y), source.pixels[(2 * y) * 6 + 2 * x]) << x << "," << y;
        }
    }
    EXPECT_EQ(canvas.at(13, 20), render::nothing);
    EXPECT_EQ(canvas.at(10, 22), render::nothing);
}

TEST(FlightArt, RawPicturesAreDecodedOnceAndFailuresAreNotRemembered) {
    Fixture fixture;
    desktop::Host& host = fixture.open(1);
    EXPECT_THROW(host.raw(0x7FFF), core::Error);
    EXPECT_TRUE(host.raw_sprites.empty());
    EXPECT_EQ(host.raw(flight_test::tile_id).width, 32u);
    host.raw_sprites.at(flight_test::tile_id).pixels[0] = 1;  // served from the cache from now on
    EXPECT_EQ(host.raw(flight_test::tile_id).pixels[0], 1);
    // Catalog artwork needs at least one frame.
    render::Canvas canvas = blank(1);
    const content::Art frameless{flight_test::tile_id, std::nullopt, std::nullopt, 32, 32, 0, false};
    try {
        host.art(canvas, frameless, "test", 0, 0.0f, 0.0f);
        FAIL() << "drawn";
    } catch (const core::Error& error) {
        EXPECT_EQ(error.message(), "art animation must have frames");
    }
}

// The sprite cache's disk only saves work: a flight whose cache folder
// cannot be made, or whose files cannot be written, is drawn from memory,
// and the player is told once, with the path, on standard error and in the
// status line.
TEST(FlightArt, ASpriteCacheThatCannotBeWrittenIsToldOnceAndTheFlightGoesOn) {
    Fixture fixture;
    const std::filesystem::path taken = fixture.profile.path() / "taken";
    synthetic::write_file(taken, synthetic::to_bytes("x"));
    struct Case {
        std::filesystem::path directory;
        std::string told;
    };
    const Case cases[] = {
        {taken / "sprites", fmt::format("Sprites not cached on disk this run: cannot create {}: Not a directory",
                                        (taken / "sprites").string())},
        // A folder that takes no new files, also for root.
        {"/proc/self/fd", "Sprites not cached on disk this run: cannot write /proc/self/fd/"},
    };
    desktop::Host& host = fixture.open(2);
    host.world = fixture.world();
    host.screen = desktop::Screen::Flight;
    const render::Canvas from_memory = host.draw();
    ASSERT_GT(std::ranges::count(from_memory.pixels(), flight_test::terrain_colour), 0);
    for (const Case& c : cases) {
        host.status.clear();
        host.sprite_cache = render::SpriteCache(c.directory);
        testing::internal::CaptureStderr();
        const render::Canvas canvas = host.draw();
        // As the frame loop does at its end: the writes handed over are done.
        host.sprite_cache.flush();
        host.tell_sprite_cache_failure();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(std::ranges::equal(canvas.pixels(), from_memory.pixels())) << c.told;
        EXPECT_TRUE(host.status.starts_with(c.told)) << host.status;
        EXPECT_EQ(err, host.status + "\n");
        testing::internal::CaptureStderr();
        host.draw();
        host.sprite_cache.flush();
        host.tell_sprite_cache_failure();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

// Package artwork: one 4 x 4 frame of a single palette colour.
struct PackageArt {
    Fixture fixture;
    content::Art artwork{std::nullopt, std::string("tile.png"), std::nullopt, 4, 4, 2, false};

    PackageArt() {
        const auto root = fixture.package("pkg");
        const auto& colour = fixture.palette.colours[30];
        synthetic::Bytes rgba;
        for (int i = 0; i < 32; ++i) {
            for (const std::uint8_t c : colour) rgba.push_back(static_cast<std::uint8_t>((c << 2) | (c >> 4)));
            rgba.push_back(255);
        }
        synthetic::write_file(root / "tile.png", synthetic::rgba_png(8, 4, rgba));
    }
};

TEST(FlightArt, PackageArtworkIsPreparedOncePerFrameScaleAndHdSetting) {
    PackageArt package;
    desktop::Host& host = package.fixture.open(2);
    host.hd_loaded = true;  // the empty pack stands for a loaded one
    const auto draw = [&](std::size_t scale, std::uint32_t frame) {
        render::Canvas canvas = blank(scale);
        host.art(canvas, package.artwork, "pkg", frame, 1.0f, 1.0f);
        return canvas;
    };
    const render::Canvas first = draw(2, 0);
    EXPECT_EQ(first.at(2, 2), 30);
    draw(2, 0);
    EXPECT_EQ(host.art_cache.size(), 1u);
    draw(2, 1);
    draw(3, 0);
    host.config.hd_mode = true;
    draw(2, 0);
    EXPECT_EQ(host.art_cache.size(), 4u);
    for (const auto& [key, picture] : host.art_cache) EXPECT_EQ(key.substr(0, 4), "pkg:");
}

TEST(FlightArt, TheArtCacheIsEmptiedOnlyWhenAnInsertionWouldPassItsBudget) {
    // At scale 2 the drawn frame is 8 x 8: 64 pixels, 128 bytes.
    constexpr std::size_t budget_pixels = 134217728 / 2;
    constexpr std::size_t frame_pixels = 64;
    for (const std::size_t extra : {0u, 1u}) {
        PackageArt package;
        desktop::Host& host = package.fixture.open(2);
        host.art_cache.emplace("filler", assets::Sprite{budget_pixels - frame_pixels + extra, 1,
                                                        std::vector<std::uint16_t>(budget_pixels - frame_pixels + extra)});
        render::Canvas canvas = blank(2);
        host.art(canvas, package.artwork, "pkg", 0, 0.0f, 0.0f);
        EXPECT_EQ(host.art_cache.contains("filler"), extra == 0) << extra;
        EXPECT_EQ(host.art_cache.size(), extra == 0 ? 2u : 1u) << extra;
    }
}

}  // namespace
