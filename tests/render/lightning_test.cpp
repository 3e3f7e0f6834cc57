#include "render/lightning.hpp"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/sha256.hpp"
#include "render/scale.hpp"
#include "simulation/world.hpp"
#include "synthetic/pictures.hpp"

namespace {

using render::Canvas;
using render::LightPoint;
using render::LightningColors;
constexpr std::uint32_t G = render::golden_step;

TEST(LightningPath, HalvesDepthTimesAndEndsExactlyAtTheEnd) {
    for (std::uint32_t depth = 0; depth <= 7; ++depth) {
        std::uint32_t seed = 12345;
        render::LightPath path{{-1.0f, -1.0f}};
        const LightPoint to{100.3f, -7.7f};
        render::lightning_path({3.0f, 4.0f}, to, 10.0f, depth, seed, path);
        EXPECT_EQ(path.size(), 1u + (1u << depth)) << depth;
        EXPECT_EQ(path.back(), to) << depth;
        EXPECT_EQ(path.front(), (LightPoint{-1.0f, -1.0f})) << "appends only";
        // Two draws per kink, 2^depth - 1 kinks.
        EXPECT_EQ(seed, 12345u + ((1u << depth) - 1) * 2 * G) << depth;
    }
}

TEST(LightningPath, KinksStaySidewaysWithinTheAmplitude) {
    // A horizontal segment: every kink lies between 35% and 65% of its span
    // and at most the amplitude off the line.
    for (std::uint32_t seed0 = 0; seed0 < 50; ++seed0) {
        std::uint32_t seed = seed0 * 7919;
        render::LightPath path;
        render::lightning_path({0.0f, 0.0f}, {100.0f, 0.0f}, 8.0f, 1, seed, path);
        ASSERT_EQ(path.size(), 2u);
        EXPECT_GE(path[0].x, 35.0f);
        EXPECT_LE(path[0].x, 65.0f);
        EXPECT_LE(std::abs(path[0].y), 8.0f);
    }
}

TEST(BoltShape, FollowsTheLength) {
    struct Case {
        float length;
        std::uint32_t depth;
        float amplitude;
        std::uint32_t branches;
    };
    const Case cases[] = {
        {0.0f, 2, 1.5f, 0},     {3.0f, 2, 1.5f, 0},    {4.0f, 2, 1.5f, 0},    {4.5f, 2, 1.5f, 1},
        {30.0f, 4, 5.1f, 1},    {60.0f, 5, 10.2f, 2},  {100.0f, 6, 17.0f, 3}, {200.0f, 7, 18.0f, 5},
        {400.0f, 7, 18.0f, 5},  {std::nanf(""), 2, 1.5f, 0},
    };
    for (const auto& c : cases) {
        const auto shape = render::bolt_shape(c.length);
        EXPECT_EQ(shape.depth, c.depth) << c.length;
        EXPECT_FLOAT_EQ(shape.amplitude, c.amplitude) << c.length;
        EXPECT_EQ(shape.branches, c.branches) << c.length;
    }
}

TEST(LightningFalloff, CheckEntries) {
    const auto table = render::lightning_falloff();
    const std::pair<std::size_t, std::uint8_t> checks[] = {{0, 255}, {1, 243}, {8, 173},  {16, 120}, {32, 64},
                                                           {64, 29}, {128, 15}, {256, 6}, {512, 1}};
    for (const auto& [k, value] : checks) EXPECT_EQ(table[k], value) << k;
    EXPECT_TRUE(std::is_sorted(table.rbegin(), table.rend()));
}

// A buffer of one 320 x 200 canvas at `scale`.
render::IntensityBuffer buffer_for(const Canvas& canvas) { return render::IntensityBuffer(canvas.pixels().size(), 0); }

TEST(LightningChannel, GlowsAroundTheSegmentAndFadesAlongIt) {
    const auto falloff = render::lightning_falloff();
    const Canvas canvas(1);
    auto buffer = buffer_for(canvas);
    const auto at = [&](std::size_t x, std::size_t y) { return buffer[y * canvas.width() + x]; };
    render::lightning_channel(canvas, buffer, falloff, {10.0f, 10.0f}, {20.0f, 10.0f}, 1.0f, 1.0f, 1.0f);
    // Squared distance d^2 in radii gives entry 32 d^2.
    EXPECT_EQ(at(15, 10), 255);
    EXPECT_EQ(at(15, 11), 64);
    EXPECT_EQ(at(15, 9), 64);
    EXPECT_EQ(at(15, 12), 15);
    EXPECT_EQ(at(15, 14), 1);
    EXPECT_EQ(at(15, 15), 0);
    EXPECT_EQ(at(8, 10), 15);  // before the start: the distance to it counts
    EXPECT_EQ(at(6, 10), 0);   // beyond 2.7 radii along the segment nothing is visited

    auto fading = buffer_for(canvas);
    render::lightning_channel(canvas, fading, falloff, {10.0f, 10.0f}, {20.0f, 10.0f}, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(fading[10 * 320 + 15], 128);  // halfway: 127.5 rounds up
    EXPECT_EQ(fading[10 * 320 + 10], 0);

    // A brighter value already there stays.
    render::lightning_channel(canvas, buffer, falloff, {10.0f, 10.0f}, {20.0f, 10.0f}, 0.5f, 0.5f, 1.0f);
    EXPECT_EQ(at(15, 10), 255);
}

TEST(LightningChannel, SegmentsFarOutsideChangeNothing) {
    const auto falloff = render::lightning_falloff();
    const Canvas canvas(2);
    // The glow reaches 2.7 x scale x radius = 5.4 canvas pixels, 2.7 logical.
    struct Case {
        LightPoint from, to;
        bool lights;
    };
    const Case cases[] = {
        {{-2.8f, 50.0f}, {-2.8f, 60.0f}, false},  {{-2.0f, 50.0f}, {-2.0f, 60.0f}, true},
        {{330.0f, -50.0f}, {400.0f, 250.0f}, false}, {{-100.0f, 100.0f}, {500.0f, 100.0f}, true},
        {{50.0f, 203.5f}, {60.0f, 203.5f}, false}, {{100.0f, 100.0f}, {100.0f, 100.0f}, true},
    };
    for (const auto& c : cases) {
        auto buffer = buffer_for(canvas);
        render::lightning_channel(canvas, buffer, falloff, c.from, c.to, 1.0f, 1.0f, 1.0f);
        const bool lit = std::any_of(buffer.begin(), buffer.end(), [](auto v) { return v != 0; });
        EXPECT_EQ(lit, c.lights) << c.from.x << "," << c.from.y << " " << c.to.x << "," << c.to.y;
    }
}

// Glows of random segments at every scale, steep and flat, fading either way,
// partly off the canvas, over each other, kept by the digest of the buffers:
// the glow as it was looked at stays value for value.
TEST(LightningChannel, RandomGlowsStayAsSeen) {
    const auto falloff = render::lightning_falloff();
    std::mt19937 random(20261215);
    const auto between = [&](float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(random() % 100001) / 100000.0f;
    };
    std::vector<std::uint8_t> all;
    for (std::size_t scale = 1; scale <= 4; ++scale) {
        const Canvas canvas(scale);
        auto buffer = buffer_for(canvas);
        for (int k = 0; k < 150; ++k) {
            const LightPoint from{between(-20.0f, 340.0f), between(-20.0f, 220.0f)};
            const LightPoint to{from.x + between(-40.0f, 40.0f), from.y + between(-40.0f, 40.0f)};
            const float radius = k % 3 == 0 ? 0.45f : (k % 3 == 1 ? 1.0f : between(0.2f, 3.0f));
            render::lightning_channel(canvas, buffer, falloff, from, to, between(0.0f, 1.2f), between(0.0f, 1.2f),
                                      radius);
        }
        all.insert(all.end(), buffer.begin(), buffer.end());
    }
    EXPECT_GT(std::count_if(all.begin(), all.end(), [](std::uint8_t v) { return v > 7; }), 300000);
    EXPECT_EQ(core::sha256_hex(all), "23efd0958f77f71f895170420b6a3a8165e47162d6d1bf6b73cd40c7011c63cd");
}

// Entry i is (i, i, i) for i < 240; entries 240 to 255 are the brightest.
assets::Palette grey_palette() {
    assets::Palette p{};
    for (std::size_t i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i < 240 ? i : 255);
        std::fill_n(p.begin() + 3 * i, 3, v);
    }
    return p;
}

TEST(LightningColors, AddsLightAndNeverDarkens) {
    assets::Palette palette = grey_palette();
    // Entry 50 repeats entry 20's colour.
    std::fill_n(palette.begin() + 150, 3, std::uint8_t{20});
    LightningColors colors(palette);
    EXPECT_EQ(colors.brightness[10], 100u);
    EXPECT_EQ(colors.add_light(10, 0), 10);
    EXPECT_EQ(colors.add_light(50, 0), 20);  // an equal colour with a lower index
    EXPECT_EQ(colors.add_light(250, 0), 250);  // nothing of 0..239 is as bright
    EXPECT_EQ(colors.add_light(999, 0), 0);    // no colour: black
    // Level 31 adds (230, 255, 255): the nearest grey to (230, 255, 255) from black.
    EXPECT_EQ(colors.add_light(256, 31), 239);
    EXPECT_EQ(colors.add_light(300, 31), 239);
    // The light of level 16 on black: t = 16/31.
    const float t = 16.0f / 31.0f;
    const auto target = [&](float v) { return std::round(v); };
    const float mean = (target(230.0f * std::pow(t, 2.5f)) + target(255.0f * std::pow(t, 0.8f)) +
                        target(255.0f * std::sqrt(t))) / 3.0f;
    const auto lit = colors.add_light(256, 16);
    EXPECT_NEAR(lit, mean, 1.0f);
    // Levels above 31 count as 31.
    EXPECT_EQ(colors.add_light(0, 99), colors.add_light(0, 31));
    // Results are kept.
    EXPECT_EQ(colors.cache[16][256], lit);
    EXPECT_EQ(colors.cache[0][10], 10);

    // No entry gets darker at any level, on the greys and on a palette of
    // mixed colours alike.
    assets::Palette mixed{};
    for (std::size_t i = 0; i < mixed.size(); ++i) mixed[i] = static_cast<std::uint8_t>((i * 97 + i / 3 * 41) % 256);
    for (const assets::Palette& tried : {palette, mixed}) {
        LightningColors lights(tried);
        for (std::uint16_t base = 0; base < 256; ++base) {
            for (std::size_t level = 0; level < render::light_levels; ++level) {
                ASSERT_GE(lights.brightness[lights.add_light(base, level)], lights.brightness[base])
                    << "entry " << base << " at level " << level;
            }
        }
    }
}

TEST(LightningColors, LightsFromTheEighthStep) {
    const assets::Palette palette = grey_palette();
    LightningColors colors(palette);
    Canvas canvas(4, 1, 1);
    canvas.clear(10);
    canvas.fill(3, 0, 4, 1, 264);
    const render::IntensityBuffer buffer{7, 8, 255, 255};
    render::apply_lightning(canvas, buffer, colors);
    EXPECT_EQ(canvas.at(0, 0), 10);
    EXPECT_EQ(canvas.at(1, 0), colors.add_light(10, 1));
    EXPECT_EQ(canvas.at(2, 0), colors.add_light(10, 31));
    EXPECT_EQ(canvas.at(3, 0), colors.add_light(264, 31));
    EXPECT_NE(canvas.at(2, 0), 10);
}

// Values above 7 light their pixel wherever they stand among dark ones,
// also in a row whose length is no multiple of eight.
TEST(LightningColors, LightsEveryValueAboveSevenAmongDarkOnes) {
    const assets::Palette palette = grey_palette();
    LightningColors colors(palette);
    Canvas canvas(21, 1, 1);
    canvas.clear(10);
    render::IntensityBuffer buffer(21, 7);
    for (const std::size_t lit : {0u, 8u, 9u, 15u, 16u, 20u}) buffer[lit] = static_cast<std::uint8_t>(8 * lit + 8);
    render::apply_lightning(canvas, buffer, colors);
    for (std::size_t i = 0; i < 21; ++i) {
        const std::uint16_t expected = buffer[i] > 7 ? colors.add_light(10, buffer[i] >> 3) : 10;
        EXPECT_EQ(canvas.at(i, 0), expected) << i;
    }
}

simulation::World arc_world(std::vector<simulation::LightningArc> arcs) {
    simulation::World world;
    world.lightning_arcs = std::move(arcs);
    return world;
}

simulation::LightningArc arc(std::int32_t x, std::int32_t y, std::int32_t to_x, std::int32_t to_y) {
    return synthetic::lightning_arc(x, y, to_x, to_y);
}

Canvas drawn(const simulation::World& world, std::size_t scale = 1, float alpha = 1.0f) {
    Canvas canvas(scale);
    canvas.clear(10);
    render::LightningCache cache;
    render::draw_world_lightning_arcs(canvas, world, grey_palette(), alpha, cache);
    return canvas;
}

TEST(LightningArcs, DrawOnlyLiveArcs) {
    Canvas blank(1);
    blank.clear(10);
    auto old = arc(50, 50, 150, 120);
    old.age = 6;
    EXPECT_EQ(drawn(arc_world({old})), blank);
    auto never = arc(50, 50, 150, 120);
    never.lifetime = 0;
    EXPECT_EQ(drawn(arc_world({never})), blank);
    EXPECT_NE(drawn(arc_world({arc(50, 50, 150, 120)})), blank);
    Canvas empty(0);
    render::LightningCache cache;
    render::draw_world_lightning_arcs(empty, arc_world({arc(50, 50, 150, 120)}), grey_palette(), 1.0f, cache);
    EXPECT_TRUE(empty.pixels().empty());
}

TEST(LightningArcs, ShapesFollowTheArcAndItsAge) {
    const auto one = drawn(arc_world({arc(50, 50, 150, 120)}));
    EXPECT_EQ(drawn(arc_world({arc(50, 50, 150, 120), arc(50, 50, 150, 120)})), one);
    auto older = arc(50, 50, 150, 120);
    older.age = 1;
    EXPECT_NE(drawn(arc_world({older})), one);
    auto reseeded = arc(50, 50, 150, 120);
    reseeded.seed += 1;
    EXPECT_NE(drawn(arc_world({reseeded})), one);
}

TEST(LightningArcs, AttachedEndsFollowTheirEntities) {
    // An end attached to an entity no enemy has stays at its fixed position.
    auto lost = arc(50, 50, 150, 120);
    lost.to_anchor = 42;
    lost.to_offset = {30, 30};
    EXPECT_EQ(drawn(arc_world({lost})), drawn(arc_world({arc(50, 50, 150, 120)})));

    // The player moved from (100, 100) to (120, 140); halfway it stands at
    // (110, 120), plus the offset (5, -5). The seed still comes from the
    // fixed positions.
    auto held = arc(50, 50, 150, 120);
    held.to_anchor = simulation::player_entity;
    held.to_offset = {5, -5};
    auto world = arc_world({held});
    world.player.px = 100;
    world.player.py = 100;
    world.player.x = 120;
    world.player.y = 140;
    simulation::Enemy enemy;
    enemy.entity = 42;
    enemy.px = enemy.x = 115;
    enemy.py = enemy.y = 115;
    world.enemies.push_back(enemy);

    // The same bolt between the resolved points, with the seed made equal.
    auto plain = arc(50, 50, 115, 115);
    plain.seed = 0;
    plain.seed = render::arc_seed(held) ^ render::arc_seed(plain);
    const Canvas expected = drawn(arc_world({plain}));
    EXPECT_EQ(drawn(world, 1, 0.5f), expected);
    auto enemy_held = held;
    enemy_held.to_anchor = 42;
    enemy_held.to_offset = {0, 0};
    world.lightning_arcs = {enemy_held};
    EXPECT_EQ(drawn(world, 1, 0.5f), expected);
}

TEST(LightningArcs, ColoursFollowThePaletteOfTheFrame) {
    const auto world = arc_world({arc(50, 50, 150, 120)});
    render::LightningCache cache;
    Canvas first(1);
    render::draw_world_lightning_arcs(first, world, grey_palette(), 1.0f, cache);
    ASSERT_TRUE(cache.colors);
    EXPECT_EQ(cache.colors->palette, grey_palette());
    assets::Palette other = grey_palette();
    other[767] = 0;
    Canvas second(1);
    render::draw_world_lightning_arcs(second, world, other, 1.0f, cache);
    EXPECT_EQ(cache.colors->palette, other);
}

// The arcs of the gallery picture that was looked at, over its ground, kept
// by the digest of the canvas values (16-bit little-endian).
TEST(LightningArcs, GalleryFramesStayAsSeen) {
    simulation::World world;
    world.lightning_arcs = synthetic::sample_arcs();
    const assets::Palette palette = assets::decode_palette(synthetic::sample_game_palette());
    const std::pair<std::size_t, const char*> frames[] = {
        {1, "45828e2dccdd4cb91c0ca43597de8f31b77784c617f32dc112fde68e0f9b2f80"},
        {4, "6760be95ea3b2ec2b30ab6dfdaf13c0953a6c04c511383a5dedabf05628ff57f"},
    };
    for (const auto& [scale, digest] : frames) {
        Canvas canvas(scale);
        canvas.blit(render::upscale(synthetic::ground_picture(320, 200, 128), scale), 0, 0);
        render::LightningCache cache;
        render::draw_world_lightning_arcs(canvas, world, palette, 1.0f, cache);
        std::vector<std::uint8_t> bytes;
        for (const std::uint16_t v : canvas.pixels()) {
            bytes.push_back(static_cast<std::uint8_t>(v));
            bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        }
        EXPECT_EQ(core::sha256_hex(bytes), digest) << scale;
    }
}

}  // namespace
