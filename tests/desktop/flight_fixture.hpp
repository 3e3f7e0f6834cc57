#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "content/registry.hpp"
#include "desktop/host/host.hpp"
#include "render/canvas.hpp"
#include "simulation/world.hpp"
#include "synthetic/flight_pictures.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/writers.hpp"

// A host over small synthetic game data for drawing the flight view: the
// flight's pictures, a few test pictures, a registry of test content and a
// world built by hand. Tests change the parts, then call `open` once.
namespace flight_test {

// The test mission: a grid of one tile kind, ten columns by twenty rows.
inline constexpr std::string_view mission = "test:field";
inline constexpr std::uint32_t tile_id = 0x7000;
inline constexpr std::uint16_t terrain_colour = 40;

struct Fixture {
    synthetic::GamePalette palette;
    synthetic::FlightPictures flight = synthetic::FlightPictures::standard(palette);
    // More catalog pictures by id, written beside the flight pictures.
    std::map<std::uint32_t, assets::Sprite> pictures;
    // The content the host flies with; owners and roots included.
    content::Registry registry;
    synthetic::TempDir profile;
    std::optional<desktop::Host> host;

    Fixture();

    // Writes the game data and builds the host at this scale (the HD pack
    // empty, no sprite files on disk). Keeps `registry` as the active one.
    desktop::Host& open(std::size_t scale = 2);

    // A world of the test mission at tick 1: the craft at (144, 140), no
    // enemies, shots, pickups or effects, scroll 0.
    simulation::World world() const;

    // The flight canvas at the host's scale, filled with 0, after the scene.
    render::Canvas draw();
    // The canvas pixel at the top-left corner of logical pixel (x, y).
    std::uint16_t at(const render::Canvas& canvas, std::int32_t x, std::int32_t y) const;

    // A package folder for PNG artwork under namespace `owner`.
    std::filesystem::path package(std::string_view owner);

    // Adds a content enemy of a solid w x h picture; the id is
    // "test:{name}", its art a catalog picture with id `picture`.
    content::ContentId enemy(std::string_view name, bool ground, std::uint32_t picture, std::size_t w, std::size_t h,
                             std::uint16_t colour);
};

// A content enemy placed at (x, y), standing still.
simulation::Enemy placed(const content::ContentId& definition, std::int32_t x, std::int32_t y);

}  // namespace flight_test
