// The scene: its layer order, shadows, interpolation and pickups.
#include <functional>

#include <gtest/gtest.h>

#include "assets/enemy_library.hpp"
#include "flight_fixture.hpp"
#include "synthetic/writers.hpp"

namespace {

using flight_test::Fixture;
using flight_test::placed;
using flight_test::terrain_colour;
using synthetic::FlightPictures;
using synthetic::solid_picture;

// One-frame art taken from catalog picture `id`, with no package file.
content::Art catalog_art(std::uint32_t id, std::uint32_t w, std::uint32_t h) {
    return content::Art{id, std::nullopt, std::nullopt, w, h, 1, false};
}

// With `host.world` never set, the scene leaves every pixel as it was, here all 7.
TEST(FlightScene, WithoutAWorldTheCanvasStaysAsItWas) {
    Fixture fixture;
    desktop::Host& host = fixture.open(1);
    render::Canvas canvas(1);
    canvas.clear(7);
    host.scene(canvas);
    EXPECT_EQ(canvas, [] {
        render::Canvas seven(1);
        seven.clear(7);
        return seven;
    }());
}

// Everything stacked on the spot (100, 100), each with a colour of its own:
// taking the top layer away shows the one below, down to the terrain.
TEST(FlightScene, LayersStackInTheirOrder) {
    Fixture fixture;
    const auto ground = fixture.enemy("tank", true, 0x7200, 16, 16, 101);
    const auto air = fixture.enemy("jet", false, 0x7201, 16, 16, 102);
    // Effects and visual effects of age 1 show their first picture, centred.
    fixture.flight.set(0x10164, solid_picture(16, 16, 103));   // ground blast
    fixture.flight.set(0x1027D, solid_picture(16, 16, 104));   // visual kind 2, layer 0
    fixture.flight.set(0x1019C, solid_picture(16, 16, 105));   // visual kind 9, layer 1
    fixture.flight.set(0x101E5, solid_picture(16, 16, 106));   // large air blast
    fixture.flight.set(0x10229, solid_picture(16, 16, 107));   // visual kind 0, layer 2
    fixture.flight.set(FlightPictures::ship_id + 3, solid_picture(32, 32, 108));
    fixture.pictures.emplace(0x7202, solid_picture(16, 16, 109));
    content::ItemDef crate;
    crate.id = content::ContentId::make("test:crate");
    crate.art = catalog_art(0x7202, 16, 16);
    fixture.registry.owners.emplace(crate.id, "test");
    fixture.registry.items.emplace(crate.id, crate);
    content::WeaponDef gun;
    gun.id = content::ContentId::make("test:gun");
    fixture.registry.weapons.emplace(gun.id, gun);
    // Opened only after every picture and registry entry is in place, since `open` writes them
    // out.
    desktop::Host& host = fixture.open(2);

    simulation::World world = fixture.world();
    // Player, enemies, pickup, effects and shots are all placed so their pictures cover (100,
    // 100).
    world.player.x = world.player.px = 90;
    world.player.y = world.player.py = 90;
    world.enemies = {placed(ground, 92, 92), placed(air, 92, 92)};
    const auto effect = [](simulation::EffectKind kind, bool on_ground) {
        simulation::Effect e = simulation::Effect::at(100, 100, kind, on_ground);
        e.age = 1;
        return e;
    };
    world.effects = {effect(simulation::EffectKind::GroundBlast, true), effect(simulation::EffectKind::LargeAir, false)};
    for (const std::uint8_t kind : {2, 9, 0}) {
        simulation::VisualEffect v = simulation::VisualEffect::at({100, 100}, kind);
        v.age = 1;
        world.visual_effects.push_back(v);
    }
    // A pickup without game state, drawn with its 16 x 16 crate picture.
    world.pickups.push_back(simulation::Pickup{1, crate.id, 92, 92, std::nullopt});
    simulation::Projectile shot;
    shot.weapon = gun.id;
    shot.x = shot.px = 100;
    shot.y = shot.py = 99;
    world.projectiles.push_back(shot);
    // A copy of the shot, now hostile. Neither shot has a picture set here: 34 for the hostile
    // shot and 255 for the player's are the colours the host draws them in.
    shot.hostile = true;
    world.projectiles.push_back(shot);

    struct Layer {
        std::uint16_t colour;
        std::function<void(simulation::World&)> remove;
    };
    const auto remove_visual = [](std::uint8_t kind) {
        return [kind](simulation::World& w) { std::erase_if(w.visual_effects, [&](auto& v) { return v.kind == kind; }); };
    };
    const auto remove_effect = [](bool on_ground) {
        return [on_ground](simulation::World& w) { std::erase_if(w.effects, [&](auto& e) { return e.ground == on_ground; }); };
    };
    const auto remove_shot = [](bool hostile) {
        return [hostile](simulation::World& w) {
            std::erase_if(w.projectiles, [&](auto& p) { return p.hostile == hostile; });
        };
    };
    const auto remove_enemy = [](const content::ContentId& id) {
        return [id](simulation::World& w) { std::erase_if(w.enemies, [&](auto& e) { return e.definition == id; }); };
    };
    // The topmost layer comes first. After each check that layer is removed from `world`, so the
    // next entry must show through at (100, 100). The last entry removes nothing and leaves the
    // terrain.
    const std::vector<Layer> top_down = {
        {34, remove_shot(true)},
        {107, remove_visual(0)},
        {106, remove_effect(false)},
        {108, [](simulation::World& w) { w.draw_player = false; }},
        {105, remove_visual(9)},
        {109, [](simulation::World& w) { w.pickups.clear(); }},
        {255, remove_shot(false)},
        {102, remove_enemy(air)},
        {104, remove_visual(2)},
        {103, remove_effect(true)},
        {101, remove_enemy(ground)},
        {terrain_colour, [](simulation::World&) {}},
    };
    for (const Layer& layer : top_down) {
        // Reassigned each pass so the host sees the local `world` with the layers above already
        // removed.
        host.world = world;
        const render::Canvas canvas = fixture.draw();
        EXPECT_EQ(fixture.at(canvas, 100, 100), layer.colour);
        EXPECT_EQ(fixture.at(canvas, 8, 100), 0);  // the HUD's strip over everything
        layer.remove(world);
    }
}

// Ground shadows fall 3 left and 4 below their enemy; the 4 x 4 enemy's
// shadow alone covers the point (x - 3, y + 7).
TEST(FlightScene, AtMost25GroundShadowsAreDrawn) {
    // Thirty 4 x 4 tanks in rows of ten, 8 apart across and 12 down, so each probe point (x - 3, y
    // + 7) lies under only its own shadow. The first 25 in world order darken it with `darken_9`;
    // tanks 25 to 29 leave it at terrain colour.
    Fixture fixture;
    const auto tank = fixture.enemy("tank", true, 0x7200, 4, 4, 101);
    desktop::Host& host = fixture.open(1);
    simulation::World world = fixture.world();
    for (std::int32_t i = 0; i < 30; ++i) world.enemies.push_back(placed(tank, 30 + 8 * (i % 10), 20 + 12 * (i / 10)));
    host.world = world;
    const render::Canvas canvas = fixture.draw();
    for (std::int32_t i = 0; i < 30; ++i) {
        const std::int32_t x = 30 + 8 * (i % 10);
        const std::int32_t y = 20 + 12 * (i / 10);
        EXPECT_EQ(fixture.at(canvas, x, y), 101) << i;
        EXPECT_EQ(fixture.at(canvas, x - 3, y + 7), i < 25 ? host.darken_9[terrain_colour] : terrain_colour) << i;
    }
}

// 49 air enemies leave room for the craft's shadow, which `darken_6` darkens; at 50 the craft
// casts none.
TEST(FlightScene, ThePlayerCastsAShadowWhileFewerThan50AirShadowsAreDrawn) {
    for (const std::int32_t count : {49, 50}) {
        Fixture fixture;
        const auto dot = fixture.enemy("dot", false, 0x7200, 1, 1, 101);
        fixture.flight.set(FlightPictures::ship_id + 3, solid_picture(32, 32, 108));
        desktop::Host& host = fixture.open(1);
        simulation::World world = fixture.world();
        // Far up on the left: their shadows fall short of the player's.
        for (std::int32_t i = 0; i < count; ++i) world.enemies.push_back(placed(dot, 20 + (i % 10), 2 + i / 10));
        host.world = world;
        const render::Canvas canvas = fixture.draw();
        // The craft's shadow reaches out left of its picture, which starts at
        // x 144: its first column falls on x 141, its eleventh row on y 150.
        EXPECT_EQ(fixture.at(canvas, 142, 150), count == 49 ? host.darken_6[terrain_colour] : terrain_colour) << count;
    }
}

// A game record's shadow value of 0 casts no shadow, while 1 casts the usual `darken_9` one at (60
// - 3, 60 + 7).
TEST(FlightScene, AGameEnemyWithoutShadowValueCastsNone) {
    for (const std::int32_t value : {0, 1}) {
        Fixture fixture;
        const auto tank = fixture.enemy("tank", true, 0x7200, 4, 4, 101);
        assets::LegacyEnemy record;
        record.values[11] = value;
        fixture.registry.enemies.at(tank).legacy = record;
        desktop::Host& host = fixture.open(1);
        simulation::World world = fixture.world();
        world.enemies.push_back(placed(tank, 60, 60));
        host.world = world;
        const render::Canvas canvas = fixture.draw();
        EXPECT_EQ(fixture.at(canvas, 60, 60), 101);
        EXPECT_EQ(fixture.at(canvas, 57, 67), value == 0 ? terrain_colour : host.darken_9[terrain_colour]) << value;
    }
}

// A package strip cell of 8 x 4 for a 4 x 2 enemy, opaque on its left half:
// the shadow is shrunk to 4 x 2 by nearest neighbour, left half only.
TEST(FlightScene, APackageShadowIsShrunkToTheLogicalSize) {
    // Each 6-bit palette channel is widened to 8 bits as (c << 2) | (c >> 4); 63 becomes 252 | 3 =
    // 255. Columns 0 to 3 get alpha 255 and columns 4 to 7 get alpha 0.
    Fixture fixture;
    const auto tank = fixture.enemy("tank", true, 0x7200, 4, 2, 101);
    const auto root = fixture.package("test");
    const auto& colour = fixture.palette.colours[101];
    synthetic::Bytes rgba;
    for (std::size_t y = 0; y < 4; ++y) {
        for (std::size_t x = 0; x < 8; ++x) {
            for (const std::uint8_t c : colour) rgba.push_back(static_cast<std::uint8_t>((c << 2) | (c >> 4)));
            rgba.push_back(x < 4 ? 255 : 0);
        }
    }
    synthetic::write_file(root / "tank.png", synthetic::rgba_png(8, 4, rgba));
    fixture.registry.enemies.at(tank).art = content::Art{std::nullopt, std::string("tank.png"), std::nullopt, 4, 2, 1,
                                                         false};
    desktop::Host& host = fixture.open(2);
    simulation::World world = fixture.world();
    world.enemies.push_back(placed(tank, 60, 60));
    host.world = world;
    // Drawn twice so the second pass, served from the in-memory sprite cache, must match the
    // first.
    for (int frame = 0; frame < 2; ++frame) {
        const render::Canvas canvas = fixture.draw();
        const std::uint16_t dark = host.darken_9[terrain_colour];
        EXPECT_EQ(fixture.at(canvas, 60, 60), 101) << frame;
        EXPECT_EQ(fixture.at(canvas, 62, 60), terrain_colour) << frame;
        // The shadow starts 3 left of and 4 below the enemy, at (57, 64). Its opaque half is 2
        // columns by 2 rows: 57 and 58 darken on rows 64 and 65, while column 59 and row 66 keep
        // the terrain.
        EXPECT_EQ(fixture.at(canvas, 57, 64), dark) << frame;
        EXPECT_EQ(fixture.at(canvas, 58, 65), dark) << frame;
        EXPECT_EQ(fixture.at(canvas, 59, 64), terrain_colour) << frame;
        EXPECT_EQ(fixture.at(canvas, 57, 66), terrain_colour) << frame;
    }
}

TEST(FlightScene, ObjectsAreDrawnBetweenTheirPreviousAndCurrentPositions) {
    Fixture fixture;
    const auto jet = fixture.enemy("jet", false, 0x7200, 2, 2, 101);
    desktop::Host& host = fixture.open(1);
    simulation::World world = fixture.world();
    simulation::Enemy enemy = placed(jet, 100, 60);
    enemy.px = 80;
    enemy.py = 40;
    world.enemies.push_back(enemy);
    host.world = world;
    struct Case {
        unsigned __int128 accumulator;
        std::int32_t x;
        std::int32_t y;
    };
    // Accumulator 0 draws at the previous position (80, 40), 1500000000 halfway at (90, 50), and
    // 2999999999 at the current (100, 60); each case also checks the other two spots are empty.
    for (const Case& c : {Case{0, 80, 40}, Case{1500000000, 90, 50}, Case{2999999999, 100, 60}}) {
        host.tick_accumulator = c.accumulator;
        const render::Canvas canvas = fixture.draw();
        EXPECT_EQ(fixture.at(canvas, c.x, c.y), 101) << c.x;
        for (const Case& other : {Case{0, 80, 40}, Case{0, 90, 50}, Case{0, 100, 60}}) {
            if (other.x != c.x) {
                EXPECT_NE(fixture.at(canvas, other.x, other.y), 101) << c.x << " " << other.x;
            }
        }
    }
}

// A game pickup at (100, 80) holding a 16 x 16 crate picture.
struct PickupScene {
    // Default game state for the pickup; cycle and countdown are set by each test before `open`.
    Fixture fixture;
    content::ContentId crate = content::ContentId::make("test:crate");
    simulation::Pickup pickup{1, crate, 100, 80, simulation::LegacyPickup{}};

