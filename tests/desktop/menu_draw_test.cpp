// The menu drawing: its small rules as tables, pixels at the places the
// screens fix, the briefing picture's cache, the layout preview, and every
// screen drawn at every scale with and without a mission.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "desktop/menu_draw/menu_draw.hpp"
#include "menu_screens.hpp"
#include "menus_fixture.hpp"
#include "support/failure.hpp"

namespace {

using desktop::Host;
using desktop::Screen;
using menus_test::Profile;
namespace draw = desktop::menu_draw;

// ---- Rules -------------------------------------------------------------------------

TEST(MenuDrawRules, StatusColour) {
    const std::vector<std::string> good = {
        "Saved ",          "Enter ",           "Press ",           "Loaded ",
        "Imported ",       "New pilot ",       "Mods applied",     "Deselected ",
        "Enabled ",        "Selected ",        "Pilot ID",         "Sale complete",
        "Settings saved",  "Weapon equipped",  "Purchase complete", "Primary equipment",
        "Default bindings", "Binding change cancelled", "Mod selection unchanged", "Pilot load cancelled",
        "Mission complete", "Review differences", "Changes pending",
    };
    ASSERT_EQ(good.size(), 23u);
    for (const std::string& start : good) {
        EXPECT_EQ(draw::status_colour(start + "x"), draw::colour_note) << start;
        EXPECT_EQ(draw::status_colour(start), draw::colour_note) << start;
        // "failed" anywhere, in any case, wins over a good beginning.
        EXPECT_EQ(draw::status_colour(start + " then FaIlEd"), draw::colour_alert) << start;
    }
    const std::vector<std::string> alerts = {
        "failed",
        "Mod load failed: no such mod",
        "Saved pilot; settings save FAILED: disk full",
        "xxfailedxx",
        "Ship lost - previous hangar save retained",  // no listed beginning
        "saved pilot",                                 // beginnings are case-sensitive
        "Saved",                                       // and keep their trailing space
        " Saved pilot",
        "Load priority 2 / 3",
        "fire: Q",
        "",
    };
    for (const std::string& status : alerts) EXPECT_EQ(draw::status_colour(status), draw::colour_alert) << status;
    EXPECT_TRUE(draw::says_failed("Legacy import FAILED"));
    EXPECT_FALSE(draw::says_failed("fail ed"));
}

TEST(MenuDrawRules, ScrollThumb) {
    struct Case {
        std::size_t rows;
        std::size_t first;
        std::optional<draw::Thumb> thumb;
    };
    const Case cases[] = {
        {0, 0, std::nullopt},
        {10, 0, std::nullopt},
        {11, 0, draw::Thumb{44, 100}},
        {11, 2, draw::Thumb{64, 90}},     // selection 10: rows 2 to 10
        {100, 0, draw::Thumb{44, 11}},
        {100, 91, draw::Thumb{144, 9}},   // the last rows
        {250, 0, draw::Thumb{44, 5}},     // 4 pixels raised to 5
        {1000, 992, draw::Thumb{149, 5}},  // 0 pixels raised to 5, kept inside the track (44 to 153)
        {4000, 3982, draw::Thumb{149, 5}},
        {221, 0, draw::Thumb{44, 5}},
        {221, 211, draw::Thumb{149, 5}},   // would start at 149 anyway
        {221, 210, draw::Thumb{148, 5}},   // 4 rows of pixels raised, already inside
        {2000, 1500, draw::Thumb{126, 5}},  // raised, far from the end: unchanged
    };
    for (const Case& c : cases) EXPECT_EQ(draw::scroll_thumb(c.rows, c.first), c.thumb) << c.rows << " " << c.first;
    EXPECT_EQ(draw::first_visible(7), 0u);
    EXPECT_EQ(draw::first_visible(8), 0u);
    EXPECT_EQ(draw::first_visible(10), 2u);
}

TEST(MenuDrawRules, PictureFit) {
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        draw::Fit fit;
    };
    const Case cases[] = {
        {32, 16, {40, 20}}, {1, 1000, {1, 32}}, {40, 32, {40, 32}}, {16, 16, {32, 32}},
        {80, 20, {40, 10}}, {1000, 1, {40, 1}}, {3, 3, {32, 32}},   {41, 33, {40, 32}},
    };
    for (const Case& c : cases) EXPECT_EQ(draw::picture_fit(c.width, c.height), c.fit) << c.width << "x" << c.height;
}

