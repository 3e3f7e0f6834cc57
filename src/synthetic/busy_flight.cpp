/*
 * Writes a full game data set, an HD pack and a busy mod for stress-testing flights. The data set
 * is written first and its catalog opened, because the HD frames read the catalog's own pictures.
 * The mod gets procedurally painted PNGs, JSON content and a mission script. The JSON content
 * holds about 600 spawns over 2000 ticks and a tile layout, and it names the PNG files written at
 * the end by their paths. All painting is deterministic, driven by integer hashes and seeds.
 */
#include "synthetic/busy_flight.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "assets/png.hpp"
#include "synthetic/demo_campaign.hpp"
#include "synthetic/demo_hd.hpp"
#include "synthetic/demo_paint.hpp"
#include "synthetic/flight_pictures.hpp"
#include "synthetic/hd_pack.hpp"
#include "synthetic/mod_package.hpp"

namespace synthetic {

namespace {

namespace fs = std::filesystem;

// The mission map is 48 rows of 10 tiles.
constexpr std::int32_t rows = 48;
constexpr std::int32_t columns = 10;

std::uint32_t noise(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    // An integer hash of the position and the seed. Unsigned multiplication wraps by definition,
    // and the xor-shifts mix the high bits into the low ones.
    std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// An RGBA picture from a function of (x, y) giving (r, g, b, a).
template <typename Paint>
core::RgbaImage image(std::uint32_t width, std::uint32_t height, Paint&& paint) {
    // Pixels are row-major RGBA. Each channel the paint function returns is clamped to 0..255.
    core::RgbaImage out{width, height, Bytes(std::size_t{width} * height * 4)};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::array<int, 4> c = paint(x, y);
            for (std::size_t k = 0; k < 4; ++k) {
                out.pixels[(std::size_t{y} * width + x) * 4 + k] = static_cast<std::uint8_t>(std::clamp(c[k], 0, 255));
            }
        }
    }
    return out;
}

// Ground of a base colour with soft blotches that join from tile to tile.
core::RgbaImage ground(std::array<int, 3> colour, std::uint32_t seed) {
    return image(32, 32, [&](std::uint32_t x, std::uint32_t y) {
        const double blotch = paint::fractal(x, y, 16, seed, 32) - 0.5;
        // The blotch value is scaled by 36, and the noise adds a grain of -2 to 2. Blue gets half
        // of the change.
        const int light = static_cast<int>(blotch * 36.0) + static_cast<int>(noise(x, y, seed + 7) % 5) - 2;
        return std::array<int, 4>{colour[0] + light, colour[1] + light, colour[2] + light / 2, 255};
    });
}

// Two frames of a small jet, 24 x 24 each: a swept wing and a hull.
core::RgbaImage drone() {
    return image(48, 24, [](std::uint32_t x, std::uint32_t y) {
        const int frame = static_cast<int>(x / 24);
        // dx is the distance from the centre column of each frame. Columns 11 and 12 both give 0,
        // and columns 0 and 23 both give 11.
        const int dx = std::abs(static_cast<int>(x % 24) * 2 - 23) / 2;
        const int row = static_cast<int>(y);
        const bool hull = dx <= 2 && row >= 2 && row <= 21;
        // The wing narrows by one pixel every two rows, from a half-width of 11 at row 8 to 8 at
        // row 14.
        const bool wing = row >= 8 && row <= 14 && dx <= 11 - (row - 8) / 2;
        const bool tail = row >= 18 && row <= 21 && dx <= 5;
        if (!hull && !wing && !tail) return std::array<int, 4>{0, 0, 0, 0};
        // The front of the hull, rows 2 to 6, is drawn as the canopy colour.
        if (hull && row <= 6) return std::array<int, 4>{120, 200, 255, 255};
        // The second frame is drawn 30 brighter in red and green, so the jet flickers when the two
        // frames alternate.
        const int light = frame == 0 ? 0 : 30;
        return std::array<int, 4>{200 + light - 6 * dx, 90 + light, 40, 255};
    });
}

// A tank seen from above, 32 x 32: tracks, a body and a turret.
core::RgbaImage tank() {
    return image(32, 32, [](std::uint32_t x, std::uint32_t y) {
        const bool track = (x >= 4 && x <= 8) || (x >= 23 && x <= 27);
        const bool body = x >= 8 && x <= 23 && y >= 6 && y <= 27;
        const int tx = static_cast<int>(x) - 16, ty = static_cast<int>(y) - 17;
        const bool turret = tx * tx + ty * ty <= 25;
        const bool barrel = x >= 15 && x <= 16 && y <= 12;
        // The top three and bottom two rows stay transparent. The turret circle has radius 5
        // around (16, 17) and lies within the body, so it needs no test of its own.
        if (y < 3 || y > 29 || (!track && !body && !barrel)) return std::array<int, 4>{0, 0, 0, 0};
        if (turret || barrel) return std::array<int, 4>{90, 110, 60, 255};
        // The track shade changes every two rows, giving tread stripes.
        if (track) return std::array<int, 4>{y % 4 < 2 ? 50 : 70, 50, 40, 255};
        return std::array<int, 4>{70, 90, 45, 255};
    });
}

std::string art(std::string_view png, std::uint32_t w, std::uint32_t h, std::uint32_t frames = 1) {
    // Doubled braces are literal braces for fmt.
    return fmt::format(R"({{"png":"{}","logical_width":{},"logical_height":{},"frames":{}}})", png, w, h, frames);
}

// The base content's id of a kind of the campaign's libraries.
std::string base_enemy(std::size_t library, std::size_t record) {
    // The id's library number is one less than the library passed in; library 1 gives
    // "base:enemy_0_<record>".
    return fmt::format("base:enemy_{}_{}", library - 1, record);
}

std::string content() {
    // Game enemies that fire: fighters and bombers of the first two sectors,
    // and the first sector's boss.
    const std::string fighter = base_enemy(1, static_cast<std::size_t>(Roster::fighter));
    const std::string bomber = base_enemy(2, static_cast<std::size_t>(Roster::bomber));
    const std::string boss = base_enemy(boss_library, 0);
    std::string spawns;
    const auto spawn = [&](std::uint64_t tick, std::string_view enemy, std::int32_t x, std::int32_t y) {
        // A comma goes before every entry except the first.
        spawns += fmt::format(R"({}{{"tick":{},"enemy":"{}","x":{},"y":{}}})", spawns.empty() ? "" : ",", tick, enemy,
                              x, y);
    };
    // Over 2000 ticks this spawns 400 drones, 154 tanks, 50 fighters, 22 bombers and 5 bosses (at
    // ticks 60, 460, 860, 1260 and 1660).
    for (std::uint64_t tick = 0; tick < 2000; ++tick) {
        const auto t = static_cast<std::int32_t>(tick);
        // Multiplying by a prime before the modulo scatters the drones' x positions between 24 and
        // 283.
        if (tick % 5 == 0) spawn(tick, "busy:drone", 24 + (t * 37) % 260, -24);
        if (tick % 13 == 0) spawn(tick, "busy:tank", 24 + (t * 53) % 250, -32);
        if (tick % 40 == 10) spawn(tick, fighter, 60 + (t * 29) % 180, -20);
        if (tick % 90 == 30) spawn(tick, bomber, 100 + (t * 17) % 120, -20);
        if (tick % 400 == 60) spawn(tick, boss, 140, -20);
    }
    std::string layout;
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t c = 0; c < columns; ++c) {
            // Grass with earth paths, a river winding down, a few catalog tiles.
            const std::int32_t river = 4 + static_cast<std::int32_t>(std::lround(3.0 * std::sin(r * 0.35)));
            // Tile numbers index the tiles array below: 0 grass, 1 earth, 2 water, 3 the catalog
            // tile.
            int tile = (c == river || c == river + 1) ? 2 : ((r + c) % 7 == 0 ? 1 : 0);
            // Only grass cells are turned into the catalog tile; water and earth keep their tile.
            if ((r * 3 + c * 5) % 11 == 0 && tile == 0) tile = 3;
            // The layout is written row by row, 480 entries in all.
            layout += fmt::format("{}{}", layout.empty() ? "" : ",", tile);
        }
    }
    // This tile points at a catalog asset by id rather than at a PNG.
    const std::string tile_art = fmt::format(R"({{"asset":{},"logical_width":32,"logical_height":32}})", busy_hd_tile);
    // The placeholders are filled in order: drone art, tank art, spawns, the four tiles, the
    // column count and the layout. The art paths match the PNGs that write_busy_flight writes.
    return fmt::format(
        R"({{"enemies":[)"
        R"({{"id":"busy:drone","name":"Drone","health":4,"speed":2,"reward":5,"path":[[0,140],[60,260]],"art":{}}},)"
        R"({{"id":"busy:tank","name":"Tank","health":12,"speed":1,"reward":10,"ground":true,"path":[[0,240]],)"
        R"("art":{}}}],)"
        R"("missions":[{{"id":"busy:flight","name":"Busy flight","duration":6000,"script":"mission.rhai","spawns":[{}],)"
        R"("tiles":[{{"art":{}}},{{"art":{}}},{{"art":{}}},{{"art":{}}}],"columns":{},"layout":[{}]}}]}})",
        art("art/drone.png", 24, 24, 2), art("art/tank.png", 32, 32), spawns, art("art/grass.png", 32, 32),
        art("art/earth.png", 32, 32), art("art/water.png", 32, 32), tile_art, columns, layout);
}

