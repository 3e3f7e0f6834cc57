// The head-up display.
#include <gtest/gtest.h>

#include "flight_fixture.hpp"

namespace {

using flight_test::Fixture;
using synthetic::solid_picture;

// Catalog ids of the HUD pictures: digit d sits at first_digit + d, and the two inventory icons
// follow.
constexpr std::uint32_t first_digit = 0x10005;
constexpr std::uint32_t mega_bomb_icon = 0x102DF;
constexpr std::uint32_t super_shield_icon = 0x102E0;

content::ContentId id(std::string_view text) { return content::ContentId::make(text); }

// A host whose HUD pictures are plain: digit d is a 7 x 9 block of 100 + d,
// the icons 12 x 12 blocks of 120 and 121, the warnings 40 and 60 wide.
struct Hud {
    Fixture fixture;
    simulation::World world = fixture.world();

    // The pictures are replaced before `open` writes them. Shield 50 keeps the low-shield warnings
    // off; LowShieldWarningsBlink shows them only at 10, not at 11.
    explicit Hud(std::size_t scale = 2) {
        for (std::uint16_t d = 0; d < 10; ++d) fixture.flight.set(first_digit + d, solid_picture(7, 9, 100 + d));
        fixture.flight.set(mega_bomb_icon, solid_picture(12, 12, 120));
        fixture.flight.set(super_shield_icon, solid_picture(12, 12, 121));
        fixture.flight.set(0x10011, solid_picture(40, 8, 122));
        fixture.flight.set(0x10010, solid_picture(60, 8, 123));
        world.player.shield = 50;
        scale_ = scale;
    }

