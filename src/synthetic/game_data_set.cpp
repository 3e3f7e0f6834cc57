/*
 * Describes a whole synthetic game data set and writes it out through GameData. `minimal` leaves
 * every default. `complete` fills the palette, enemy libraries, tilesets, the level of every
 * sector and wave, and one demo. `write` picks a temporary or a given root. `write_into` adds the
 * palette, table pictures, libraries with enemy pictures, tiles, levels, briefings, demos, scores
 * and desktop assets in that order, then writes INDEX. Most entries pass through `replaced`, which
 * can swap or drop their bytes.
 */
#include "synthetic/game_data_set.hpp"

#include <algorithm>
#include <set>
#include <string>

#include <fmt/format.h>

#include "legacy_tables/legacy_tables.hpp"
#include "synthetic/demo_art.hpp"
#include "synthetic/demo_campaign.hpp"
#include "synthetic/demo_fonts.hpp"
#include "synthetic/demo_instruments.hpp"
#include "synthetic/demo_music.hpp"
#include "synthetic/demo_palette.hpp"
#include "synthetic/demo_sound.hpp"
#include "synthetic/demo_terrain.hpp"
#include "synthetic/flight_pictures.hpp"
#include "synthetic/movie_data.hpp"

namespace synthetic {

namespace names = assets::names;


// Each pixel in row-major order gets index i % 240, cycling through the first 240 palette entries.
Bytes ramp_picture(std::int32_t width, std::int32_t height) {
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i % 240);
    return raw_picture(width, height, indices);
}

Bytes pilot_picture(std::size_t n) {
    // A head and shoulders before a background of its own, hair of its own.
    constexpr std::array<std::uint8_t, 4> backgrounds = {79, 139, 38, 96};
    constexpr std::array<std::uint8_t, 4> hair = {19, 191, 10, 187};
    constexpr std::uint8_t skin = 187, suit = 77, dark = 10, mouth = 38;
    constexpr std::int32_t size = 40;
    // A 40 x 40 picture; n picks one of four backgrounds and hair colours, repeating every four.
    std::vector<std::uint8_t> indices(size * size, backgrounds[n % 4]);
    for (std::int32_t y = 0; y < size; ++y) {
        for (std::int32_t x = 0; x < size; ++x) {
            std::uint8_t& pixel = indices[static_cast<std::size_t>(y * size + x)];
            const std::int32_t hx = x - 20, hy = y - 17, sx = x - 20, sy = y - 44;
            // Shoulders are an ellipse centred below the bottom edge at (20, 44), widened sideways
            // by halving the dy term. The head, a circle of radius under 10 at (20, 17), is
            // painted after them; its pixels above row 12 are hair.
            if (sx * sx + sy * sy / 2 < 260) pixel = suit;
            if (hx * hx + hy * hy < 100) pixel = y < 12 ? hair[n % 4] : skin;
        }
    }
    // Two 2-pixel eyes on row 17, and a mouth on row 23 from x 17 to 23.
    for (const auto& [x, y] : {std::pair{16, 17}, {17, 17}, {23, 17}, {24, 17}}) indices[y * size + x] = dark;
    for (std::int32_t x = 17; x <= 23; ++x) indices[23 * size + x] = mouth;
    return raw_picture(size, size, indices);
}

DemoRecording weaving_demo(std::size_t frames) {
    DemoRecording demo;
    for (std::size_t f = 0; f < frames; ++f) {
        // A triangle wave across the screen; the bank follows the direction.
        const auto phase = static_cast<std::int32_t>(f % 240);
        const std::int32_t x = phase < 120 ? 40 + 2 * phase : 280 - 2 * (phase - 120);
        // Fires on 30 of every 40 frames and bombs only on frame 200. It climbs from y 150 to 101
        // every 50 frames, and banks 5 while moving right and 1 while moving left.
        demo.frames.push_back(assets::DemoFrame{
            .fire = f % 40 < 30,
            .cycle = false,
            .bomb = f == 200,
            .spare = false,
            .x = static_cast<std::int16_t>(x),
            .y = static_cast<std::int16_t>(150 - static_cast<std::int32_t>(f % 50)),
            .bank = static_cast<std::int16_t>(phase < 120 ? 5 : 1),
        });
    }
    return demo;
}

