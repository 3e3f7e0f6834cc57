// The flight palette, the viewports, the embedded menu frame and the
// benchmark line.
#include <gtest/gtest.h>

#include "desktop/host/shell.hpp"
#include "host_fixture.hpp"

namespace {

using desktop::Rect;

assets::Palette distinct_palette() {
    assets::Palette palette{};
    // Colours as the game data gives them: six bits widened to eight.
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // Seven is odd, so the levels run through all 64 values every 64 bytes; byte 0 gets level
        // 10, widened to 40, and level 63 widens to 255.
        const auto level = static_cast<std::uint8_t>((i * 7 + 10) % 64);
        palette[i] = static_cast<std::uint8_t>((level << 2) | (level >> 4));
    }
    return palette;
}

// Each palette index owns three consecutive bytes, so index 251 reads bytes 753 to 755.
desktop::Colour at(const assets::Palette& palette, std::size_t index) {
    return {palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]};
}

TEST(FlightPalette, TicksTwoThreeFiveAndNine) {
    const assets::Palette game = distinct_palette();
    // On tick 2 with the flag off, the game palette comes back unchanged.
    EXPECT_EQ(desktop::flight_palette(game, 2, false), game);

    const assets::Palette three = desktop::flight_palette(game, 3, true);
    for (std::size_t i = 0; i < 252; ++i) {
        // Entry 251 is checked on its own below, because tick 3 darkens it.
        if (i == 251) continue;
        EXPECT_EQ(at(three, i), at(game, i)) << i;
    }
    EXPECT_EQ(at(three, 251), desktop::mission_palette(at(game, 251), 8));
    EXPECT_EQ(at(three, 254), at(game, 254));  // the blue entry while palette_blue is on

    const assets::Palette five = desktop::flight_palette(game, 5, false);
    // Tick 5 moves colours between the 240s and blackens 252 and 254 but leaves 253.
    EXPECT_EQ(at(five, 240), at(game, 241));
    EXPECT_EQ(at(five, 244), at(game, 240));
    EXPECT_EQ(at(five, 245), at(game, 246));
    EXPECT_EQ(at(five, 252), (desktop::Colour{0, 0, 0}));
    EXPECT_EQ(at(five, 253), at(game, 253));
    EXPECT_EQ(at(five, 254), (desktop::Colour{0, 0, 0}));

    const assets::Palette nine = desktop::flight_palette(game, 9, false);
    // Tick 9 blackens 253 instead and keeps 252 and every entry below 240.
    EXPECT_EQ(at(nine, 253), (desktop::Colour{0, 0, 0}));
    EXPECT_EQ(at(nine, 252), at(game, 252));
    for (std::size_t i = 0; i < 240; ++i) EXPECT_EQ(at(nine, i), at(game, i));
}

TEST(MissionPalette, DarkensBySixBitSteps) {
    // Traced in six-bit levels: 255 is level 63, less 8 is 55, widened to 223; 128 is 32, down to
    // 24, widened to 97; 4 is level 1 and ends at 0.
    EXPECT_EQ(desktop::mission_palette({255, 128, 4}, 8), (desktop::Colour{223, 97, 0}));
    // Step 0 still narrows and widens, so 128 becomes level 32 and comes back as 130.
    EXPECT_EQ(desktop::mission_palette({255, 128, 4}, 0), (desktop::Colour{255, 130, 4}));
}