    // The host is opened on the first draw only, so pictures and registry changes must come before
    // it; later draws reuse the host. Clearing to 9 makes any pixel the HUD leaves alone read 9,
    // never its own 0.
    render::Canvas draw() {
        if (!fixture.host) fixture.open(scale_);
        render::Canvas canvas(scale_);
        canvas.clear(9);
        fixture.host->hud(canvas, world);
        return canvas;
    }
    std::uint16_t at(const render::Canvas& canvas, std::int32_t x, std::int32_t y) const {
        return fixture.at(canvas, x, y);
    }

private:
    std::size_t scale_ = 2;
};

// Digits are 7 wide and step 8 from logical x 128, so x + 7 is the one-column gap. Credits are
// zero-padded to eight digits and grow past eight when needed: 12345 draws "00012345", with its 1
// at x 128 + 8 * 3 = 152.
TEST(FlightHud, CreditsAreEightDigitsOrMore) {
    struct Case {
        std::uint32_t credits;
        std::string digits;
    };
    for (const Case& c : {Case{12345, "00012345"}, Case{1234567890, "1234567890"}, Case{0, "00000000"}}) {
        Hud hud;
        hud.world.player.credits = c.credits;
        const render::Canvas canvas = hud.draw();
        for (std::size_t i = 0; i < c.digits.size(); ++i) {
            const std::int32_t x = 128 + 8 * static_cast<std::int32_t>(i);
            EXPECT_EQ(hud.at(canvas, x, 2), 100 + (c.digits[i] - '0')) << c.credits << " digit " << i;
            EXPECT_EQ(hud.at(canvas, x + 7, 2), 9) << c.credits << " gap after digit " << i;
        }
        // The place after the last digit stays clear, so no extra digit is drawn.
        EXPECT_EQ(hud.at(canvas, 128 + 8 * static_cast<std::int32_t>(c.digits.size()), 2), 9) << c.credits;
    }
}

// The shield bar lights odd rows only, so rows 0 and 2 read 0. At full shield it runs from 74 at
// row 199 to 66 at row 1. The super shield bar at x 8 fills 50 steps up from row 199, reaching row
// 101, and row 99 stays dark. Its top step is 74 - 289002 / 65536 = 74 - 4 = 70.
TEST(FlightHud, BarsLightOneRowInTwoFadingFrom74To66) {
    Hud hud;
    hud.world.player.shield = 100;
    hud.world.player.super_shield = 50;
    const render::Canvas canvas = hud.draw();
    EXPECT_EQ(hud.at(canvas, 308, 199), 74);
    EXPECT_EQ(hud.at(canvas, 311, 1), 66);
    EXPECT_EQ(hud.at(canvas, 308, 0), 0);
    EXPECT_EQ(hud.at(canvas, 308, 2), 0);
    EXPECT_EQ(hud.at(canvas, 312, 199), 0);  // the strip beside the bar
    EXPECT_EQ(hud.at(canvas, 8, 101), 74 - (5898 * 49) / 65536);  // the super shield's 50th step
    EXPECT_EQ(hud.at(canvas, 8, 99), 0);
    // A zero or negative shield lights no row at all.
    for (const std::int32_t shield : {0, -5}) {
        Hud empty;
        empty.world.player.shield = shield;
        const render::Canvas dark = empty.draw();
        for (std::int32_t row = 1; row < 200; row += 2) ASSERT_EQ(empty.at(dark, 309, row), 0) << shield << " " << row;
    }
}

// An inventory count of 0 with two reserves shows three shield icons, 13 pixels apart from x 18;
// the fourth place at 57 stays clear. Eight mega bombs show seven icons on row 186 and a "+1"
// after them.
TEST(FlightHud, SuperShieldAndMegaBombIcons) {
    Hud hud;
    hud.world.player.inventory[id("base:super_shield")] = 0;
    hud.world.player.super_shield_reserves = {100, 100};
    hud.world.player.inventory[id("base:mega_bomb")] = 8;
    const render::Canvas canvas = hud.draw();
    for (const std::int32_t x : {18, 31, 44}) EXPECT_EQ(hud.at(canvas, x, 1), 121) << x;
    EXPECT_EQ(hud.at(canvas, 57, 1), 9);
    for (std::int32_t k = 0; k < 7; ++k) EXPECT_EQ(hud.at(canvas, 18 + 13 * k, 186), 120) << k;
    // "+1" stands where an eighth icon would: glyph rows recoloured from 68 on.
    EXPECT_NE(hud.at(canvas, 109, 186), 120);
    bool text = false;
    for (std::int32_t y = 189; y < 195; ++y) {
        for (std::int32_t x = 109; x < 120; ++x) text = text || (hud.at(canvas, x, y) >= 68 && hud.at(canvas, x, y) <= 72);
    }
    EXPECT_TRUE(text);

    // With neither item, both icon rows stay background.
    Hud bare;
    const render::Canvas none = bare.draw();
    EXPECT_EQ(bare.at(none, 18, 1), 9);
    EXPECT_EQ(bare.at(none, 18, 186), 9);
}

// At 100 of 200 health the bar spans x 109 to 210 with a 74 frame. The 68 fill covers x 110 to
// 159, half of the inner 100 columns, and 74 resumes at 160.
TEST(FlightHud, DetectorShowsTheBossBarOrTheSweep) {
    Hud hud;
    content::EnemyDef boss;
    boss.id = id("test:boss");
    boss.boss = true;
    boss.health = 200;
    hud.fixture.registry.enemies.emplace(boss.id, boss);
    hud.fixture.registry.owners.emplace(boss.id, "test");
    hud.world.player.inventory[id("base:detect")] = 1;
    simulation::Enemy enemy = flight_test::placed(boss.id, 100, 10);
    enemy.health = 100;
    hud.world.enemies.push_back(enemy);
    const render::Canvas bar = hud.draw();
    EXPECT_EQ(hud.at(bar, 109, 191), 74);
    EXPECT_EQ(hud.at(bar, 110, 192), 68);
    EXPECT_EQ(hud.at(bar, 159, 197), 68);
    EXPECT_EQ(hud.at(bar, 160, 192), 74);
    EXPECT_EQ(hud.at(bar, 210, 198), 74);
    EXPECT_EQ(hud.at(bar, 211, 198), 9);

    // With the boss's centre above the screen the marks sweep instead.
    hud.world.enemies[0].y = -17;
    // A sweep value of 49 puts the marks on x 159 and 160, rows 190 and 192, with the columns
    // either side clear; the bar's fill at x 110 is gone.
    hud.fixture.host->hud_sweep = 49;
    const render::Canvas sweep = hud.draw();
    for (const std::int32_t x : {159, 160}) {
        for (const std::int32_t y : {190, 192}) EXPECT_EQ(hud.at(sweep, x, y), 68) << x << "," << y;
    }
    EXPECT_EQ(hud.at(sweep, 158, 190), 9);
    EXPECT_EQ(hud.at(sweep, 161, 190), 9);
    EXPECT_EQ(hud.at(sweep, 110, 192), 9);
}

// The checked cases: shield 11 shows nothing even blinking; shield 10 shows nothing without blink.
// Blinking with warning 0 shows only the 60-wide picture at x 130, and with warning 1 shows both,
// the 40-wide one at x 140. The column left of each stays 9, fixing where each starts.
TEST(FlightHud, LowShieldWarningsBlink) {
    struct Case {
        std::int32_t shield;
        bool blink;
        std::uint8_t warning;
        bool loss_shown;
        bool low_shown;
    };
    for (const Case& c : {Case{11, true, 2, false, false}, Case{10, false, 2, false, false},
                          Case{10, true, 0, false, true}, Case{10, true, 1, true, true}}) {
        Hud hud;
        hud.world.player.shield = c.shield;
        // The host is opened here so its blink and warning fields can be set; `draw` then skips
        // opening.
        hud.fixture.open(2);
        hud.fixture.host->hud_blink = c.blink;
        hud.fixture.host->hud_warning = c.warning;
        const render::Canvas canvas = hud.draw();
        EXPECT_EQ(hud.at(canvas, 140, 173) == 122, c.loss_shown) << c.shield << c.blink << int(c.warning);
        EXPECT_EQ(hud.at(canvas, 139, 173), 9);
        EXPECT_EQ(hud.at(canvas, 130, 182) == 123, c.low_shown) << c.shield << c.blink << int(c.warning);
        EXPECT_EQ(hud.at(canvas, 129, 182), 9);
    }
}

// The picture is scaled to fit 18 x 18, keeping its proportions, and drawn from (286, 2). 32 x 16
// becomes 18 x 9, 12 x 12 fits untouched, and 16 x 40 becomes 16 * 18 / 40 = 7.2, rounded down to
// 7, by 18.
TEST(FlightHud, TheSelectedSpecialIsShrunkToFitEighteenPixels) {
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        std::int32_t drawn_width;
        std::int32_t drawn_height;
    };
    for (const Case& c : {Case{32, 16, 18, 9}, Case{12, 12, 12, 12}, Case{16, 40, 7, 18}}) {
        Hud hud;
        hud.fixture.pictures.emplace(0x7300, solid_picture(c.width, c.height, 124));
        content::ItemDef special;
        special.id = id("test:special");
        special.art = content::Art{0x7300, std::nullopt, std::nullopt, c.width, c.height, 1, false};
        hud.fixture.registry.items.emplace(special.id, special);
        hud.fixture.registry.owners.emplace(special.id, "test");
        hud.world.player.selected = special.id;
        hud.world.player.inventory[special.id] = 1;
        const render::Canvas canvas = hud.draw();
        EXPECT_EQ(hud.at(canvas, 286, 2), 124) << c.width;
        EXPECT_EQ(hud.at(canvas, 286 + c.drawn_width - 1, 2 + c.drawn_height - 1), 124) << c.width;
        EXPECT_NE(hud.at(canvas, 286 + c.drawn_width, 2), 124) << c.width;
        EXPECT_NE(hud.at(canvas, 286, 2 + c.drawn_height), 124) << c.width;

        // A count of 0 draws nothing even though the item is still selected.
        hud.world.player.inventory[special.id] = 0;  // none left: nothing drawn
        EXPECT_EQ(hud.at(hud.draw(), 286, 2), 9) << c.width;
    }
}

}  // namespace
