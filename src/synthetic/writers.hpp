#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/demo.hpp"
#include "assets/enemy_library.hpp"
#include "assets/level.hpp"
#include "synthetic/bytes.hpp"

// Writers of the game's binary formats, field by field. Every structure
// starts valid; tests change single fields to build broken variants.
namespace synthetic {

// ---- Palette ------------------------------------------------------------------

// 256 colours of 6-bit components; colour i defaults to a distinct grey-ish
// ramp that keeps every component within 0 to 63.
struct GamePalette {
    std::array<std::array<std::uint8_t, 3>, 256> colours{};
    GamePalette();
    Bytes bytes() const;
};

// ---- Pictures -------------------------------------------------------------------

// The 20-byte header: kind, 8 unread bytes, width, height.
Bytes picture_header(std::int32_t kind, std::int32_t width, std::int32_t height);
// Kind 1: the header and the indices as given.
Bytes raw_picture(std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& indices);

struct PictureSpan {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::vector<std::uint8_t> indices;
    std::int32_t marker = 0;
    std::optional<std::int32_t> count;  // defaults to indices.size()
};
PictureSpan span_at(std::int32_t x, std::int32_t y, std::vector<std::uint8_t> indices);
// Kind 0: the header, the spans and, when asked, the end record.
Bytes span_picture(std::int32_t width, std::int32_t height, const std::vector<PictureSpan>& spans,
                   bool end_record = true);

// ---- Level files -----------------------------------------------------------------

struct SpawnRecord {
    std::int32_t link = 0;
    std::int32_t enemy = 0;
    std::int32_t column = 0;
    std::int32_t row = 0;
    std::uint32_t library = 0;
    std::int32_t difficulty = 0;
};

struct LevelFile {
    // 1350 cells of (tile, tileset), raw 16-bit fields.
    std::vector<std::array<std::uint16_t, 2>> cells =
        std::vector<std::array<std::uint16_t, 2>>(assets::level_cell_count, {0, 0});
    std::vector<SpawnRecord> spawns;
    // Header overrides; by default they describe the file truthfully.
    std::optional<std::int32_t> total;
    std::optional<std::int32_t> spawn_offset;
    std::optional<std::int32_t> count;
    Bytes trailing;  // after the spawn table, counted in the total

    Bytes bytes() const;
};

// ---- Enemy libraries ---------------------------------------------------------------

struct EnemyRecord {
    std::string name = "ENEMY.PIC";  // raw bytes; cut or zero-padded to 16
    std::array<std::int32_t, assets::enemy_value_count> values{};
    std::array<std::array<std::int16_t, assets::enemy_max_guns>, assets::enemy_gun_tables> guns{};
    std::array<std::int16_t, assets::enemy_max_path> path_x{};
    std::array<std::int16_t, assets::enemy_max_path> path_y{};

    Bytes bytes() const;
};

Bytes enemy_library(const std::vector<EnemyRecord>& records);

// ---- Tile record files --------------------------------------------------------------

struct TileRecord {
    std::int32_t destroyed = 0;
    std::int16_t health = 0;
    std::int16_t reward = 0;
};

Bytes tile_records(const std::vector<TileRecord>& records);

// ---- Demo recordings ------------------------------------------------------------------

struct DemoRecording {
    std::uint16_t sector = 0;
    std::uint16_t wave = 0;
    std::optional<std::int16_t> count;  // defaults to frames.size() + 1
    std::vector<assets::DemoFrame> frames;
    std::vector<std::array<std::uint8_t, 4>> flag_bytes;  // raw flags per frame, when given

    Bytes bytes() const;
};

// ---- PNG ---------------------------------------------------------------------------------

struct PngImage {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint8_t color_type = 6;  // PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    std::uint8_t bit_depth = 8;
    bool interlaced = false;
    Bytes data;  // rows packed in the PNG's pixel layout, 16-bit samples in host order
    std::vector<std::array<std::uint8_t, 3>> plte;
    Bytes trns;  // raw tRNS chunk contents

    Bytes bytes() const;
};

// An 8-bit RGBA PNG of the given pixels.
Bytes rgba_png(std::uint32_t width, std::uint32_t height, const Bytes& rgba);
// A PNG of one opaque colour.
Bytes solid_png(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba);
// A 1-bit grey PNG of alternating white and black columns: cheap at any size.
PngImage bilevel_png(std::uint32_t width, std::uint32_t height);

}  // namespace synthetic