TEST(Viewports, TheTwoExamples) {
    desktop_test::Fixture fixture;
    desktop::Host host = fixture.host();
    // Before a flight starts, the viewport fills the whole window.
    EXPECT_EQ(desktop::presentation_viewport(host, 1920, 1080), (Rect{0, 0, 1920, 1080}));
    desktop::begin_first_screen(host, content::ContentId::make("base:sector_1_wave_1"), std::nullopt, true);
    const Rect flight = desktop::presentation_viewport(host, 1920, 1080);
    // A 4:3 picture 1080 high is 1440 wide, centred at (1920 - 1440) / 2 = 240.
    EXPECT_EQ(flight, (Rect{240, 0, 1440, 1080}));
    EXPECT_TRUE(desktop::shows_sidebars(host, flight, 1920, 1080));
    const Rect square = desktop::presentation_viewport(host, 1280, 1024);
    // The taller window letterboxes instead: 1280 wide needs 960 high, centred at (1024 - 960) / 2
    // = 32.
    EXPECT_EQ(square, (Rect{0, 32, 1280, 960}));
    EXPECT_TRUE(desktop::shows_sidebars(host, square, 1280, 1024));
    host.config.aspect_correct = false;
    EXPECT_EQ(desktop::presentation_viewport(host, 1280, 1024), (Rect{0, 0, 1280, 1024}));
    EXPECT_FALSE(desktop::shows_sidebars(host, Rect{0, 0, 1280, 1024}, 1280, 1024));
    // An empty window still yields a 1 by 1 viewport.
    EXPECT_EQ(desktop::viewport(0, 0, false), (Rect{0, 0, 1, 1}));
    // 720 high needs 960 wide, centred at (1280 - 960) / 2 = 160.
    EXPECT_EQ(desktop::viewport(1280, 720, true), (Rect{160, 0, 960, 720}));
}

TEST(Draw, MenuFramesSitInTheMenuCanvasAndFlightsFillTheirOwn) {
    desktop_test::Fixture fixture;
    desktop::Host host = fixture.host();
    host.config.scale = 2;
    host.screen = desktop::Screen::Hangar;
    const render::Canvas menu = host.draw();
    EXPECT_EQ(menu.width(), 800u);
    EXPECT_EQ(menu.height(), 450u);
    EXPECT_EQ(menu.at(0, 0), render::nothing);
    // The hangar's top panel, its top-left corner at (12, 8) of the frame, in the border colour.
    EXPECT_EQ(menu.at(2 * 40 + 2 * 12, 2 * 12 + 2 * 8), desktop::closest(host.palette, 58, 78, 89));
    // One pixel left of that corner is outside the panel and stays empty.
    EXPECT_EQ(menu.at(2 * 40 + 2 * 11, 2 * 12 + 2 * 8), render::nothing);
    // Four bytes per pixel for the whole menu canvas.
    EXPECT_EQ(host.present_rgba(menu).size(), 800u * 450u * 4u);

    desktop::begin_first_screen(host, content::ContentId::make("base:sector_1_wave_1"), std::nullopt, true);
    const render::Canvas flight = host.draw();
    // The flight canvas keeps its own size rather than the menu canvas's 800 by 450.
    EXPECT_EQ(flight.width(), 640u);
    EXPECT_EQ(flight.height(), 400u);
}

TEST(Screenshot, OnlyPngPathsAreAccepted) {
    // The extension matches whatever its letter case.
    EXPECT_NO_THROW(desktop::check_screenshot_path("shot.PnG"));
    try {
        desktop::check_screenshot_path("shot.bmp");
        FAIL();
    } catch (const core::Error& error) {
        EXPECT_STREQ(error.what(), "unsupported screenshot format: shot.bmp");
    }
    // A bare "png" with no dot before it is refused.
    EXPECT_THROW(desktop::check_screenshot_path("png"), core::Error);
}

TEST(Benchmark, LineAndPercentiles) {
    // Startup 12.345 ms is expected to print rounded to two places, as 12.35.
    desktop::BenchmarkFigures figures{"software", 1280, 720, 4, false, 12.345, {}, {}};
    // Samples arrive in falling order, so the percentiles cannot rely on input order; of 1 to 20
    // the 10th value is 10 and the 19th is 19, and the frame times are double those.
    for (int i = 20; i >= 1; --i) {
        figures.work.push_back(i);
        figures.frame.push_back(2.0 * i);
    }
    EXPECT_EQ(desktop::benchmark_line(figures),
              "benchmark renderer=software size=1280x720 scale=4 hd=false startup_ms=12.35 samples=20 "
              "work_p50_ms=10.00 work_p95_ms=19.00 frame_p50_ms=20.00 frame_p95_ms=38.00");
}

}  // namespace
