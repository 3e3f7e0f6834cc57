#include "synthetic/demo_art.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "legacy_tables/legacy_tables.hpp"
#include "synthetic/demo_paint.hpp"
#include "synthetic/demo_palette.hpp"
#include "synthetic/hd_pack.hpp"

// The pictures of the shop's items (the pickups of a flight, the supply
// room's pictures) and of the shots. Items are badges: a metal ring round a
// coloured face with a sign of what they are, a glint running round the ring
// from frame to frame; salvage is a gem. Shots are small and bright.
namespace synthetic {

namespace {

using paint::Figure;
using paint::Run;

constexpr std::uint16_t ink = 14;

// ---- Items -------------------------------------------------------------------------

// Signs on the items' faces, 7 x 7, by game object number.
constexpr std::array<std::array<std::string_view, 7>, 18> signs = {{
    {".X...X.", ".X...X.", "XXX.XXX", "XXX.XXX", "XXX.XXX", "XXX.XXX", "......."},  // forward guns
    {"..XXX..", ".X...X.", "X..X..X", "X.XXX.X", "X..X..X", ".X...X.", "..XXX.."},  // plasma guns
    {"...X...", "..XXX..", "..XXX..", "..XXX..", ".XXXXX.", "...X...", "..X.X.."},  // micro missile
    {"...X...", "..XXX..", "..XXX..", "..XXX..", "..XXX..", ".XXXXX.", ".X...X."},  // dumb missile
    {"X..X..X", "X..X..X", "X..X..X", "XXXXXXX", ".XXXXX.", "..XXX..", "......."},  // mini gun
    {"...X...", "...X...", "...X...", "..XXX..", ".XXXXX.", ".XXXXX.", "..XXX.."},  // turret
    {"X.X.X.X", "X.X.X.X", "X.X.X.X", "XXXXXXX", "XXXXXXX", "XXXXXXX", "......."},  // missile pods
    {"...X...", "..XXX..", "X.XXX.X", "XXXXXXX", "..XXX..", "..XXX..", ".XX.XX."},  // air missile
    {".XX.XX.", "..XXX..", "..XXX..", "XXXXXXX", "X.XXX.X", "..XXX..", "...X..."},  // ground missile
    {"..X.X..", "...X...", "..XXX..", ".XXXXX.", ".XXXXX.", ".XXXXX.", "..XXX.."},  // bomb
    {"...XX..", "..XX...", ".XX....", "XXXXXX.", "...XX..", "..XX...", ".XX...."},  // energy grab
    {"X..X..X", ".X.X.X.", "..XXX..", "XXXXXXX", "..XXX..", ".X.X.X.", "X..X..X"},  // mega bomb
    {"XXXXXXX", ".......", ".XXXXX.", ".......", "..XXX..", ".......", "...X..."},  // pulse cannon
    {"..XXX..", "...X...", "...X...", "...X...", "...X...", "...X...", ".XXXXX."},  // forward laser
    {"..XX...", "...XX..", "..XX...", ".XX....", "..XX...", "...XX..", "..XX..."},  // death ray
    {"XXXXXXX", "X.....X", "X..X..X", "X.XXX.X", ".X.X.X.", "..X.X..", "...X..."},  // super shield
    {".XXXXX.", ".X.....", ".X.....", ".XXXX..", ".X.....", ".X.....", ".XXXXX."},  // energy
    {"X......", ".X.....", "..X..X.", "...XX..", "..XXX..", ".XXXXX.", "XXXXXXX"},  // detector
}};

// The face colour of each item: weapons red, missiles orange, beams blue,
// bombs and the grab purple, the shield blue, energy yellow, the detector
// pale blue.
constexpr std::array<Run, 18> faces = {
    runs::reds,    runs::reds,   runs::orange, runs::orange, runs::reds,  runs::blues,
    runs::orange,  runs::orange, runs::orange, runs::purples, runs::purples, runs::purples,
    runs::blues,   runs::blues,  runs::blues,  runs::blues,  runs::yellow, runs::sky,
};

assets::Sprite badge(std::size_t item, std::uint32_t frame, std::uint32_t frames) {
    Figure f(16, 16);
    const Run& face = faces[item];
    const auto ring = f.part(runs::greys, 17), disc = f.part(face, face.count - 6);
    // Light faces carry a dark sign, dark faces a light one.
    const bool light = face.first == runs::yellow.first || face.first == runs::sky.first;
    f.ellipse(ring, 8, 8, 7.6, 7.6);
    f.ellipse(disc, 8, 8, 5.6, 5.6);
    const auto& sign = signs[item];
    for (std::int32_t y = 0; y < 7; ++y) {
        for (std::int32_t x = 0; x < 7; ++x) {
            if (sign[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] != 'X') continue;
            f.dot(x + 5, y + 5, light ? runs::greys.at(3) : runs::yellow.at(7));
        }
    }
    // The glint runs round the ring.
    constexpr std::array<std::array<std::int32_t, 2>, 4> glints = {{{3, 3}, {12, 3}, {12, 12}, {3, 12}}};
    const auto& glint = glints[(frame * 4 / std::max(frames, 1u)) % 4];
    f.dot(glint[0], glint[1], runs::greys.at(20));
    return f.render(ink);
}

// Salvage: a cut gem that sparkles.
assets::Sprite gem(std::size_t item, std::uint32_t frame) {
    constexpr std::array<Run, 6> stones = {runs::yellow, runs::steel, runs::grass, runs::reds, runs::blues, runs::purples};
    const Run& stone = stones[(item - 18) % stones.size()];
    Figure f(16, 16);
    const auto top = f.part(stone, stone.count - 2), left = f.part(stone, stone.count - 4);
    const auto right = f.part(stone, stone.count - 6);
    f.polygon(top, {8, 2, 13, 6, 3, 6});
    f.polygon(left, {3, 6, 8, 6, 8, 14.5});
    f.polygon(right, {8, 6, 13, 6, 8, 14.5});
    f.dot(5 + static_cast<std::int32_t>(frame % 4) * 2, 4 + static_cast<std::int32_t>(frame % 2), runs::greys.at(20));
    return f.render(ink);
}

// ---- Shots -------------------------------------------------------------------------

// A glowing ball: a hot core in a halo of `run`.
assets::Sprite ball(std::size_t size, const Run& run, double core) {
    Figure f(size, size);
    const double middle = static_cast<double>(size) / 2.0;
    const auto halo = f.part(run, run.count - 3), heart = f.part(runs::yellow, 7);
    f.ellipse(halo, middle, middle, middle - 0.2, middle - 0.2);
    f.ellipse(heart, middle, middle, core, core);
    return f.render();
}

// A missile flying up (or down), its flame flickering.
assets::Sprite missile(double width, double length, const Run& tip, std::uint32_t frame, bool down) {
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(length);
    Figure f(w, h);
    const double mid = width / 2.0;
    const auto body = f.part(runs::greys, 16), nose = f.part(tip, tip.count - 2);
    const double flame = frame % 2 == 0 ? 2.0 : 3.0;
    const double top = down ? flame : 0.0, bottom = down ? length : length - flame;
    f.rect(body, mid - 1.0, top + 2, mid + 1.0, bottom - 1);
    if (down) {
        f.polygon(nose, {mid - 1.0, bottom - 2.5, mid + 1.0, bottom - 2.5, mid, bottom});
    } else {
        f.polygon(nose, {mid - 1.0, top + 2.5, mid + 1.0, top + 2.5, mid, top});
    }
    const double fin = down ? top + 2 : bottom - 3;
    f.rect(body, 0, fin, width, fin + 1.5);
    assets::Sprite sprite = f.render();
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(flame); ++k) {
        const std::int32_t y = down ? static_cast<std::int32_t>(flame) - 1 - k : static_cast<std::int32_t>(h) - 1 - k;
        paint::put(sprite, static_cast<std::int32_t>(mid) - (w % 2 == 0 ? 1 : 0), y, runs::fire.at(2 + 2 * k));
        if (w % 2 == 0) paint::put(sprite, static_cast<std::int32_t>(mid), y, runs::fire.at(2 + 2 * k));
    }
    return sprite;
}

// A short bright bolt with a fading tail: the guns' tracers.
assets::Sprite bolt(std::size_t width, std::size_t length, const Run& run, std::uint32_t frame) {
    assets::Sprite sprite = assets::Sprite::blank(width, length);
    for (std::size_t y = 0; y < length; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const bool edge = width > 2 && (x == 0 || x + 1 == width);
            const auto fade = static_cast<std::int32_t>(y * 4 / length);
            if (edge && y < 1) continue;
            sprite.pixels[y * width + x] =
                edge ? run.at(static_cast<std::int32_t>(run.count) - 3 - fade) : runs::yellow.at(7 - fade / 2 - static_cast<std::int32_t>(frame % 2));
        }
    }
    return sprite;
}