TEST(MenuDrawRules, BriefingKeys) {
    content::Art art;
    art.asset = 0x1234;
    art.logical_width = 320;
    art.logical_height = 200;
    EXPECT_EQ(draw::briefing_key(true, "base", art, false, 2), "indexed:base:" + art.to_json() + ":false:2");
    content::Art strip;
    strip.png = "briefing.png";
    strip.frames = 3;
    EXPECT_EQ(draw::briefing_key(false, "my_mod", strip, true, 4), "my_mod:" + strip.to_json() + ":true:4");
    EXPECT_EQ(strip.to_json().front(), '{');
}

TEST(MenuDrawRules, DifficultyCaptions) {
    const std::vector<std::string> captions = {"TRAINING", "ROOKIE", "VETERAN", "ELITE", "4"};
    for (std::uint32_t d = 0; d < captions.size(); ++d) EXPECT_EQ(draw::difficulty_caption(d), captions[d]) << d;
}

// ---- Pixels ------------------------------------------------------------------------

// The value at logical (x, y) of a canvas.
std::uint16_t at(const render::Canvas& canvas, std::int32_t x, std::int32_t y) {
    const std::size_t s = canvas.scale();
    return canvas.at(static_cast<std::size_t>(x) * s, static_cast<std::size_t>(y) * s);
}

// The values found in a logical rectangle.
std::set<std::uint16_t> values_in(const render::Canvas& canvas, std::int32_t x, std::int32_t y, std::int32_t w,
                                  std::int32_t h) {
    std::set<std::uint16_t> found;
    for (std::int32_t row = y; row < y + h; ++row) {
        for (std::int32_t column = x; column < x + w; ++column) found.insert(at(canvas, column, row));
    }
    return found;
}

std::uint16_t nearest(const Host& host, desktop::Colour colour) { return draw::nearest(host, colour); }

class MenuDrawPixels : public ::testing::TestWithParam<std::size_t> {
protected:
    Profile profile;
    Host host = profile.host(true);

    void SetUp() override { host.config.scale = static_cast<std::uint32_t>(GetParam()); }
};

TEST_P(MenuDrawPixels, ListSelectionFillAndMark) {
    host.screen = Screen::Help;
    host.selection = 1;
    const render::Canvas canvas = host.draw_content();
    const std::uint16_t fill = nearest(host, draw::selected_fill);
    // Row 1 is at y 55 to 64, filled from x 20 to 299, marked at x 20 and 21.
    EXPECT_EQ(at(canvas, 20, 55), draw::colour_bright);
    EXPECT_EQ(at(canvas, 21, 64), draw::colour_bright);
    EXPECT_EQ(at(canvas, 22, 55), fill);
    EXPECT_EQ(at(canvas, 299, 64), fill);
    EXPECT_EQ(at(canvas, 300, 55), menu_art::code_tint_night);  // the panel beyond the fill
    EXPECT_EQ(at(canvas, 20, 54), menu_art::code_tint_night);
    EXPECT_EQ(at(canvas, 20, 65), menu_art::code_tint_night);
    EXPECT_EQ(at(canvas, 20, 44), menu_art::code_tint_night);  // row 0 is not selected
    // The selected label is bright, the others plain.
    const auto selected = values_in(canvas, 24, 57, 60, 8);
    const auto plain = values_in(canvas, 24, 46, 60, 8);
    EXPECT_NE(selected, plain);
    EXPECT_TRUE(selected.contains(fill));

    // The mission list's fill stops at x 145.
    host.screen = Screen::MissionSelect;
    host.selection = 0;
    const render::Canvas missions = host.draw_content();
    EXPECT_EQ(at(missions, 145, 44), fill);
    EXPECT_NE(at(missions, 146, 44), fill);
}