    PickupScene() {
        fixture.pictures.emplace(0x7202, solid_picture(16, 16, 109));
        content::ItemDef item;
        item.id = crate;
        item.art = catalog_art(0x7202, 16, 16);
        fixture.registry.owners.emplace(crate, "test");
        fixture.registry.items.emplace(crate, item);
        // The countdown picture is 6 x 6 of colour 110; glow pictures sit at 0x10225 + cycle.
        fixture.flight.set(FlightPictures::countdown_id, solid_picture(6, 6, 110));
        // Glow 2 is 24 x 24 around the pickup's middle; the others 2 x 2.
        for (std::uint32_t g = 0; g < 4; ++g) {
            fixture.flight.set(0x10225 + g, g == 2 ? solid_picture(24, 24, 1) : solid_picture(2, 2, 1));
        }
    }

    // `fixture.open` must have run, since the host is dereferenced.
    render::Canvas draw() {
        simulation::World world = fixture.world();
        world.pickups.push_back(pickup);
        fixture.host->world = world;
        return fixture.draw();
    }
};

// Cycle 2 picks the 24 x 24 glow, centred on the crate's middle (108, 88). It brightens with
// `brighten_9` whatever lies under it, the crate as well as the ground. Cycle 0's 2 x 2 glow
// brightens only near the middle, at (107, 87), and leaves (100, 80) plain.
TEST(FlightScene, AGamePickupGlowsAroundItsMiddle) {
    PickupScene scene;
    scene.pickup.legacy->cycle = 2;
    desktop::Host& host = scene.fixture.open(1);
    const render::Canvas canvas = scene.draw();
    EXPECT_EQ(scene.fixture.at(canvas, 100, 80), host.brighten_9[109]);
    EXPECT_EQ(scene.fixture.at(canvas, 97, 77), host.brighten_9[terrain_colour]);  // (108 - 12, 88 - 12) on
    EXPECT_EQ(scene.fixture.at(canvas, 95, 77), terrain_colour);
    scene.pickup.legacy->cycle = 0;
    const render::Canvas small = scene.draw();
    EXPECT_EQ(scene.fixture.at(small, 100, 80), 109);
    EXPECT_EQ(scene.fixture.at(small, 107, 87), host.brighten_9[109]);
}

// A countdown replaces both the crate and the glow with the 6 x 6 countdown picture.
TEST(FlightScene, APickupWithACountdownShowsOnlyTheCountdownPicture) {
    PickupScene scene;
    scene.pickup.legacy->countdown = 30;
    scene.pickup.legacy->cycle = 2;
    scene.fixture.open(1);
    const render::Canvas canvas = scene.draw();
    EXPECT_EQ(scene.fixture.at(canvas, 100, 80), 110);
    EXPECT_EQ(scene.fixture.at(canvas, 110, 90), terrain_colour);  // neither crate nor glow
    EXPECT_EQ(scene.fixture.at(canvas, 97, 77), terrain_colour);
}

// Without the countdown picture the pickup draws nothing at all; it does not fall back to the
// crate.
TEST(FlightScene, APickupWithACountdownIsSkippedWhenTheGameDataLacksThePicture) {
    PickupScene scene;
    scene.pickup.legacy->countdown = 30;
    scene.fixture.flight.pictures.erase(FlightPictures::countdown_id);
    scene.fixture.open(1);
    const render::Canvas canvas = scene.draw();
    EXPECT_EQ(scene.fixture.at(canvas, 100, 80), terrain_colour);
    EXPECT_EQ(scene.fixture.at(canvas, 110, 90), terrain_colour);
}

// A second frame is added as picture 0x7203 next to the crate's 0x7202. Ticks 2 and 6 show frame 0
// and tick 3 shows frame 1, and no glow is drawn without game state.
TEST(FlightScene, APickupWithoutGameStateStandsAtItsPositionAndAnimatesByTheTick) {
    PickupScene scene;
    scene.fixture.pictures.emplace(0x7203, solid_picture(16, 16, 111));
    scene.fixture.registry.items.at(scene.crate).art->frames = 2;
    scene.pickup.legacy.reset();
    desktop::Host& host = scene.fixture.open(1);
    host.tick_accumulator = 1500000000;  // no interpolation without game state
    for (const auto& [tick, colour] : {std::pair{2u, 109}, std::pair{3u, 111}, std::pair{6u, 109}}) {
        simulation::World world = scene.fixture.world();
        world.tick = tick;
        world.pickups.push_back(scene.pickup);
        host.world = world;
        const render::Canvas canvas = scene.fixture.draw();
        EXPECT_EQ(scene.fixture.at(canvas, 100, 80), colour) << tick;
        EXPECT_EQ(scene.fixture.at(canvas, 97, 77), terrain_colour) << tick;  // no glow
    }
}

}  // namespace