// A ring of sparks turning from frame to frame.
assets::Sprite ring(std::size_t size, const Run& run, std::uint32_t frame) {
    Figure f(size, size);
    const double middle = static_cast<double>(size) / 2.0;
    const auto band = f.part(run, run.count - 4);
    f.ellipse(band, middle, middle, middle - 0.5, middle - 0.5);
    f.ellipse(-1, middle, middle, middle - 2.5, middle - 2.5);  // the middle stays see-through
    constexpr std::array<std::array<double, 2>, 4> spots = {{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};
    const auto& s = spots[frame % 4];
    const double r = middle - 1.2;
    f.dot(static_cast<std::int32_t>(middle + s[0] * r), static_cast<std::int32_t>(middle + s[1] * r), runs::yellow.at(7));
    return f.render();
}

// One piece of a beam, drawn again every three pixels down its length.
assets::Sprite beam_piece(const Run& run, std::uint32_t frame) {
    assets::Sprite sprite = assets::Sprite::blank(4, 4);
    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < 4; ++x) {
            const bool core = x == 1 || x == 2;
            const bool flicker = (x + y + static_cast<std::int32_t>(frame)) % 3 == 0;
            paint::put(sprite, x, y, core ? runs::yellow.at(flicker ? 7 : 6) : run.at(static_cast<std::int32_t>(run.count) - (flicker ? 1 : 3)));
        }
    }
    return sprite;
}