TEST_P(MenuDrawPixels, MainMenuRowAndMarker) {
    host.screen = Screen::Title;
    host.selection = 3;
    const render::Canvas canvas = host.draw_content();
    ASSERT_EQ(canvas.logical_width(), 400u);
    // Row 3: the amber row at (248, 110, 136, 15), the gold mark at (248, 111, 2, 13).
    EXPECT_EQ(at(canvas, 248, 110), menu_art::code_tint_amber);
    EXPECT_EQ(at(canvas, 383, 124), menu_art::code_tint_amber);
    EXPECT_EQ(at(canvas, 249, 111), menu_art::code_gold);
    EXPECT_EQ(at(canvas, 248, 123), menu_art::code_gold);
    EXPECT_EQ(at(canvas, 250, 111), menu_art::code_tint_amber);
    EXPECT_EQ(at(canvas, 384, 110), render::nothing);
    EXPECT_EQ(at(canvas, 248, 109), render::nothing);  // row 2 is not selected
    EXPECT_EQ(at(canvas, 248, 94), render::nothing);
    EXPECT_EQ(at(canvas, 248, 57), menu_art::code_slate);  // the rule
    // The title word at twice the scale from (258, 22) keeps its narrow last
    // letter, which a canvas only as wide as the word would stop before.
    const render::BitmapFont& title_font = host.title_font;
    const auto last_letter = values_in(canvas, 258 + 2 * static_cast<std::int32_t>(title_font.text_width("MORVA")), 22,
                                       2 * static_cast<std::int32_t>(title_font.text_width("Y")),
                                       2 * static_cast<std::int32_t>(title_font.height));
    EXPECT_TRUE(last_letter.contains(menu_art::code_pale));
    // Labels: the selected one gold, the others pale; the bottom strip.
    const auto selected = values_in(canvas, 258, 113, 120, 8);
    EXPECT_TRUE(selected.contains(menu_art::code_gold));
    EXPECT_FALSE(selected.contains(menu_art::code_pale));
    const auto other = values_in(canvas, 258, 97, 120, 8);
    EXPECT_TRUE(other.contains(menu_art::code_pale));
    EXPECT_FALSE(other.contains(menu_art::code_gold));
    EXPECT_EQ(at(canvas, 20, 204), menu_art::code_tint_steel);
    // The bottom line describes the selected row, pale.
    EXPECT_TRUE(values_in(canvas, 30, 216, 100, 6).contains(menu_art::code_pale));
    host.status = "Legacy import failed: broken";
    EXPECT_TRUE(values_in(host.draw_content(), 30, 216, 100, 6).contains(std::uint16_t{draw::colour_alert}));
}

TEST_P(MenuDrawPixels, ScrollThumb) {
    host.screen = Screen::LoadPilot;
    for (std::uint32_t slot = 0; slot < 9; ++slot) host.slot_list.emplace_back(slot, fmt::format("{:04}: X", slot));
    ASSERT_EQ(host.rows().size(), 11u);
    host.selection = 10;
    const render::Canvas canvas = host.draw_content();
    const std::uint16_t track = nearest(host, draw::scroll_track);
    EXPECT_EQ(at(canvas, 303, 44), track);
    EXPECT_EQ(at(canvas, 304, 63), track);
    EXPECT_EQ(at(canvas, 303, 64), draw::colour_hint);
    EXPECT_EQ(at(canvas, 304, 153), draw::colour_hint);  // 90 pixels: 64 to 153
    EXPECT_EQ(at(canvas, 305, 100), menu_art::code_tint_night);
    EXPECT_EQ(at(canvas, 303, 154), menu_art::code_tint_night);
    // The selection is on the ninth visible row; ten rows show.
    EXPECT_EQ(at(canvas, 20, 44 + 11 * 8), draw::colour_bright);

    // 4,000 rows at their end: the thumb, raised to 5 pixels, ends with the
    // track at 153 instead of hanging below it.
    while (host.slot_list.size() < 3998) host.slot_list.emplace_back(host.slot_list.size(), "X");
    ASSERT_EQ(host.rows().size(), 4000u);
    host.selection = 3990;
    const render::Canvas end = host.draw_content();
    EXPECT_EQ(at(end, 303, 148), track);
    for (std::int32_t y = 149; y <= 153; ++y) EXPECT_EQ(at(end, 304, y), draw::colour_hint) << y;
    for (std::int32_t y = 154; y <= 158; ++y) EXPECT_EQ(at(end, 303, y), menu_art::code_tint_night) << y;

    // Ten rows: no bar.
    host.slot_list.resize(9);
    host.slot_list.pop_back();
    host.selection = 0;
    EXPECT_EQ(at(host.draw_content(), 303, 44), menu_art::code_tint_night);
}

