// The terrain layer: its grid, its rows, its key and its cache, game tiles
// and HD tiles.
#include <gtest/gtest.h>

#include "desktop/flight/terrain.hpp"
#include "flight_fixture.hpp"
#include "synthetic/writers.hpp"

namespace {

using flight_test::Fixture;
using flight_test::terrain_colour;
using flight_test::tile_id;
using synthetic::solid_picture;

// Builds a content identifier from its text with ContentId::make.
content::ContentId id(std::string_view text) { return content::ContentId::make(text); }

// Returns the mission the fixture registered under flight_test::mission; at() throws if it is
// missing.
const content::MissionDef& field(const Fixture& fixture) {
    return fixture.registry.missions.at(id(flight_test::mission));
}

// terrain_grid floors the top to a multiple of 32 and keeps the rest as the fraction, which stays
// within 0 to 31 for negative tops too: -1 gives base -32 and fraction 31, and -33 gives -64 and
// 31.
TEST(FlightTerrain, TheTopSplitsIntoAGridStepAndAFraction) {
    struct Case {
        std::int64_t y0;
        std::int64_t base;
        std::int64_t fraction;
    };
    for (const Case& c : {Case{-1, -32, 31}, Case{-32, -32, 0}, Case{31, 0, 31}, Case{0, 0, 0}, Case{-33, -64, 31}}) {
        const desktop::flight::TerrainGrid grid = desktop::flight::terrain_grid(c.y0);
        EXPECT_EQ(grid.base, c.base) << c.y0;
        EXPECT_EQ(grid.fraction, c.fraction) << c.y0;
    }
}

// Rows whose top lies from -64 to 224 are kept. With base -96, row 1 is at -64 and row 10 at 224,
// so 10 rows; with base -640, the last row, 19, is at -32, so only the rows at -64 and -32 remain;
// with base 256, every row lies below.
TEST(FlightTerrain, RowsFromTopMinus64ToBelow236AreInTheLayer) {
    Fixture fixture;
    const simulation::World world = fixture.world();
    struct Case {
        std::int64_t base;
        std::size_t rows;
        std::int32_t first_y;
        std::int32_t last_y;
    };
    // Twenty rows of ten cells; tops are 32 r + base.
    for (const Case& c : {Case{-64, 10, -64, 224}, Case{-96, 10, -64, 224}, Case{-32, 9, -32, 224},
                          Case{-640, 2, -64, -32}, Case{-672, 1, -64, -64}, Case{-704, 0, 0, 0}, Case{224, 1, 224, 224},
                          Case{256, 0, 0, 0}}) {
        // Cells come row by row from the top and left to right, so front and back are the first
        // and last cells kept.
        const auto cells = desktop::flight::terrain_cells(field(fixture), world, c.base);
        ASSERT_EQ(cells.size(), 10 * c.rows) << c.base;
        if (cells.empty()) continue;
        EXPECT_EQ(cells.front().y, c.first_y) << c.base;
        EXPECT_EQ(cells.back().y, c.last_y) << c.base;
        // Column c starts at x 16 + 32 c, so the first cell is at 16 and the tenth at 304.
        EXPECT_EQ(cells.front().x, 16) << c.base;
        EXPECT_EQ(cells.back().x, 16 + 32 * 9) << c.base;
    }
}

TEST(FlightTerrain, TheKeyWritesTheGridStepWithItsSign) {
    Fixture fixture;
    desktop::Host& host = fixture.open(2);
    const simulation::World world = fixture.world();
    const auto cells = desktop::flight::terrain_cells(field(fixture), world, -32);
    const std::string key = desktop::flight::terrain_key(host, world, -32, 2, cells);
    // The key opens with the mission id, the grid step -32 with its minus sign, the scale 2 and
    // false; rfind at position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(key.rfind(R"(["test:field",-32,2,false,[[)", 0), 0u) << key.substr(0, 60);
}

// A mission of a game level: destroyed cells show their other picture once
// settled; a content mission's as soon as they are dead.
TEST(FlightTerrain, DestroyedCellsShowTheirDestroyedArtwork) {
    // A game level shows the destroyed picture, colour 41, only once the cell is both dead and
    // settled; a content mission shows it as soon as the cell is dead, and a settled cell that is
    // not dead keeps its tile.
    struct Case {
        bool game_level;
        bool dead;
        bool settled;
        std::uint16_t colour;
    };
    for (const Case& c : {Case{true, true, false, terrain_colour}, Case{true, true, true, 41},
                          Case{false, true, false, 41}, Case{false, false, true, terrain_colour}}) {
        Fixture fixture;
        fixture.pictures.emplace(0x7001, solid_picture(32, 32, 41));
        content::MissionDef& mission = fixture.registry.missions.at(id(flight_test::mission));
        mission.tiles[0].destroyed = content::Art{0x7001, std::nullopt, std::nullopt, 32, 32, 1, false};
        // Setting legacy_map is what makes this mission a game level here.
        if (c.game_level) mission.legacy_map = 0x40;
        desktop::Host& host = fixture.open(1);
        simulation::World world = fixture.world();
        // The bottom row is cells 190 to 199; cell 195 lies at x 176..207.
        world.terrain_dead[195] = c.dead;
        world.terrain_settled[195] = c.settled;
        host.world = world;
        const render::Canvas canvas = fixture.draw();
        // The probe at (180, 180) reads cell 195, and (150, 180) reads the undamaged cell 194 next
        // to it.
        EXPECT_EQ(fixture.at(canvas, 180, 180), c.colour) << c.game_level << c.dead << c.settled;
        EXPECT_EQ(fixture.at(canvas, 150, 180), terrain_colour);
    }
}

TEST(FlightTerrain, TheLayerFollowsTheScrollAndTheInterpolation) {
    Fixture fixture;
    // Tile 0 is repainted to the terrain colour and the added tile 1 is colour 41, so only rows of
    // tile 1 read 41.
    fixture.pictures.insert_or_assign(tile_id, solid_picture(32, 32, terrain_colour));
    content::MissionDef& mission = fixture.registry.missions.at(id(flight_test::mission));
    // Every other row a second tile, so rows can be told apart.
    fixture.pictures.emplace(0x7001, solid_picture(32, 32, 41));
    mission.tiles.push_back(content::TileDef{content::Art{0x7001, std::nullopt, std::nullopt, 32, 32, 1, false}, 0, 0,
                                             std::nullopt});
    // Layout entries go ten per row, so (k / 10) % 2 is 1 on odd rows, which get tile 1.
    for (std::size_t k = 0; k < mission.layout.size(); ++k) mission.layout[k] = (k / 10) % 2;
    desktop::Host& host = fixture.open(1);
    struct Case {
        std::uint64_t tick;
        std::int32_t scroll;
        unsigned __int128 accumulator;
        std::int32_t row_top;  // top of a row of tile 1 on the screen
    };
    // Twenty rows: y0 = 200 - 640 + scroll, row r at y0 + 32 r, one pixel
    // higher between ticks at alpha 0; odd rows are of tile 1.
    for (const Case& c : {Case{0, 0, 0, 168}, Case{1, 0, 0, 167}, Case{1, 5, 1500000000, 172}, Case{1, 40, 0, 143}}) {
        simulation::World world = fixture.world();
        world.tick = c.tick;
        world.scroll = c.scroll;
        host.world = world;
        host.tick_accumulator = c.accumulator;
        const render::Canvas canvas = fixture.draw();
        EXPECT_EQ(fixture.at(canvas, 100, c.row_top), 41) << c.tick << " " << c.scroll;
        // The tile's last row, clamped to 199 when the tile runs off the bottom, must still be 41.
        EXPECT_EQ(fixture.at(canvas, 100, std::min(c.row_top + 31, 199)), 41) << c.tick << " " << c.scroll;
        // The row above, and the row 32 below where it is on screen, belong to tile 0, which fixes
        // the tile's top and height.
        EXPECT_EQ(fixture.at(canvas, 100, c.row_top - 1), terrain_colour) << c.tick << " " << c.scroll;
        if (c.row_top + 32 < 200) {
            EXPECT_NE(fixture.at(canvas, 100, c.row_top + 32), 41) << c.tick << " " << c.scroll;
        }
    }
}

TEST(FlightTerrain, TheLayerIsReusedUntilItsKeyChanges) {
    Fixture fixture;
    desktop::Host& host = fixture.open(2);
    host.hd_loaded = true;  // switching HD on finds the empty pack loaded
    host.world = fixture.world();
    // Each call draws a frame and reads the pixel at (100, 100).
    const auto shown = [&] { return fixture.at(fixture.draw(), 100, 100); };
    const auto repaint = [&](std::uint16_t colour) {
        // Repainting the host's raw tile changes only the source; the shown pixel changes only
        // when the layer is rebuilt.
        host.raw_sprites.at(tile_id) = solid_picture(32, 32, colour);
    };
    EXPECT_EQ(shown(), terrain_colour);
    repaint(41);
    EXPECT_EQ(shown(), terrain_colour) << "same key";
    // From scroll 0 to 3 the top moves from -440 to -437, and both lie in the step with base -448.
    host.world->scroll = 3;  // within the same 32-pixel step
    EXPECT_EQ(shown(), terrain_colour) << "same step";
    // A new scale changes the key, so the layer is rebuilt and shows 41.
    host.config.scale = 3;
    EXPECT_EQ(shown(), 41) << "scale";
    repaint(42);
    host.config.hd_mode = true;
    EXPECT_EQ(shown(), 42) << "HD on";
    repaint(43);
    // An added mod pin also changes the key.
    host.active_mods.pins.push_back(modding::ModPin{"extra", "1.0.0", std::string(64, 'a')});
    EXPECT_EQ(shown(), 43) << "mods";
    repaint(44);
    // Scroll 40 moves the top to -400, base -416, which is a new grid step.
    host.world->scroll = 40;
    EXPECT_EQ(shown(), 44) << "next step";
    repaint(45);
    host.world->terrain_dead[195] = true;  // a cell without destroyed art: only the key changes
    EXPECT_EQ(shown(), 44) << "same cells";
}

// The same layer is drawn with HD off and on, at scroll 17 and 0.25f; with no HD replacements the
// two canvases must be equal and no warning may be recorded.
TEST(FlightTerrain, HdWithoutReplacementsDrawsTheSameLayer) {
    Fixture fixture;
    fixture.pictures.insert_or_assign(tile_id, synthetic::FlightPictures::standard(fixture.palette)
                                                   .pictures.at(0x10164 + 20)
                                                   .sprite);
    fixture.registry.missions.at(id(flight_test::mission)).tiles[0].art.logical_width = 31;
    fixture.registry.missions.at(id(flight_test::mission)).tiles[0].art.logical_height = 31;
    desktop::Host& host = fixture.open(2);
    host.hd_loaded = true;
    simulation::World world = fixture.world();
    world.scroll = 17;
    host.world = world;
    render::Canvas off(2);
    host.terrain_layer(off, world, 0.25f);
    host.config.hd_mode = true;
    render::Canvas on(2);
    host.terrain_layer(on, world, 0.25f);
    EXPECT_EQ(on, off);
    EXPECT_TRUE(host.hd.warnings.empty());
}

// A package tile whose HD strip has a transparent corner: the compositor
// refuses it, the game tile stays, and the warning is given once.
TEST(FlightTerrain, ARejectedHdTileIsWarnedAboutOnce) {
    Fixture fixture;
    const auto root = fixture.package("test");
    // Builds a square PNG filled with one palette colour; with hole set, its first pixel is fully
    // transparent.
    const auto png = [&](std::uint32_t side, std::size_t index, bool hole) {
        const auto& colour = fixture.palette.colours[index];
        synthetic::Bytes rgba;
        for (std::uint32_t i = 0; i < side * side; ++i) {
            // Each component c is widened by (c << 2) | (c >> 4); for values up to 63, 63 becomes
            // 252 | 3 = 255 and 0 stays 0.
            for (const std::uint8_t c : colour) rgba.push_back(static_cast<std::uint8_t>((c << 2) | (c >> 4)));
            rgba.push_back(hole && i == 0 ? 0 : 255);
        }
        return synthetic::rgba_png(side, side, rgba);
    };
    // The 32-pixel game tile uses palette index 50 and the 128-pixel HD strip uses index 60 with
    // its hole, so reading 50 shows that the game tile was kept.
    synthetic::write_file(root / "tile.png", png(32, 50, false));
    synthetic::write_file(root / "tile_hd.png", png(128, 60, true));
    content::MissionDef& mission = fixture.registry.missions.at(id(flight_test::mission));
    // The tile art is given by file names only, with no picture id.
    mission.tiles[0].art = content::Art{std::nullopt, std::string("tile.png"), std::string("tile_hd.png"), 32, 32, 1,
                                        false};
    desktop::Host& host = fixture.open(2);
    host.hd_loaded = true;
    host.config.hd_mode = true;
    host.world = fixture.world();
    EXPECT_EQ(fixture.at(fixture.draw(), 100, 100), 50);
    // Moving to a new grid step rebuilds the layer, and the game tile is still the one used.
    host.world->scroll = 40;
    EXPECT_EQ(fixture.at(fixture.draw(), 100, 100), 50);
    // The two builds together leave just one warning.
    EXPECT_EQ(host.hd.warnings,
              std::vector<std::string>{"HD terrain tile_hd.png: NonOpaque; using joined original artwork"});
}

TEST(FlightTerrain, OddLayoutsDrawWhatTheyCan) {
    Fixture fixture;
    content::MissionDef& mission = fixture.registry.missions.at(id(flight_test::mission));
    mission.layout[195] = 7;  // no such tile: the cell stays empty
    desktop::Host& host = fixture.open(1);
    host.world = fixture.world();
    const render::Canvas canvas = fixture.draw();
    // The empty cell reads 0, not the terrain colour, because nothing is drawn into it.
    EXPECT_EQ(fixture.at(canvas, 180, 180), 0);
    EXPECT_EQ(fixture.at(canvas, 150, 180), terrain_colour);

    // No columns: every entry is a row of one cell from y0 = 200 + scroll.
    mission.columns = 0;
    // The mission is changed after the host was opened, so the edited registry is assigned to
    // host.active_mods again before drawing.
    host.active_mods.registry = fixture.registry;
    // With scroll -360, y0 = 200 - 360 = -160 and entry k is a one-cell row at -160 + 32 k. Entry
    // 8 covers rows 96 to 127 and its cell spans x 16 to 47, so (20, 100) is terrain and (60, 100)
    // is empty.
    host.world->scroll = -360;
    const render::Canvas column = fixture.draw();
    EXPECT_EQ(fixture.at(column, 20, 100), terrain_colour);
    EXPECT_EQ(fixture.at(column, 60, 100), 0);
}

}  // namespace