GameDataSet GameDataSet::minimal() { return GameDataSet{}; }

GameDataSet GameDataSet::complete() {
    GameDataSet set;
    set.palette = demo_palette();
    set.libraries = demo_libraries();
    // Tileset numbers start at 1, and slot t - 1 holds tileset t.
    for (std::size_t t = 1; t <= set.tilesets.size(); ++t) set.tilesets[t - 1] = demo_tile_records(t);
    for (std::size_t s = 1; s <= names::sector_count; ++s) {
        for (std::size_t w = 1; w <= names::wave_count; ++w) {
            LevelFile file;
            file.cells = terrain_cells(s, w);
            file.spawns = wave_spawns(s, w);
            set.levels.emplace(std::pair{s, w}, std::move(file));
        }
    }
    set.demos.emplace(complete_demo, weaving_demo(600));
    return set;
}

GameData GameDataSet::write() const {
    GameData data;
    write_into(data);
    return data;
}

GameData GameDataSet::write(const std::filesystem::path& root) const {
    GameData data(root);
    write_into(data);
    return data;
}

void GameDataSet::write_into(GameData& data) const {
    // How `replaced` works per id: with no entry the normal bytes are written, and a filled entry
    // writes its own bytes instead. An empty entry drops the id from both INDEX and disk.
    auto add = [&](std::uint32_t id, const std::string& path, const Bytes& bytes) {
        const auto replacement = replaced.find(id);
        if (replacement == replaced.end()) {
            data.add(id, path, bytes);
        } else if (replacement->second) {
            data.add(id, path, *replacement->second);
        }
    };

    add(palette_id, std::string(names::palette), palette.bytes());

    if (table_pictures) {
        // The set sorts the ids and merges those shared by rows; both enemy bullet pictures are
        // always included.
        std::set<std::uint32_t> pictures = {enemy_bullet_picture_id, enemy_bullet_picture_id + 1};
        for (const auto& row : legacy_tables::objects()) {
            // A row with 0 frames still gets one picture.
            for (std::uint32_t f = 0; f < std::max(row.frames, 1u); ++f) pictures.insert(row.art + f);
        }
        for (const auto& row : legacy_tables::weapons()) {
            // Weapons with art 0 have no picture.
            if (row.art == 0) continue;
            for (std::uint32_t f = 0; f < std::max(row.frames, 1u); ++f) pictures.insert(row.art + f);
        }
        for (const std::uint32_t id : pictures) {
            add(id, fmt::format("pics/P{}.PIC", id), table_picture(palette, id));
        }
    }

    for (std::size_t n = 1; n <= libraries.size(); ++n) {
        const auto& records = libraries[n - 1];
        if (!records) continue;
        add(library_id(n), fmt::format("enemies/{}", names::enemy_library(n)), enemy_library(*records));
        for (std::size_t p = 0; p < records->size(); ++p) {
            const bool without = std::find(enemies_without_picture.begin(), enemies_without_picture.end(),
                                           std::pair{n, p}) != enemies_without_picture.end();
            if (without) continue;
            const EnemyRecord& record = (*records)[p];
            // values[7] gives the frame count, clamped to 1 to 4.
            const auto frames = static_cast<std::uint32_t>(std::clamp(record.values[7], 1, 4));
            for (std::uint32_t f = 0; f < frames; ++f) {
                // Frame 0 is stored under the record's own name; later frames under
                // E<n>_<p>F<f>.PIC.
                const std::string file = f == 0 ? record.name : fmt::format("E{}_{}F{}.PIC", n, p, f);
                add(enemy_picture_id(n, p) + f, "enemies/" + file, enemy_picture(palette, n, p, f, record));
            }
        }
    }

    for (std::size_t t = 1; t <= tilesets.size(); ++t) {
        const auto& records = tilesets[t - 1];
        if (!records) continue;
        // The marker entry holds the text "tiles"; tile k's picture takes id marker + 1 + k.
        add(tile_marker_id(t), fmt::format("tiles/{}", names::tile_marker(t)), to_bytes("tiles"));
        add(tile_records_id(t), fmt::format("tiles/{}", names::tile_record_file(t)), tile_records(*records));
        for (std::size_t k = 0; k < records->size(); ++k) {
            add(tile_marker_id(t) + 1 + static_cast<std::uint32_t>(k), fmt::format("tiles/T{}_{}.PIC", t, k),
                tile_picture(palette, t, k));
        }
    }

    for (const auto& [place, file] : levels) {
        const auto [sector, wave] = place;
        add(level_id(sector, wave), fmt::format("levels/{}", names::level_file(sector, wave)), file.bytes());
    }

    if (briefings) {
        for (const auto& [place, file] : levels) {
            const auto [sector, wave] = place;
            for (const auto& [suffix, scale] : {std::pair{"sd", 1u}, std::pair{"hd", 2u}}) {
                // Briefings are plain files that INDEX does not list: an sd version at scale 1 and
                // an hd one at scale 2.
                data.file(fmt::format("briefings/sector_{}_wave_{}_{}.png", sector, wave, suffix),
                          briefing_view(palette, file.cells, scale));
            }
        }
    }

    std::size_t demo = 0;
    // Demo ids run from demo_id(0) in the iteration order of `demos`.
    for (const auto& [name, recording] : demos) add(demo_id(demo++), "demos/" + name, recording.bytes());

    if (scores) {
        for (std::size_t n = 1; n <= names::flight_score_count; ++n) {
            add(score_id(n), fmt::format("music/{}", names::flight_score(n)),
                desktop ? flight_theme(n) : to_bytes("score"));
        }
    }

    if (desktop) {
        // Desktop assets take consecutive ids from desktop_id in this order, so inserting one
        // shifts every later id.
        std::uint32_t id = desktop_id;
        add(id++, fmt::format("fonts/{}", names::system_font), body_font().bytes());
        add(id++, fmt::format("fonts/{}", names::second_font), title_font().bytes());
        add(id++, std::string(names::instrument_bank), demo_bank().bytes());
        add(id++, fmt::format("music/{}", names::main_menu_score), menu_theme());
        add(id++, fmt::format("music/{}", names::hangar_score), hangar_theme());
        add(id++, fmt::format("music/{}", names::intro_score), intro_theme());
        add(id++, fmt::format("music/{}", names::death_score), death_theme());
        for (std::size_t n = 0; n < names::pilot_picture_count; ++n) {
            add(id++, fmt::format("pictures/{}", names::pilot_pictures[n]), pilot_picture(n));
        }
        // A patch for every sound the table names.
        std::set<std::uint32_t> patches;
        // Patch ids are each table row's asset plus 4, merged where rows repeat.
        for (const auto& row : legacy_tables::sound_rows) patches.insert(row.asset + 4);
        for (const std::uint32_t patch : patches) add(patch, fmt::format("sounds/S{}.DIG", patch), effect_patch(patch));
        MovieData movies;
        movies.sounds.clear();
        movies.missing = missing_movies;
        // MovieData and the flight pictures write straight into `data`, so `replaced` does not
        // apply to them. The flight pictures come last and therefore take only ids that nothing
        // above has listed.
        movies.write_into(data, movie_offset);
        // The flight view's pictures fill the gaps between the tables' own.
        FlightPictures::standard(palette).write_into(data);
    }

    // INDEX is written once, after every entry; anything added to `data` later needs another
    // write.
    data.write();
}

}  // namespace synthetic