TEST_P(MenuDrawPixels, HangarPanels) {
    host.screen = Screen::Hangar;
    host.selection = 0;
    const render::Canvas canvas = host.draw_content();
    const std::uint16_t border = nearest(host, draw::panel_border);
    // The top panel (12, 8, 296, 31) and the bottom one (12, 170, 296, 24).
    for (const auto& [x, y] : {std::pair{12, 8}, {307, 8}, {12, 38}, {307, 38}, {12, 170}, {307, 193}, {150, 193}}) {
        EXPECT_EQ(at(canvas, x, y), border) << x << "," << y;
    }
    EXPECT_EQ(at(canvas, 300, 30), menu_art::code_tint_night);
    EXPECT_EQ(at(canvas, 300, 190), menu_art::code_tint_night);
    // No panel between them: the artwork shows beside the card and the rows.
    EXPECT_EQ(at(canvas, 13, 40), render::nothing);
    EXPECT_EQ(at(canvas, 304, 100), render::nothing);
    EXPECT_EQ(at(canvas, 160, 100), render::nothing);
    // The selected big row: its fill and its bright top and left edges.
    EXPECT_EQ(at(canvas, 200, 42), draw::colour_bright);
    EXPECT_EQ(at(canvas, 166, 50), draw::colour_bright);
    EXPECT_EQ(at(canvas, 298, 54), nearest(host, draw::selected_fill));
    EXPECT_EQ(at(canvas, 298, 70), menu_art::code_tint_night);  // row 1, not selected
}

TEST_P(MenuDrawPixels, PanelsOverAFlightAreDark) {
    host.start(host.pilot.mission);
    host.screen = Screen::Paused;
    const render::Canvas canvas = host.draw_content();
    ASSERT_EQ(canvas.logical_width(), 320u);
    EXPECT_EQ(at(canvas, 300, 100), nearest(host, draw::flight_panel_fill));
    EXPECT_EQ(at(canvas, 12, 100), nearest(host, draw::panel_border));
}

INSTANTIATE_TEST_SUITE_P(Scales, MenuDrawPixels, ::testing::Values(1, 3));

// ---- The briefing picture, the layout preview, the callsign ----------------------------

class MenuDrawHost : public ::testing::Test {
protected:
    Profile profile;
    Host host = profile.host(true);

    void SetUp() override { host.config.scale = 1; }

    const content::MissionDef& first_mission() const {
        return host.active_mods.registry.missions.at(host.missions().front());
    }
};

TEST_F(MenuDrawHost, BriefingIsSetOnlyWhenItsKeyChanges) {
    host.screen = Screen::MissionSelect;
    host.selection = 0;
    const content::Art& art = *first_mission().art;
    ASSERT_TRUE(art.png && art.hd_png);
    const render::Canvas canvas = host.draw_content();
    ASSERT_TRUE(host.menu_art.briefing());
    EXPECT_EQ(host.menu_art.briefing()->key, draw::briefing_key(false, "base", art, false, 1));
    EXPECT_EQ(values_in(canvas, 160, 66, 132, 70), std::set<std::uint16_t>{menu_art::code_briefing});
    EXPECT_EQ(at(canvas, 159, 65), menu_art::code_slate);

    // A picture planted under the same key stays: the frame does not rebuild it.
    const core::RgbaImage planted{1, 1, {1, 2, 3, 255}};
    host.menu_art.set_briefing(host.menu_art.briefing()->key, planted, 1, 1);
    const core::RgbaImage kept = host.menu_art.briefing()->image;
    (void)host.draw_content();
    EXPECT_EQ(host.menu_art.briefing()->image, kept);

    // HD art changes the key: the HD picture replaces it.
    host.config.hd_mode = true;
    (void)host.draw_content();
    EXPECT_EQ(host.menu_art.briefing()->key, draw::briefing_key(false, "base", art, true, 1));
    EXPECT_NE(host.menu_art.briefing()->image, kept);
    const core::RgbaImage hd = host.menu_art.briefing()->image;
    host.menu_art.set_briefing(host.menu_art.briefing()->key, planted, 1, 1);
    (void)host.draw_content();
    EXPECT_NE(host.menu_art.briefing()->image, hd);  // still the planted one
    host.config.hd_mode = false;
    (void)host.draw_content();
    EXPECT_EQ(host.menu_art.briefing()->key, draw::briefing_key(false, "base", art, false, 1));
}

