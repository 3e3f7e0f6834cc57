// The menus read on the demo data: both fonts draw every printable ASCII
// character, and every text on every screen stands out from what is behind
// it by the contrast ratio that legible text needs, over the menu artwork
// and over a paused flight, at the smallest and the largest scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "desktop/host/host.hpp"
#include "desktop/menu_draw/menu_draw.hpp"
#include "desktop/menus/verbs.hpp"
#include "menu_screens.hpp"
#include "menus_rows_fixture.hpp"

namespace {

using desktop::Host;
using desktop::Screen;

// ---- Whole fonts ----------------------------------------------------------------------

TEST(MenuFonts, BothFontsDrawEveryPrintableCharacter) {
    menus_test::Profile profile;
    const Host host = menus_rows_test::host(profile, true);
    for (const render::BitmapFont* font : {&host.font, &host.title_font}) {
        SCOPED_TRACE(font == &host.font ? "body font" : "title font");
        EXPECT_GT(font->widths[' '], 0);
        for (char c = '!'; c <= '~'; ++c) {
            const auto& glyph = font->glyphs[static_cast<std::uint8_t>(c)];
            ASSERT_TRUE(glyph) << "no glyph for " << c;
            EXPECT_TRUE(std::any_of(glyph->pixels.begin(), glyph->pixels.end(),
                                    [](std::uint16_t v) { return v != render::nothing; }))
                << "empty glyph for " << c;
        }
    }
}

// The rows' labels stay inside their fills: the body font fits the list's
// 10-pixel fill below its +2 offset, the title font the 15-pixel rows below
// their +3 offset, leaving room above and below.
TEST(MenuFonts, HeightsFitTheRowsTheyAreDrawnIn) {
    menus_test::Profile profile;
    const Host host = menus_rows_test::host(profile, true);
    EXPECT_LE(host.font.height, 7u);
    EXPECT_LE(host.title_font.height, 9u);
}

// The screens' longest fixed texts fit their places whole: those that are
// fitted are not shortened with "...", and those that are not stay inside
// their panel or box.
TEST(MenuFonts, LongestFixedTextsFitTheirPlaces) {
    menus_test::Profile profile;
    const Host host = menus_rows_test::host(profile, true);
    struct Case {
        bool title;
        std::string_view text;
        std::size_t width;
    };
    const Case cases[] = {
        // Main-menu and hangar labels, fitted to 120.
        {true, "RETURN TO HANGAR", 120},
        {true, "HELP / CREDITS", 120},
        {true, "SELECT MISSION", 120},
        {true, "EDIT PILOT ID", 120},
        // Screen titles, fitted to 276.
        {true, "LOAD WITH DIFFERENT MODS?", 276},
        {true, "MOD / SAVE DIAGNOSTICS", 276},
        {true, "HANGAR / SHOP - SELL", 276},
        // Hints and the pages' lines, fitted to 276 or 274.
        {false, "ENTER sell  TAB/Y mode  D/X details  ESC back", 276},
        {false, "Save Pilot stores hangar state, not the flight", 276},
        {false, "ENTER import to a new Vesk slot  ESC back", 276},
        {false, "ENTER toggle/apply  <> priority  D/X details", 276},
        {false, "Buy or sell equipment in the supply room", 276},
        {false, "Mouse / controller selectable in Options", 274},
        // Main-menu descriptions, fitted to 344; its help line inside the strip.
        {false, "Enable mods and review their dependencies", 344},
        {false, "UP/DOWN choose  ENTER/A accept  ESC/B back", 353},
        // Unfitted lines inside the base panel from x 24.
        {false, "Reconstructed engine: Halvend / Brisolt", 283},
        {false, "Cancel or ESC preserves the current pilot", 283},
        {false, "Original KELDER saves can be imported here.", 283},
        // Unfitted lines of the briefing box from x 160, and of the cards.
        {false, "STATUS  NEXT MISSION", 140},
        {false, "ENTER / A TO LAUNCH", 140},
        {false, "PILOT IDENTIFICATION", 133},
    };
    for (const Case& c : cases) {
        const render::BitmapFont& font = c.title ? host.title_font : host.font;
        EXPECT_LE(font.text_width(c.text), c.width) << c.text;
    }
    // The briefing box's difficulty line, whichever difficulty it names.
    for (std::uint32_t difficulty = 0; difficulty < desktop::difficulty_count; ++difficulty) {
        const std::string line = fmt::format("{} DIFFICULTY", desktop::menu_draw::difficulty_caption(difficulty));
        EXPECT_LE(host.font.text_width(line), std::size_t{140}) << line;
    }
}

// ---- Contrast -------------------------------------------------------------------------

double linear(std::uint8_t value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const std::uint8_t* rgb) {
    return 0.2126 * linear(rgb[0]) + 0.7152 * linear(rgb[1]) + 0.0722 * linear(rgb[2]);
}

double contrast(const std::uint8_t* a, const std::uint8_t* b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A font of the same metrics whose glyphs draw nothing.
render::BitmapFont blank(render::BitmapFont font) {
    for (auto& glyph : font.glyphs) {
        if (glyph) std::fill(glyph->pixels.begin(), glyph->pixels.end(), render::nothing);
    }
    return font;
}

struct Measure {
    std::size_t text_pixels = 0;
    double worst = 1e9;
    std::int64_t x = 0, y = 0;  // logical, of the worst pixel
    std::array<std::uint8_t, 3> ink{}, behind{};
};

// The frame drawn twice, with the real fonts and with blank ones: the pixels
// that differ are text, and the blank frame shows what lies behind them.
Measure measure(Host& host) {
    const render::Canvas canvas = host.draw();
    const std::vector<std::uint8_t> frame = host.present_rgba(canvas);
    const render::BitmapFont font = host.font, title = host.title_font;
    host.font = blank(font);
    host.title_font = blank(title);
    const std::vector<std::uint8_t> behind = host.present_rgba(host.draw());
    host.font = font;
    host.title_font = title;

    Measure m;
    const std::size_t width = canvas.width();
    for (std::size_t i = 0; i + 3 < frame.size(); i += 4) {
        if (std::equal(&frame[i], &frame[i] + 3, &behind[i])) continue;
        ++m.text_pixels;
        const double ratio = contrast(&frame[i], &behind[i]);
        if (ratio < m.worst) {
            m.worst = ratio;
            m.x = static_cast<std::int64_t>(i / 4 % width / canvas.scale());
            m.y = static_cast<std::int64_t>(i / 4 / width / canvas.scale());
            std::copy_n(&frame[i], 3, m.ink.begin());
            std::copy_n(&behind[i], 3, m.behind.begin());
        }
    }
    return m;
}

class MenuContrast : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(MenuContrast, EveryTextOnEveryScreenReads) {
    constexpr double legible = 4.5;
    menus_test::Profile profile;
    Host host = menus_rows_test::host(profile, true);
    host.config.scale = GetParam();
    host.create_pilot("Anna Example of the Northern Wing", "ace", 1);
    host.pilot.completed.push_back(host.missions().front());  // the list's mark
    for (const bool flying : {false, true}) {
        if (flying) host.start(host.pilot.mission);
        for (std::size_t n = 0; n < desktop::screen_count; ++n) {
            const auto screen = static_cast<Screen>(n);
            // Leaving a flight for the main menu ends the flight, so the main
            // menu is never drawn over one.
            if (flying && screen == Screen::Title) continue;
            // Both status colours: a report of success and one of failure.
            for (const std::string_view status : {"Mission complete - pilot saved", "Legacy import failed: broken"}) {
                menu_screens::show(host, screen);
                host.status = status;
                const Measure m = measure(host);
                const std::string where = fmt::format("{}{} with \"{}\"", desktop::screen_name(screen),
                                                      flying ? " over a flight" : "", status);
                // Only the flight view itself draws no menu text.
                if (!(flying && screen == Screen::Flight)) {
                    EXPECT_GT(m.text_pixels, 0u) << where;
                }
                EXPECT_GE(m.worst, legible)
                    << where << ": at (" << m.x << ", " << m.y << ") ink " << fmt::format("{}", m.ink) << " on "
                    << fmt::format("{}", m.behind);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, MenuContrast, ::testing::Values(1u, 4u));

}  // namespace
