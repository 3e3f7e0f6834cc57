#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "assets/catalog.hpp"
#include "assets/sprite.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/writers.hpp"

// The catalog pictures the flight view draws by number or by role:
// explosions and visual effects, beam heads and feet, pickup glows, the HUD's
// digits, icons and warnings, the three ship sets and the pickup countdown.
// Placeholders drawn by code, coloured from the palette they are shown with.
namespace synthetic {

struct FlightPictures {
    // The ship sets and the countdown picture are found by name; their ids
    // lie apart from the numbered pictures. Each set has seven banks.
    static constexpr std::uint32_t ship_id = 0x50000;
    static constexpr std::uint32_t alternate_ship_id = 0x50008;
    static constexpr std::uint32_t flash_ship_id = 0x50010;
    static constexpr std::uint32_t countdown_id = 0x50018;

    struct Entry {
        std::string path;  // catalog path
        assets::Sprite sprite;
    };
    std::map<std::uint32_t, Entry> pictures;

    static FlightPictures standard(const GamePalette& palette);

    // Replaces a picture, keeping its catalog path.
    FlightPictures& set(std::uint32_t id, assets::Sprite sprite);
    // Lists every picture whose id `data` does not hold yet.
    void write_into(GameData& data) const;
};

// Game data for drawing flights: the palette, the two fonts, `extra`
// pictures by id and the flight pictures whose ids are still free, added to
// `data` (whose INDEX the caller writes).
void add_flight_data(GameData& data, const GamePalette& palette, const FlightPictures& flight,
                     const std::map<std::uint32_t, assets::Sprite>& extra);

// Bank `bank` (0 to 6) of the craft of ship set `set` (0 the default, 1 the
// alternate, 2 its flash), coloured from `palette`; at a `scale` above 1 the
// same craft in finer detail, for HD art.
assets::Sprite flight_ship(const GamePalette& palette, std::size_t set, std::int32_t bank, std::int32_t scale = 1);

// A width x height picture of one palette index.
assets::Sprite solid_picture(std::size_t width, std::size_t height, std::uint16_t colour);

// The index of `palette` nearest to the 6-bit colour (r, g, b).
std::uint8_t nearest_index(const GamePalette& palette, int r, int g, int b);

}  // namespace synthetic