// Keeps the craft alive (a command only every few ticks keeps the ticks
// cheap), hands it a detector, mega bombs, a super shield and a
// special weapon, and casts lightning from it now and then.
constexpr std::string_view mission_script = R"(fn on_tick(event, state, random) {
    let ticks = (state.ticks ?? 0) + 1;
    let commands = [];
    if ticks % 4 == 0 {
        commands.push(["shield", 100]);
    }
    if ticks == 1 {
        commands.push(["give_item", "base:detect", 1]);
        commands.push(["give_item", "base:mega_bomb", 9]);
        commands.push(["give_item", "base:super_shield", 1]);
        commands.push(["give_item", "base:turret", 1]);
    }
    if ticks % 12 == 0 {
        commands.push(["arc", 160, 150, 30 + (ticks * 37) % 260, 30, 6, 0]);
    }
    #{ commands: commands, state: #{ ticks: ticks } }
}
)";

void write_png(const fs::path& path, const core::RgbaImage& picture) {
    write_file(path, assets::encode_png(picture));
}

}  // namespace

// The data set must be written and opened before the HD pack is built, since each HD frame reads
// the catalog's picture of the same id.
void write_busy_flight(const std::filesystem::path& out) {
    GameDataSet set = GameDataSet::complete();
    set.desktop = true;
    set.briefings = true;
    const GameData data = set.write(out / "data");
    const assets::Catalog catalog = data.open();

    // The HD pack: the catalog tile of the mission and the ship.
    HdManifest manifest;
    const auto replace = [&](std::uint32_t id, const core::RgbaImage& picture) {
        // The id is written as five hex digits in both the file and the sequence name; id 0x1a2b
        // becomes art/01a2b.png and "p01a2b".
        const std::string file = fmt::format("art/{:05x}.png", id);
        write_png(out / "data" / "hd" / file, picture);
        manifest.sequences.push_back(
            HdSequence{fmt::format("p{:05x}", id), id, 1, {hd_frame(0, file, catalog.read(id))}});
    };
    // The tile index passed is busy_hd_tile's distance past tile set 1's marker id, less one.
    replace(busy_hd_tile, hd_ground_tile(1, busy_hd_tile - GameDataSet::tile_marker_id(1) - 1, 4));
    // Replaces the seven ship pictures, one for each bank.
    for (std::uint32_t bank = 0; bank < 7; ++bank) {
        replace(FlightPictures::ship_id + bank, hd_ship(0, static_cast<std::int32_t>(bank), 4));
    }
    // The manifest is written only after every replace call has added its sequence.
    write_file(out / "data" / "hd" / "hd.json", to_bytes(manifest.text()));

    ModPackage busy(out / "mods" / std::string(busy_mod), busy_mod);
    // The manifest lists mission.rhai as a script; it matches the file written next and the
    // "script" field of the mission.
    busy.manifest(mod_manifest("busy", "Busy", "1.0.0", "scripts = [\"mission.rhai\"]\n"));
    busy.file("content.json", content());
    busy.file("mission.rhai", mission_script);
    // These paths match the "png" paths named in content().
    write_png(busy.folder() / "art" / "drone.png", drone());
    write_png(busy.folder() / "art" / "tank.png", tank());
    write_png(busy.folder() / "art" / "grass.png", ground({70, 118, 40}, 1));
    write_png(busy.folder() / "art" / "earth.png", ground({150, 118, 76}, 2));
    write_png(busy.folder() / "art" / "water.png", ground({38, 78, 124}, 3));
}


}  // namespace synthetic