TEST_F(MenuDrawHost, BriefingOfACatalogPictureAndItsErrors) {
    render::Canvas canvas(320, 200, 1);
    canvas.clear(render::nothing);
    content::MissionDef mission = first_mission();
    const content::Art& tile = mission.tiles.front().art;
    ASSERT_TRUE(tile.asset);
    mission.art = tile;
    host.briefing_image(canvas, mission, "base");
    EXPECT_EQ(host.menu_art.briefing()->key, draw::briefing_key(true, "base", tile, false, 1));
    EXPECT_EQ(at(canvas, 160, 66), menu_art::code_briefing);

    // The held picture stays when a briefing fails.
    const std::string key = host.menu_art.briefing()->key;
    content::MissionDef broken = mission;
    broken.art = content::Art{};
    broken.art->hd_png = "briefing.png";  // HD is off: the catalog picture is wanted
    EXPECT_EQ(failure_of([&] { host.briefing_image(canvas, broken, "base"); }), "missing indexed briefing asset");
    broken.art->png = "briefing.png";
    EXPECT_EQ(failure_of([&] { host.briefing_image(canvas, broken, "nobody"); }), "unknown briefing artwork owner");
    EXPECT_EQ(host.menu_art.briefing()->key, key);
}

TEST_F(MenuDrawHost, LayoutPreviewShowsTwelveColumnsAndSkipsMissingTiles) {
    content::MissionDef mission = first_mission();
    mission.art.reset();
    mission.tiles.resize(1);
    mission.columns = 20;
    mission.layout.assign(40, 0);
    mission.layout[20 + 5] = 7;  // row 1, column 5: no such tile
    render::Canvas canvas(320, 200, 2);
    canvas.clear(render::nothing);
    host.briefing_image(canvas, mission, "base");
    // Twelve cells of 11 pixels from x 160: columns 12 to 19 are not drawn.
    const auto drawn = [&](std::int32_t x, std::int32_t y) { return values_in(canvas, x, y, 11, 11) != std::set<std::uint16_t>{render::nothing}; };
    EXPECT_TRUE(drawn(160, 66));
    EXPECT_TRUE(drawn(160 + 11 * 11, 66));
    EXPECT_EQ(values_in(canvas, 292, 60, 28, 40), std::set<std::uint16_t>{render::nothing});
    EXPECT_TRUE(drawn(160 + 4 * 11, 77));
    EXPECT_FALSE(drawn(160 + 5 * 11, 77));
    EXPECT_FALSE(drawn(160, 88));  // two rows only
    EXPECT_FALSE(host.menu_art.briefing());

    // No columns, or no layout: nothing at all.
    render::Canvas empty(320, 200, 1);
    empty.clear(render::nothing);
    mission.columns = 0;
    host.layout_preview(empty, mission, "base");
    mission.columns = 4;
    mission.layout.clear();
    host.layout_preview(empty, mission, "base");
    EXPECT_EQ(values_in(empty, 0, 0, 320, 200), std::set<std::uint16_t>{render::nothing});
}

TEST_F(MenuDrawHost, EquipmentBoxCentresTheFittedPictureAndColoursTheVerdict) {
    host.screen = Screen::Shop;
    host.selection = 1;
    const content::ContentId id = host.shop_ids().front();
    content::ItemDef& item = host.active_mods.registry.items.at(id);
    const content::Art tile = first_mission().tiles.front().art;  // an opaque 32 x 32 picture
    const std::uint16_t fill = menu_art::code_tint_night;
    struct Case {
        std::uint32_t width, height;
        std::int32_t x, y, drawn_width, drawn_height;
    };
    // 16 x 16 is drawn 32 x 32 from (176, 64); 80 x 20 is drawn 40 x 10 from (172, 75).
    for (const Case c : {Case{16, 16, 176, 64, 32, 32}, Case{80, 20, 172, 75, 40, 10}}) {
        SCOPED_TRACE(fmt::format("{} x {}", c.width, c.height));
        item.art = tile;
        item.art->logical_width = c.width;
        item.art->logical_height = c.height;
        const render::Canvas canvas = host.draw_content();
        EXPECT_FALSE(values_in(canvas, c.x, c.y, c.drawn_width, c.drawn_height).contains(fill));
        EXPECT_EQ(values_in(canvas, c.x - 1, c.y, 1, c.drawn_height), std::set<std::uint16_t>{fill});
        EXPECT_EQ(values_in(canvas, c.x + c.drawn_width, c.y, 1, c.drawn_height), std::set<std::uint16_t>{fill});
        EXPECT_EQ(values_in(canvas, c.x, c.y - 1, c.drawn_width, 1), std::set<std::uint16_t>{fill});
        EXPECT_EQ(values_in(canvas, c.x, c.y + c.drawn_height, c.drawn_width, 1), std::set<std::uint16_t>{fill});
    }

    // The verdict's two lines: bright when the check ends in "Ready", else the alert colour.
    // The test font's rows use indices 1 to 5, shifted by the colour less one.
    const auto verdict = [&] { return values_in(host.draw_content(), 172, 154, 126, 14); };
    host.pilot.credits = 0;
    ASSERT_NE(host.shop_info(id).buy_check, "Ready");
    EXPECT_TRUE(verdict().contains(draw::colour_alert));
    EXPECT_FALSE(verdict().contains(draw::colour_bright));
    host.pilot.credits = 4'000'000'000u;
    host.pilot.inventory.clear();
    ASSERT_EQ(host.shop_info(id).buy_check, "Ready");
    EXPECT_TRUE(verdict().contains(draw::colour_bright));
    EXPECT_FALSE(verdict().contains(draw::colour_alert));
}

