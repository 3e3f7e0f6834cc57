/*
 * Builds a flight host over synthetic game data written into a temporary profile folder, plus
 * helpers that read the canvas it draws. The constructor registers a one-tile mission. Tests then
 * add enemies, packages and pictures to `registry` and `pictures` before calling `open`, which
 * writes the data, creates the host and installs `registry` as the active mods' registry. `world`
 * gives a starting world for that mission, `draw` renders the host's scene, and `at` samples the
 * result in logical pixels.
 */
#include "flight_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "persistence/paths.hpp"

namespace flight_test {

Fixture::Fixture() {
    content::MissionDef field;
    field.id = content::ContentId::make(mission);
    field.name = "Field";
    field.columns = 10;
    content::TileDef tile;
    tile.art = content::Art{tile_id, std::nullopt, std::nullopt, 32, 32, 1, false};
    field.tiles.push_back(tile);
    // 200 cells, all naming tile 0, the one solid tile; at 10 columns that makes 20 rows, and
    // `world` sizes its terrain flags to the same 200.
    field.layout.assign(200, 0);
    registry.owners.emplace(field.id, "test");
    registry.missions.emplace(field.id, std::move(field));
    pictures.emplace(tile_id, synthetic::solid_picture(32, 32, terrain_colour));
}

// The data is written again on every call. The host is first created with an empty registry, and
// the fixture's registry is put in place only after creation.
desktop::Host& Fixture::open(std::size_t scale) {
    synthetic::GameData data(profile.path() / "data");
    synthetic::add_flight_data(data, palette, flight, pictures);
    desktop::StartArguments arguments{data.open(), content::Registry{},
                                      persistence::Paths::under_profile_root(profile.path() / "profile"),
                                      profile.path() / "mods", true};
    // `emplace` replaces any earlier host, so a test may call `open` again after changing the
    // fixture.
    host.emplace(desktop::Host::create(std::move(arguments)));
    host->active_mods.registry = registry;
    host->config.scale = scale;
    // Scaled sprites stay in memory: nothing of a test lands on disk.
    host->sprite_cache = render::SpriteCache(std::nullopt);
    return *host;
}

// Each previous position (px, py) equals the current one, so interpolation draws the craft still
// whatever the tick accumulator holds.
simulation::World Fixture::world() const {
    simulation::World world;
    world.tick = 1;
    world.mission = content::ContentId::make(mission);
    world.player.x = world.player.px = 144;
    world.player.y = world.player.py = 140;
    world.player.bank = 3;
    world.player.shield = 100;
    world.terrain_dead.assign(200, false);
    world.terrain_settled.assign(200, false);
    return world;
}

// `open` must have run first, since `host` is dereferenced.
render::Canvas Fixture::draw() {
    render::Canvas canvas(host->config.scale);
    host->scene(canvas);
    return canvas;
}

// Coordinates are logical and are scaled before reading; at scale 2, (100, 100) reads canvas pixel
// (200, 200). An off-canvas point fails the test and returns `render::nothing` instead of reading
// out of range.
std::uint16_t Fixture::at(const render::Canvas& canvas, std::int32_t x, std::int32_t y) const {
    const std::size_t s = canvas.scale();
    if (x < 0 || y < 0 || static_cast<std::size_t>(x) * s >= canvas.width() ||
        static_cast<std::size_t>(y) * s >= canvas.height()) {
        ADD_FAILURE() << "(" << x << ", " << y << ") lies off the canvas";
        return render::nothing;
    }
    return canvas.at(static_cast<std::size_t>(x) * s, static_cast<std::size_t>(y) * s);
}

// Creates profile/packages/owner and makes it the owner's root, replacing any root set before.
std::filesystem::path Fixture::package(std::string_view owner) {
    const std::filesystem::path root = profile.path() / "packages" / std::string(owner);
    std::filesystem::create_directories(root);
    registry.roots.insert_or_assign(std::string(owner), root);
    return root;
}

// `insert_or_assign` means a second call with the same name or picture id replaces the earlier
// definition or picture rather than failing.
content::ContentId Fixture::enemy(std::string_view name, bool ground, std::uint32_t picture, std::size_t w,
                                  std::size_t h, std::uint16_t colour) {
    content::EnemyDef definition;
    definition.id = content::ContentId::make(fmt::format("test:{}", name));
    definition.name = std::string(name);
    definition.ground = ground;
    definition.art = content::Art{picture, std::nullopt, std::nullopt, static_cast<std::uint32_t>(w),
                                  static_cast<std::uint32_t>(h), 1, false};
    pictures.insert_or_assign(picture, synthetic::solid_picture(w, h, colour));
    registry.owners.insert_or_assign(definition.id, "test");
    const content::ContentId id = definition.id;
    registry.enemies.insert_or_assign(id, std::move(definition));
    return id;
}

// Previous and current positions match, so the enemy is drawn at (x, y) at any accumulator value.
simulation::Enemy placed(const content::ContentId& definition, std::int32_t x, std::int32_t y) {
    simulation::Enemy enemy;
    enemy.definition = definition;
    enemy.x = enemy.px = x;
    enemy.y = enemy.py = y;
    enemy.health = 10;
    return enemy;
}

}  // namespace flight_test
