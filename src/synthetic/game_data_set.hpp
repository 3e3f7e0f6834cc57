#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/catalog_names.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/writers.hpp"

// A whole synthetic game data set for building the base content: the
// pictures of the object and weapon tables, four enemy libraries with their
// pictures, four tilesets, a level file for every sector and wave and the
// in-flight scores. Tests start from `complete()` or `minimal()`, change the
// description, and `write()` it into a fresh directory.
namespace synthetic {

struct GameDataSet {
    // Catalog ids of the entries found by name (picture ids of the object and
    // weapon tables are the tables' own).
    static constexpr std::uint32_t palette_id = 0x10;
    static constexpr std::uint32_t library_id(std::size_t n) { return 0x20 + static_cast<std::uint32_t>(n) - 1; }
    static constexpr std::uint32_t tile_records_id(std::size_t t) { return 0x28 + static_cast<std::uint32_t>(t) - 1; }
    static constexpr std::uint32_t score_id(std::size_t n) { return 0x30 + static_cast<std::uint32_t>(n) - 1; }
    static constexpr std::uint32_t level_id(std::size_t sector, std::size_t wave) {
        return 0x40 + static_cast<std::uint32_t>(9 * (sector - 1) + (wave - 1));
    }
    // Tile k of tileset t is the picture marker + 1 + k.
    static constexpr std::uint32_t tile_marker_id(std::size_t t) { return 0x2000 * static_cast<std::uint32_t>(t); }
    // First picture of record p of library n (1 to 4); its frames follow.
    static constexpr std::uint32_t enemy_picture_id(std::size_t n, std::size_t p) {
        return 0x1000 + 0x100 * static_cast<std::uint32_t>(n - 1) + 4 * static_cast<std::uint32_t>(p);
    }
    static constexpr std::uint32_t enemy_bullet_picture_id = 66006;

    GamePalette palette;
    // Write the pictures of the object and weapon tables and the enemy
    // bullet's.
    bool table_pictures = true;
    // Enemy library n at n - 1; absent: the catalog has no such entry. Each
    // record's picture is written under the record's name unless the record
    // is listed in `enemies_without_picture`.
    std::array<std::optional<std::vector<EnemyRecord>>, assets::names::enemy_library_count> libraries;
    std::vector<std::pair<std::size_t, std::size_t>> enemies_without_picture;  // (library n, record p)
    // Tile records of tileset t at t - 1; absent: neither marker nor record
    // file is listed. Each tileset has one picture per record.
    std::array<std::optional<std::vector<TileRecord>>, assets::names::tileset_count> tilesets;
    // Level files by (sector, wave).
    std::map<std::pair<std::size_t, std::size_t>, LevelFile> levels;
    // In-flight scores 1 to 8.
    bool scores = true;
    // What the desktop needs besides: the two fonts, the instrument bank,
    // the menu, hangar, introduction and death scores, the four pilot ID
    // pictures, a patch for every row of the sound table, the movies,
    // playable in-flight scores and the flight view's pictures (see
    // FlightPictures).
    bool desktop = false;
    static constexpr std::uint32_t desktop_id = 0x30000;
    static constexpr std::uint32_t movie_offset = 0x40000;
    // Movie entries left out of the desktop data by name (see MovieData).
    std::set<std::string> missing_movies;
    // The base content's briefing pictures of every level, PNG files beside
    // the catalog (not listed in it): "briefings/sector_{s}_wave_{w}_sd.png"
    // at 320 x 200 and "_hd.png" at twice that. Off by default: encoding them
    // takes longer than all the rest.
    bool briefings = false;
    // Demo recordings by file name, listed from `demo_id(0)` on in name order.
    static constexpr std::uint32_t demo_id(std::size_t n) { return 0x60 + static_cast<std::uint32_t>(n); }
    std::map<std::string, DemoRecording> demos;
    // Replaces the bytes of any entry by id before writing (a broken
    // picture, a cut library); nullopt leaves the entry out of the catalog.
    std::map<std::uint32_t, std::optional<Bytes>> replaced;

    // Three sectors of nine waves over all four libraries and tilesets, and
    // the demo recording `complete_demo` of the first wave.
    static GameDataSet complete();
    // Only what every build needs: the tables' pictures.
    static GameDataSet minimal();

    // Writes the files and INDEX into a fresh directory.
    GameData write() const;
    // Writes the files and INDEX into `root`, which is kept.
    GameData write(const std::filesystem::path& root) const;

private:
    void write_into(GameData& data) const;
};

// The demo recording of the complete set: sector 1, wave 1, a craft weaving
// from side to side, firing in bursts and triggering a bomb once.
inline constexpr std::string_view complete_demo = "DEMO1.REC";
DemoRecording weaving_demo(std::size_t frames);

// The picture written for a table or enemy entry: raw, of this size, its
// pixels a ramp of palette indices.
Bytes ramp_picture(std::int32_t width, std::int32_t height);
// Pilot ID picture n (0 to 3): 40 x 40, a face before its own background.
Bytes pilot_picture(std::size_t n);

}  // namespace synthetic