TEST_F(MenuDrawHost, CallsignIsUpperCasedByTheFullMapping) {
    const auto card = [&](std::string callsign) {
        host.pilot.callsign = std::move(callsign);
        render::Canvas canvas(320, 200, 1);
        canvas.clear(render::nothing);
        host.hangar_pilot_card(canvas);
        return canvas;
    };
    // The callsign's place on the card holds exactly "STRASSE".
    const auto callsign_place = [](const render::Canvas& canvas) {
        std::vector<std::uint16_t> pixels;
        for (std::int32_t y = 62; y < 62 + 5; ++y) {
            for (std::int32_t x = 70; x < 70 + 78; ++x) pixels.push_back(at(canvas, x, y));
        }
        return pixels;
    };
    const auto plain = [&](std::string_view text) {
        render::Canvas canvas(320, 200, 1);
        canvas.clear(menu_art::code_tint_night);  // the card's panel
        host.title_font.text(canvas, 70, 62, text, draw::colour_bright);
        return callsign_place(canvas);
    };
    const render::Canvas lower = card("straße");
    EXPECT_EQ(callsign_place(lower), plain("STRASSE"));
    EXPECT_NE(plain("STRASSE"), plain("STRAßE"));  // ß -> SS changes the width
    EXPECT_EQ(lower, card("STRASSE"));
}

// ---- Every screen --------------------------------------------------------------------

TEST(MenuDrawScreens, EveryScreenEveryScaleWithAndWithoutAWorld) {
    Profile profile;
    Host host = profile.host(true);
    host.status = "Mission complete - pilot saved";
    for (const bool flying : {false, true}) {
        if (flying) host.start(host.pilot.mission);
        for (std::uint32_t scale = 1; scale <= 4; ++scale) {
            host.config.scale = scale;
            for (std::size_t n = 0; n < desktop::screen_count; ++n) {
                const auto screen = static_cast<Screen>(n);
                SCOPED_TRACE(fmt::format("{} at scale {}{}", desktop::screen_name(screen), scale,
                                         flying ? " over a flight" : ""));
                menu_screens::show(host, screen);
                const render::Canvas canvas = host.draw();
                const bool menu_canvas = !flying || screen == Screen::Title;
                EXPECT_EQ(canvas.logical_width(), menu_canvas ? 400u : 320u);
                EXPECT_EQ(canvas.logical_height(), menu_canvas ? 225u : 200u);
                EXPECT_EQ(canvas.scale(), scale);
                EXPECT_EQ(host.present_rgba(canvas).size(), 4 * canvas.width() * canvas.height());
                if (screen != Screen::Title && screen != Screen::Flight) {
                    // The title's place holds the panel (embedded at (40, 12) without a world).
                    const std::int32_t dx = flying ? 0 : 40;
                    const std::int32_t dy = flying ? 0 : 12;
                    EXPECT_EQ(at(canvas, 12 + dx, 8 + dy), nearest(host, draw::panel_border));
                }
            }
        }
    }
}

TEST(MenuDrawScreens, AMovieIsDrawnAloneOnTheFlightCanvas) {
    Profile profile;
    Host host = profile.host(true);
    host.config.scale = 2;
    host.show_movie(cinematics::CinematicKind::Credits, 0, Screen::Title);
    host.screen = Screen::Title;
    const render::Canvas canvas = host.draw();
    EXPECT_EQ(canvas.logical_width(), 320u);
    EXPECT_EQ(canvas.logical_height(), 200u);
}

}  // namespace
