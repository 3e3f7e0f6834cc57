// Shots, beams and the thick line, explosions and visual effects, the ship's
// engine flames.
#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

#include "flight_fixture.hpp"
#include "render/rounding.hpp"

namespace {

using flight_test::Fixture;
using flight_test::terrain_colour;
using synthetic::FlightPictures;
using synthetic::solid_picture;

// Builds a content identifier from its text with ContentId::make; the weapons below are registered
// and looked up by these identifiers.
content::ContentId id(std::string_view text) { return content::ContentId::make(text); }

// The thick line as a plain error-term loop over every step.
void plain_line(render::Canvas& canvas, desktop::FloatPoint from, desktop::IntPoint to, std::uint16_t colour) {
    // Reference for tracer_line: both ends are taken to physical pixels and the line is traced on
    // that fine grid. At every physical step an s by s block is filled, so the line is one logical
    // pixel thick at any scale.
    const auto s = static_cast<std::int64_t>(canvas.scale());
    // The start is scaled and then rounded with render::round_i32, while the end is a whole
    // logical point times the scale; at scale 2 a start of (10.4, 20.6) becomes (20.8, 41.2) and
    // so (21, 41), and the end (300, 190) becomes (600, 380).
    std::int64_t x0 = render::round_i32(from.x * static_cast<float>(s));
    std::int64_t y0 = render::round_i32(from.y * static_cast<float>(s));
    const std::int64_t x1 = std::int64_t{to.x} * s;
    const std::int64_t y1 = std::int64_t{to.y} * s;
    const std::int64_t dx = std::llabs(x1 - x0);
    const std::int64_t sx = x0 < x1 ? 1 : -1;
    // dy is kept negative so that err = dx + dy is the combined error term, and each step can test
    // e2 against both axes.
    const std::int64_t dy = -std::llabs(y1 - y0);
    const std::int64_t sy = y0 < y1 ? 1 : -1;
    std::int64_t err = dx + dy;
    for (;;) {
        canvas.fill(x0, y0, x0 + s, y0 + s, colour);
        // The test comes after the fill, so the end block is drawn too, and a line from a point to
        // itself, such as (50, 60) to (50, 60), fills exactly one block.
        if (x0 == x1 && y0 == y1) break;
        const std::int64_t e2 = 2 * err;
        // When both conditions hold in one pass, the point moves on both axes at once, which is a
        // diagonal step.
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Each line is drawn by both routines at scales 1 to 4 in colour 7, and the whole canvases must be
// equal. This covers rounding of fractional starts, reversed directions, a single point and ends
// beyond the edges such as (-30, 250) and (-20, 100).
TEST(FlightShots, TheThickLineMatchesThePlainLoop) {
    struct Line {
        desktop::FloatPoint from;
        desktop::IntPoint to;
    };
    std::vector<Line> lines = {
        {{160.0f, 100.0f}, {160, 0}},    {{10.4f, 20.6f}, {300, 190}},   {{300.5f, 10.0f}, {12, 150}},
        {{100.0f, 100.0f}, {101, 199}},  {{0.0f, 0.0f}, {319, 199}},     {{319.0f, 199.0f}, {0, 0}},
        {{50.0f, 60.0f}, {50, 60}},      {{200.0f, 40.0f}, {-30, 250}},  {{-20.0f, 100.0f}, {340, 101}},
        {{160.49f, 5.5f}, {161, 195}},   {{5.0f, 195.0f}, {314, 196}},   {{80.0f, -40.0f}, {120, 240}},
    };
    // Every direction and slope in a small fan.
    for (std::int32_t dx = -9; dx <= 9; dx += 3) {
        // dx takes the 7 values -9, -6, ..., 9 and dy the 10 odd values from -9 to 9, so 70 short
        // lines leave the fractional start (150.25, 90.75) at both steep and shallow slopes in
        // every direction.
        for (std::int32_t dy = -9; dy <= 9; dy += 2) lines.push_back({{150.25f, 90.75f}, {150 + dx, 90 + dy}});
    }
    for (const std::size_t scale : {1u, 2u, 3u, 4u}) {
        for (const Line& line : lines) {
            render::Canvas expected(scale);
            render::Canvas actual(scale);
            plain_line(expected, line.from, line.to, 7);
            desktop::tracer_line(actual, line.from, line.to, 7);
            // ASSERT stops at the first mismatch and reports the scale and both ends, so one bad
            // case does not flood the output.
            ASSERT_EQ(actual, expected) << "scale " << scale << " from " << line.from.x << "," << line.from.y
                                        << " to " << line.to.x << "," << line.to.y;
        }
    }
}

// The ends lie near the std::int32_t limit and a billion logical pixels out; the first line stays
// above the screen the whole way, and the second crosses it.
TEST(FlightShots, AFarOffLineFinishesAtOnce) {
    // A loop over every step of these would run for billions of them.
    constexpr std::int32_t far = std::numeric_limits<std::int32_t>::max();
    render::Canvas canvas(4);
    // Both y values lie far above the top, running from -1e9 to about -2.1e9 logical, so nothing
    // may be drawn and the canvas must still equal a new one of scale 4.
    desktop::tracer_line(canvas, {-1.0e9f, -1.0e9f}, {far, -far}, 7);
    EXPECT_EQ(canvas, render::Canvas(4));
    // Across the whole screen from far on either side: one full row.
    desktop::tracer_line(canvas, {-1.0e9f, 100.0f}, {far, 100}, 7);
    // At scale 4, logical row 100 is physical rows 400 to 403, and every physical column of row
    // 400 must hold colour 7, so the part of the line on screen is drawn edge to edge.
    for (std::size_t x = 0; x < canvas.width(); ++x) ASSERT_EQ(canvas.at(x, 400), 7) << x;
    // Row 399 just above and row 404 just below stay 0, which bounds the line to its four physical
    // rows.
    EXPECT_EQ(canvas.at(0, 399), 0);
    EXPECT_EQ(canvas.at(0, 404), 0);
}

// A world with one shot of a weapon, drawn on a host whose beam pictures are
// plain: segments 4 x 3 of 130, heads 4 x 4 of 131, feet 8 x 2 of 132.
struct Shots {
    // fixture is declared before world, so it is constructed first; the initializer of world calls
    // fixture.world() and relies on that order.
    Fixture fixture;
    simulation::World world = fixture.world();

    Shots() {
        // The eight heads from 0x10239 serve player beams and the four from 0x10245 serve enemy
        // beams, as the expected canvases below draw them; the four feet start at 0x101F1.
        fixture.pictures.emplace(0x7400, solid_picture(4, 3, 130));
        for (std::uint32_t k = 0; k < 8; ++k) fixture.flight.set(0x10239 + k, solid_picture(4, 4, 131));
        for (std::uint32_t k = 0; k < 4; ++k) {
            fixture.flight.set(0x10245 + k, solid_picture(4, 4, 131));
            fixture.flight.set(0x101F1 + k, solid_picture(8, 2, 132));
        }
        // laser has legacy number 5 and no art, ray and death_ray have numbers 13 and 14 with the
        // segment picture as art, and cannon has neither; bar is switched to the Beam behaviour
        // through the returned reference.
        weapon("test:laser", 5, std::nullopt);
        weapon("test:ray", 13, 0x7400);
        weapon("test:death_ray", 14, 0x7400);
        weapon("test:cannon", std::nullopt, std::nullopt);
        weapon("test:bar", std::nullopt, std::nullopt).behavior = content::WeaponBehavior::Beam;
    }

    content::WeaponDef& weapon(std::string_view name, std::optional<std::uint32_t> legacy,
                               std::optional<std::uint32_t> art) {
        content::WeaponDef def;
        def.id = id(name);
        def.legacy = legacy;
        // The art, when given, names only the picture id, with the 4 by 3 size of the segment
        // picture.
        if (art) def.art = content::Art{*art, std::nullopt, std::nullopt, 4, 3, 1, false};
        fixture.registry.owners.emplace(def.id, "test");
        // emplace leaves an existing entry as it is, so registering a name twice returns the first
        // definition unchanged.
        return fixture.registry.weapons.emplace(def.id, def).first->second;
    }

    simulation::Projectile& shot(std::string_view weapon, std::int32_t x, std::int32_t y, bool hostile = false) {
        simulation::Projectile p;
        p.weapon = id(weapon);
        // Both position pairs get the same coordinates, so the shot stands at (x, y) whichever
        // pair the renderer reads.
        p.x = p.px = x;
        p.y = p.py = y;
        p.hostile = hostile;
        world.projectiles.push_back(p);
        // The reference lets callers attach legacy records or an age to the shot just queued.
        return world.projectiles.back();
    }

    // A game enemy's column beam from (x, y) down to ty.
    void enemy_beam(std::int32_t x, std::int32_t y, std::int32_t ty) {
        // The cannon has no art of its own; the beam comes from the legacy enemy record, whose
        // asset is the 0x7400 segment picture and whose movement.ty is where the column ends.
        simulation::Projectile& beam = shot("test:cannon", x, y, true);
        beam.legacy_enemy = simulation::EnemyProjectile{};
        beam.legacy_enemy->kind = 5;
        beam.legacy_enemy->asset = 0x7400;
        beam.legacy_enemy->frames = 1;
        beam.legacy_enemy->movement.ty = ty;
    }
    // A player's column beam of a game weapon from ty down to (x, y).
    simulation::Projectile& player_beam(std::string_view weapon, std::int32_t x, std::int32_t y, std::int32_t ty) {
        simulation::Projectile& beam = shot(weapon, x, y);
        // Only movement.ty is set in the legacy record; the segment art then comes from the weapon
        // passed in, which is ray or death_ray in these tests.
        beam.legacy = simulation::LegacyProjectile{};
        beam.legacy->movement.ty = ty;
        return beam;
    }

    render::Canvas draw(std::size_t scale = 1) {
        // The host is opened on the first call only, so the scale given to a later call is ignored
        // and the canvas takes the host's configured scale.
        if (!fixture.host) fixture.open(scale);
        render::Canvas canvas(fixture.host->config.scale);
        // The canvas is cleared to the terrain colour, so any pixel no shot touched reads as
        // terrain_colour.
        canvas.clear(terrain_colour);
        // Both passes are drawn, with the flag false and then true, so shots of either pass show.
        fixture.host->projectiles(canvas, world, false, 0.0f);
        fixture.host->projectiles(canvas, world, true, 0.0f);
        return canvas;
    }
};

// At scales 1 and 3 the laser must give the same logical pixels: a centre column of 64 flanked by
// columns of 69, with terrain just outside.
TEST(FlightShots, TheLaserIsTwoOuterLinesAndACentreLine) {
    for (const std::size_t scale : {1u, 3u}) {
        Shots shots;
        simulation::Projectile& laser = shots.shot("test:laser", 160, 20);
        // The laser is drawn from its legacy record, whose movement position is set to the shot's
        // own (160, 20).
        laser.legacy = simulation::LegacyProjectile{};
        laser.legacy->movement.x = 160;
        laser.legacy->movement.y = 20;
        // The craft at (144, 140): the lines start at (159..161, 156).
        const render::Canvas canvas = shots.draw(scale);
        // fixture.at takes logical coordinates, unlike canvas.at below, which takes physical ones.
        const auto at = [&](std::int32_t x, std::int32_t y) { return shots.fixture.at(canvas, x, y); };
        EXPECT_EQ(at(160, 100), 64) << scale;
        EXPECT_EQ(at(159, 156), 69) << scale;
        EXPECT_EQ(at(161, 156), 69) << scale;
        EXPECT_EQ(at(160, 156), 64) << scale;
        EXPECT_EQ(at(158, 156), terrain_colour) << scale;
        EXPECT_EQ(at(162, 156), terrain_colour) << scale;
        // One logical pixel thick at any scale.
        const auto s = static_cast<std::size_t>(scale);
        // The last physical pixel of logical (160, 156), at (482, 470) when the scale is 3, is
        // still 64, so the whole 3 by 3 block is filled.
        EXPECT_EQ(canvas.at(160 * s + s - 1, 156 * s + s - 1), 64) << scale;
    }
}

// For player beams, ty 8 gives no foot and 9 gives one; for enemy beams, the foot shows for ty 9
// to 207 and not for 8 or 208.
TEST(FlightShots, BeamFeetStandOnlyWhereTheTargetAllows) {
    struct Case {
        bool enemy;
        std::int32_t ty;
        bool foot;
    };
    for (const Case& c : {Case{false, 8, false}, Case{false, 9, true}, Case{true, 8, false}, Case{true, 9, true},
                          Case{true, 207, true}, Case{true, 208, false}}) {
        Shots shots;
        if (c.enemy) {
            shots.enemy_beam(100, 0, c.ty);
        } else {
            shots.player_beam("test:ray", 100, 150, c.ty);
        }
        const render::Canvas canvas = shots.draw();
        // The foot (8 wide) stands 2 left of the shot, 8 above the target.
        const std::int32_t y = std::clamp(c.ty - 8, 0, 199);
        // The clamp keeps the probe on screen: ty 8 reads row 0, and ty 208 would put the foot at
        // row 200, so it reads row 199, where no foot may show.
        EXPECT_EQ(shots.fixture.at(canvas, 98, y) == 132, c.foot) << c.enemy << " " << c.ty;
    }
}

// The column of a beam as the plain loop draws it, for comparison.
void plain_column(desktop::Host& host, render::Canvas& canvas, std::uint32_t picture, float x, float from, float to) {
    // Stamps the picture every 3 rows, the segment height, starting at from and continuing while v
    // stays below to; nothing is drawn when from is not less than to.
    for (float v = from; v < to; v += 3) host.native_blit(canvas, picture, x, v);
}

// Each case draws one beam, then rebuilds the same picture from native_blit calls, and the two
// canvases must match pixel for pixel.
TEST(FlightShots, BeamColumnsMatchThePlainLoopAndStopAtTheScreen) {
    struct Case {
        bool enemy;
        std::int32_t y;
        std::int32_t ty;
    };
    for (const Case& c : {Case{false, 150, 20}, Case{false, 150, -4}, Case{false, 60, 10}, Case{true, 30, 120},
                          Case{true, -2, 199}, Case{true, 100, 100}}) {
        Shots shots;
        if (c.enemy) {
            shots.enemy_beam(100, c.y, c.ty);
        } else {
            shots.player_beam("test:ray", 100, c.y, c.ty);
        }
        render::Canvas canvas = shots.draw();
        desktop::Host& host = *shots.fixture.host;
        render::Canvas expected(1);
        expected.clear(terrain_colour);
        // The expected blits go column, head, foot, in that order, because a later blit covers an
        // earlier one where they overlap.
        if (c.enemy) {
            plain_column(host, expected, 0x7400, 100.0f, static_cast<float>(c.y), static_cast<float>(c.ty));
            host.native_blit(expected, 0x10245, 100.0f, static_cast<float>(c.y));
            // An enemy foot needs 9 <= ty <= 207; in the case with y and ty both 100, the column
            // is empty and the foot lands at row 92.
            if (c.ty >= 9 && c.ty <= 207) host.native_blit(expected, 0x101F1, 98.0f, static_cast<float>(c.ty - 8));
        } else {
            // A player column runs the other way, from ty down to the shot's y, and its head is
            // 0x10239 + 4.
            plain_column(host, expected, 0x7400, 100.0f, static_cast<float>(c.ty), static_cast<float>(c.y));
            host.native_blit(expected, 0x10239 + 4, 100.0f, static_cast<float>(c.y));
            // A player foot needs only ty - 8 > 0; the case with ty -4 has none, and its column
            // starts above the screen.
            if (c.ty - 8 > 0) host.native_blit(expected, 0x101F1, 98.0f, static_cast<float>(c.ty - 8));
        }
        EXPECT_EQ(canvas, expected) << c.enemy << " " << c.y << " " << c.ty;
    }

    // From far above the screen to far below it, at once.
    for (const bool enemy : {false, true}) {
        Shots shots;
        // far stays 8 below the limit so that ty - 8, and other offsets of 8, still fit in
        // std::int32_t.
        constexpr std::int32_t far = std::numeric_limits<std::int32_t>::max() - 8;
        if (enemy) {
            shots.enemy_beam(100, -far, far);
        } else {
            shots.player_beam("test:ray", 100, far, -far);
        }
        const render::Canvas canvas = shots.draw();
        // Every row from 0 to 199 at column 100 shows the segment colour 130: the column spans the
        // screen, while the head and foot lie off it.
        for (std::int32_t y = 0; y < 200; ++y) ASSERT_EQ(shots.fixture.at(canvas, 100, y), 130) << enemy << " " << y;
    }
}

TEST(FlightShots, TheDeathRaysHeadStandsFourPixelsLeftWithTheFirstFourHeads) {
    for (const bool death_ray : {false, true}) {
        Shots shots;
        // With the heads repainted 2 by 2 in colours 140 + k, the colour read tells which head was
        // drawn.
        for (std::uint32_t k = 0; k < 8; ++k) shots.fixture.flight.set(0x10239 + k, solid_picture(2, 2, 140 + k));
        // At age 6 both beams are in phase 2. The ray's head is picture 4 + 2, colour 146, at the
        // shot's x; the death ray's head is picture 2, colour 142, four pixels further left at x
        // 96.
        shots.player_beam(death_ray ? "test:death_ray" : "test:ray", 100, 50, 40).age = 6;  // phase 2
        const render::Canvas canvas = shots.draw();
        if (death_ray) {
            EXPECT_EQ(shots.fixture.at(canvas, 96, 50), 142);
        } else {
            EXPECT_EQ(shots.fixture.at(canvas, 100, 50), 146);
        }
    }
}

// One shot of each kind of content weapon is drawn at scale 2: the Beam bar, the art-less cannon
// fired by the player and by an enemy, and a weapon with its own artwork.
TEST(FlightShots, ContentShotsAreBarsTracersOrTheirArtwork) {
    Shots shots;
    shots.fixture.pictures.emplace(0x7401, solid_picture(4, 3, 133));
    // This weapon's art is 0x7401, a 4 by 3 picture of colour 133.
    shots.weapon("test:rocket", std::nullopt, 0x7401);
    shots.shot("test:bar", 60, 120);
    shots.shot("test:cannon", 200, 100);
    shots.shot("test:cannon", 220, 100, true);
    shots.shot("test:rocket", 250, 80);
    const render::Canvas canvas = shots.draw(2);
    const auto at = [&](std::int32_t x, std::int32_t y) { return shots.fixture.at(canvas, x, y); };
    // The bar runs from the top down to the craft's y (140), 2 wide.
    EXPECT_EQ(at(60, 0), 255);
    EXPECT_EQ(at(61, 139), 255);
    EXPECT_EQ(at(60, 140), terrain_colour);
    EXPECT_EQ(at(62, 50), terrain_colour);
    // Tracers: 2 x 4, the player's 255, the enemies' 34.
    EXPECT_EQ(at(201, 103), 255);
    // The 2 by 4 tracer at (200, 100) covers x 200 to 201 and y 100 to 103, so (201, 103) is its
    // last pixel, and (202, 100) and (200, 104) lie just outside.
    EXPECT_EQ(at(202, 100), terrain_colour);
    EXPECT_EQ(at(200, 104), terrain_colour);
    EXPECT_EQ(at(220, 100), 34);
    // Artwork centred on the shot.
    EXPECT_EQ(at(248, 79), 133);
    // The 4 by 3 artwork at (250, 80) is offset by half its size, 2 and 1, so its top left is
    // (248, 79) and column 247 stays terrain.
    EXPECT_EQ(at(247, 79), terrain_colour);
}

TEST(FlightEffects, AnimationsHoldTheirFirstAndLastPictures) {
    struct Case {
        std::uint32_t age;
        std::uint16_t colour;  // 150 + the picture's offset
    };
    Fixture fixture;
    // The 14 pictures from 0x101FC carry colours 150 to 163, so the colour read gives the
    // picture's offset.
    for (std::uint16_t k = 0; k <= 13; ++k) fixture.flight.set(0x101FC + k, solid_picture(4, 4, 150 + k));
    desktop::Host& host = fixture.open(1);
    // Ages 0 and 1 both show offset 0, age 2 shows offset 1 and age 14 shows offset 13, while ages
    // 15 and 400 hold offset 13; the offset follows age - 1, kept within 0 to 13.
    for (const Case& c : {Case{0, 150}, Case{1, 150}, Case{2, 151}, Case{14, 163}, Case{15, 163}, Case{400, 163}}) {
        simulation::Effect effect = simulation::Effect::at(100, 100, simulation::EffectKind::SmallAir, false);
        effect.age = c.age;
        simulation::VisualEffect visual = simulation::VisualEffect::at({60, 60}, 1);  // the same pictures
        visual.age = c.age;
        render::Canvas canvas(1);
        host.effects(canvas, {effect}, false, 0.0f);
        host.secondary_effects(canvas, {visual}, 2, 0.0f);
        // A 4 by 4 picture centred on (100, 100) starts at (98, 98), and the one for the visual
        // effect at (60, 60) starts at (58, 58).
        EXPECT_EQ(fixture.at(canvas, 98, 98), c.colour) << c.age;
        EXPECT_EQ(fixture.at(canvas, 58, 58), c.colour) << c.age;
        // Ground effects and other layers are left alone.
        render::Canvas untouched(1);
        // The same effects drawn with the flag true, or at layer 0, must leave a blank canvas
        // unchanged.
        host.effects(untouched, {effect}, true, 0.0f);
        host.secondary_effects(untouched, {visual}, 0, 0.0f);
        EXPECT_EQ(untouched, render::Canvas(1)) << c.age;
    }
}

// Kinds 3 and 4 on layer 0 put their top left at the effect's point; on layer 1, kind 9 centres
// the kind 3 picture, and under kind 7 the pixel reads host.brighten_9 of the terrain colour
// rather than a picture colour.
TEST(FlightEffects, SparksOfKinds3And4StandAtTheirTopLeft) {
    Fixture fixture;
    fixture.flight.set(0x1019C, solid_picture(4, 4, 160));
    fixture.flight.set(0x101A5, solid_picture(4, 4, 161));
    fixture.flight.set(0x1020E, solid_picture(4, 4, 1));
    desktop::Host& host = fixture.open(1);
    render::Canvas canvas(1);
    canvas.clear(terrain_colour);
    host.secondary_effects(canvas, {simulation::VisualEffect::at({50, 50}, 3), simulation::VisualEffect::at({80, 50}, 4)},
                           0, 0.0f);
    host.secondary_effects(canvas, {simulation::VisualEffect::at({50, 100}, 9), simulation::VisualEffect::at({80, 100}, 7)},
                           1, 0.0f);
    EXPECT_EQ(fixture.at(canvas, 50, 50), 160);
    EXPECT_EQ(fixture.at(canvas, 49, 49), terrain_colour);
    EXPECT_EQ(fixture.at(canvas, 80, 50), 161);
    EXPECT_EQ(fixture.at(canvas, 48, 98), 160);  // kind 9: the same picture, centred
    // The centred 4 by 4 at (50, 100) covers x 48 to 51 and y 98 to 101, so (51, 101) is inside
    // and (52, 102) is outside.
    EXPECT_EQ(fixture.at(canvas, 51, 101), 160);
    EXPECT_EQ(fixture.at(canvas, 52, 102), terrain_colour);
    EXPECT_EQ(fixture.at(canvas, 78, 98), host.brighten_9[terrain_colour]);  // a glow brightens
}

// The craft at (100, 100): flames hang below it from row 131; the 32 x 32
// picture covers row 131 itself.
TEST(FlightShip, EngineFlamesFollowTheTickAndTheBank) {
    // Tick 2 gives 7 flame rows and tick 3 gives 11; bank 3 spans columns 110 to 120, while banks
    // 0 and 9 span only 113 to 117.
    struct Case {
        std::uint64_t tick;
        std::int32_t bank;
        std::int32_t y;
        std::int32_t rows;        // drawn below the picture
        std::int32_t left_edge;   // leftmost flame column
        std::int32_t right_edge;  // rightmost flame column
    };
    for (const Case& c : {Case{2, 3, 100, 7, 110, 120}, Case{3, 3, 100, 11, 110, 120}, Case{2, 0, 100, 7, 113, 117},
                          Case{2, 9, 100, 7, 113, 117}}) {
        Fixture fixture;
        // All seven ship pictures are the same solid block of 170, so the picture looks the same
        // whichever one the bank picks.
        for (std::uint32_t b = 0; b < 7; ++b) fixture.flight.set(FlightPictures::ship_id + b, solid_picture(32, 32, 170));
        desktop::Host& host = fixture.open(2);
        simulation::World world = fixture.world();
        world.tick = c.tick;
        world.player.bank = c.bank;
        world.player.x = world.player.px = 100;
        world.player.y = world.player.py = c.y;
        render::Canvas canvas(2);
        canvas.clear(terrain_colour);
        host.player(canvas, world, 0.0f);
        const std::int32_t length = c.rows + 1;
        // The ramp entry is about 8 row / length in 16-bit fixed point. With 7 rows, length 8,
        // 524288 / 8 = 65536 and row i reads entry i; with 11 rows, length 12, 524288 / 12 = 43690
        // and row 11 reads (11 * 43690) >> 16 = 7.
        const auto ramp = [&](std::int32_t row) {
            return host.brighten_ramp[static_cast<std::size_t>((row * (524288 / length)) >> 16)][terrain_colour];
        };
        // Row 131 still holds the ship's own colour, since it is the last row the picture covers.
        EXPECT_EQ(fixture.at(canvas, 100, 131), 170);
        for (std::int32_t i = 1; i <= c.rows; ++i) {
            EXPECT_EQ(fixture.at(canvas, c.left_edge, 131 + i), ramp(i)) << c.tick << " " << c.bank << " row " << i;
            EXPECT_EQ(fixture.at(canvas, c.right_edge, 131 + i), ramp(i)) << c.tick << " " << c.bank << " row " << i;
        }
        // The columns just outside each edge and the row after the last flame row stay terrain,
        // which bounds the flame on three sides.
        EXPECT_EQ(fixture.at(canvas, c.left_edge - 1, 132), terrain_colour);
        EXPECT_EQ(fixture.at(canvas, c.right_edge + 1, 132), terrain_colour);
        EXPECT_EQ(fixture.at(canvas, c.left_edge, 132 + c.rows), terrain_colour);
    }
}

TEST(FlightShip, AFlameReachingPastTheBottomIsCutAndKeepsItsWholeGradient) {
    Fixture fixture;
    for (std::uint32_t b = 0; b < 7; ++b) fixture.flight.set(FlightPictures::ship_id + b, solid_picture(32, 4, 170));
    desktop::Host& host = fixture.open(1);
    simulation::World world = fixture.world();
    world.tick = 2;
    world.player.x = world.player.px = 100;
    world.player.y = world.player.py = 165;  // flame rows 196 to 203, cut at 199
    render::Canvas canvas(1);
    canvas.clear(terrain_colour);
    host.player(canvas, world, 0.0f);
    // Only rows 196 to 199 are on screen, and they read ramp entries 0, 2, 4 and 6, so the cut
    // flame still runs through the ramp in the rows that remain.
    for (std::int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(fixture.at(canvas, 110, 196 + i), host.brighten_ramp[static_cast<std::size_t>(2 * i)][terrain_colour]) << i;
    }

    // With draw_player false nothing is drawn, so a canvas that was never cleared must still equal
    // a new one.
    world.draw_player = false;
    render::Canvas hidden(1);
    host.player(hidden, world, 0.0f);
    EXPECT_EQ(hidden, render::Canvas(1));
}

// The two named waves draw the alternate ship, colour 171, and the flash ship, 172, while
// player_flash is set; the same flash in test:field still shows the ordinary ship, 170.
TEST(FlightShip, TwoWavesFlyTheAlternateShipWhichFlashes) {
    struct Case {
        std::string_view mission;
        bool flash;
        std::uint16_t colour;
    };
    for (const Case& c : {Case{"base:sector_2_wave_8", false, 171}, Case{"base:sector_2_wave_8", true, 172},
                          Case{"base:sector_3_wave_3", true, 172}, Case{"test:field", true, 170}}) {
        Fixture fixture;
        // Only the picture at offset 3 of each set is given.
        fixture.flight.set(FlightPictures::ship_id + 3, solid_picture(32, 32, 170));
        fixture.flight.set(FlightPictures::alternate_ship_id + 3, solid_picture(32, 32, 171));
        fixture.flight.set(FlightPictures::flash_ship_id + 3, solid_picture(32, 32, 172));
        desktop::Host& host = fixture.open(1);
        simulation::World world = fixture.world();
        world.mission = id(c.mission);
        world.player_flash = c.flash;
        render::Canvas canvas(1);
        host.player(canvas, world, 0.0f);
        EXPECT_EQ(fixture.at(canvas, 150, 150), c.colour) << c.mission << c.flash;
    }
}

}  // namespace