// The picture of a weapon's shot, by the game weapon number.
assets::Sprite weapon_shot(std::uint32_t weapon, std::uint32_t frame) {
    switch (weapon) {
        case 0: case 4: return bolt(2, 7, runs::orange, frame);  // guns
        case 1: return ball(7, runs::sky, frame % 2 == 0 ? 1.6 : 1.1);  // plasma
        case 2: return missile(3, 8, runs::reds, frame, false);
        case 3: return missile(5, 11, runs::reds, frame, false);
        case 6: case 7: return missile(4, 10, runs::reds, frame, false);
        case 8: return missile(4, 10, runs::grass, frame, false);
        case 9: return missile(6, 9, runs::greys, frame, true);  // the bomb falls away
        case 10: return ring(12, runs::purples, frame);
        case 11: return ball(12, runs::purples, 2.0 + (frame % 2));
        case 12: return ball(8, runs::purples, frame % 2 == 0 ? 2.0 : 1.4);
        case 13: return beam_piece(runs::sky, frame);
        case 14: return beam_piece(runs::reds, frame);
        default: return bolt(2, 6, runs::orange, frame);
    }
}

}  // namespace

std::optional<assets::Sprite> shot_or_item_sprite(std::uint32_t id) {
    // The enemy bullet pulses: a hot core in a red halo.
    if (id == 66006 || id == 66007) {
        Figure f(8, 8);
        const auto halo = f.part(runs::reds, 7), heart = f.part(runs::yellow, 6);
        f.ellipse(halo, 4, 4, id == 66006 ? 3.6 : 3.1, id == 66006 ? 3.6 : 3.1);
        f.ellipse(heart, 4, 4, 1.5, 1.5);
        return f.render(ink);
    }
    for (const auto& row : legacy_tables::objects()) {
        const std::uint32_t frames = std::max(row.frames, 1u);
        if (id < row.art || id >= row.art + frames) continue;
        const std::uint32_t frame = id - row.art;
        return row.index >= 18 ? gem(row.index, frame) : badge(row.index, frame, frames);
    }
    for (const auto& row : legacy_tables::weapons()) {
        const std::uint32_t frames = std::max(row.frames, 1u);
        if (row.art == 0 || id < row.art || id >= row.art + frames) continue;
        return weapon_shot(row.index, id - row.art);
    }
    for (const auto& [first, sprite] : enemy_shot_sprites()) {
        if (first == id) return sprite;
    }
    return std::nullopt;
}

std::vector<std::pair<std::uint32_t, assets::Sprite>> enemy_shot_sprites() {
    std::vector<std::pair<std::uint32_t, assets::Sprite>> out;
    // Sparks (66001), missiles (66004), beams (66113), plasma (66129) and
    // aimed rounds (66125), the way the enemies' guns fire them.
    for (std::uint32_t f = 0; f < 2; ++f) out.emplace_back(66001 + f, ball(5, runs::orange, 1.0 + 0.5 * f));
    for (std::uint32_t f = 0; f < 2; ++f) out.emplace_back(66004 + f, missile(4, 10, runs::reds, f, true));
    for (std::uint32_t f = 0; f < 4; ++f) out.emplace_back(66113 + f, beam_piece(runs::reds, f));
    for (std::uint32_t f = 0; f < 4; ++f) out.emplace_back(66125 + f, ball(6, runs::purples, 1.0 + 0.3 * (f % 2)));
    out.emplace_back(66129, ball(8, runs::purples, 2.0));
    return out;
}

Bytes table_picture(const GamePalette&, std::uint32_t id) {
    const auto sprite = shot_or_item_sprite(id);
    return picture_of(sprite ? *sprite : ball(6, runs::greys, 1.0));
}

Bytes enemy_picture(const GamePalette&, std::size_t library, std::size_t record, std::uint32_t frame,
                    const EnemyRecord& values) {
    return picture_of(enemy_sprite(library, record, frame, values));
}

}  // namespace synthetic
