#include <algorithm>
#include <array>

#include "synthetic/demo_art.hpp"
#include "synthetic/demo_campaign.hpp"
#include "synthetic/demo_paint.hpp"
#include "synthetic/demo_palette.hpp"

// The enemies' pictures, drawn by what their records say they are: bosses,
// ground vehicles and aircraft, each kind with its own silhouette, in strong
// colours with a dark outline so they stand out from the calm ground. All
// face down the screen, towards the player.
namespace synthetic {

namespace {

using paint::Figure;
using paint::Run;

constexpr std::uint16_t ink = 14;  // a near-black grey: outlines

struct Colours {
    Run body;
    Run trim;
};

// Aircraft colours by library, turned on by the record's position.
constexpr std::array<Colours, 4> air_colours = {{
    {runs::reds, runs::steel},
    {runs::purples, runs::steel},
    {runs::orange, runs::greys},
    {runs::steel, runs::reds},
}};
// Vehicles: drab bodies with a bright marking.
constexpr std::array<Colours, 4> ground_colours = {{
    {runs::olive, runs::reds},
    {runs::steel, runs::orange},
    {runs::earth, runs::yellow},
    {runs::greys, runs::purples},
}};

// The size a record asks the picture to be drawn at; none: the shape's own.
struct Box {
    std::size_t width = 0;
    std::size_t height = 0;
};

Figure canvas(std::size_t width, std::size_t height, Box box) {
    if (box.width == 0 || box.height == 0) return Figure(width, height);
    return Figure::stretched(width, height, box.width, box.height);
}

// The exhaust of a jet, flickering from frame to frame.
void exhaust(Figure& f, std::int32_t x, std::int32_t y, std::uint32_t frame) {
    f.dot(x, y, runs::fire.at(frame % 2 == 0 ? 1 : 3));
    f.dot(x, y - 1, runs::fire.at(frame % 2 == 0 ? 4 : 6));
}

// Wing-tip lights that blink.
void lights(Figure& f, std::int32_t left, std::int32_t right, std::int32_t y, std::uint32_t frame) {
    f.dot(left, y, frame % 2 == 0 ? runs::reds.at(8) : runs::reds.at(4));
    f.dot(right, y, frame % 2 == 0 ? runs::blues.at(15) : runs::blues.at(8));
}

// ---- Aircraft --------------------------------------------------------------------

assets::Sprite fighter(const Colours& c, std::uint32_t frame, Box box) {
    Figure f = canvas(24, 24, box);
    const auto body = f.part(c.body, 5), wing = f.part(c.body, 3), fin = f.part(c.trim, 6);
    const auto glass = f.part(runs::sky, 7);
    f.polygon(wing, {12, 8, 23, 3, 23, 8, 12, 16}, true);
    f.polygon(fin, {12, 1, 17, 0, 17, 3, 12, 6}, true);
    f.polygon(body, {12, 24, 13.8, 19, 14.2, 7, 13.6, 1, 12, 1}, true);
    f.ellipse(glass, 12, 17, 1.3, 2.6);
    exhaust(f, 11, 1, frame);
    exhaust(f, 12, 1, frame);
    lights(f, 1, 22, 5, frame);
    return f.render(ink);
}

assets::Sprite interceptor(const Colours& c, std::uint32_t frame, Box box) {
    Figure f = canvas(20, 24, box);
    const auto wing = f.part(c.body, 4), body = f.part(c.trim, 6), glass = f.part(runs::sky, 7);
    f.polygon(wing, {10, 22, 19.5, 3, 19.5, 6, 10, 4}, true);
    f.polygon(body, {10, 24, 11.4, 17, 11.6, 2, 10, 1}, true);
    f.ellipse(glass, 10, 15, 1.1, 2.4);
    exhaust(f, 9, 2, frame);
    exhaust(f, 10, 2, frame);
    return f.render(ink);
}

assets::Sprite bomber(const Colours& c, std::uint32_t frame, Box box) {
    Figure f = canvas(32, 28, box);
    const auto wing = f.part(c.body, 4), body = f.part(c.body, 6), pod = f.part(c.trim, 5);
    const auto tail = f.part(c.trim, 4), glass = f.part(runs::sky, 7);
    f.polygon(wing, {16, 10, 31.5, 9, 31.5, 13, 16, 17}, true);
    f.polygon(tail, {16, 1, 23, 0.5, 23, 3.5, 16, 6}, true);
    f.polygon(body, {16, 28, 18.5, 22, 18.5, 3, 16, 1}, true);
    f.ellipse(pod, 8.5, 14, 1.8, 4);
    f.ellipse(pod, 23.5, 14, 1.8, 4);
    f.ellipse(glass, 16, 24.5, 1.5, 2);
    exhaust(f, 8, 10, frame);
    exhaust(f, 23, 10, frame);
    lights(f, 1, 30, 10, frame);
    return f.render(ink);
}

// A helicopter: its rotor turns from frame to frame.
assets::Sprite gunship(const Colours& c, std::uint32_t frame, std::uint32_t frames, Box box) {
    Figure f = canvas(24, 24, box);
    const auto body = f.part(c.body, 5), boom = f.part(c.body, 3), glass = f.part(runs::sky, 7);
    const auto blade = f.part(runs::greys, 6);
    f.line(boom, 12, 12, 12, 1, 2.2);
    f.line(boom, 9, 2, 15, 2, 1.6);
    f.ellipse(body, 12, 14, 4.5, 7.5);
    f.ellipse(glass, 12, 18.5, 2.6, 2.6);
    // The two blades cross; each frame turns them an eighth of a turn.
    constexpr std::array<std::array<double, 2>, 2> turns = {{{1.0, 0.0}, {0.7, 0.7}}};
    const auto& d = turns[(frame + (frames == 1 ? 1 : 0)) % 2];
    f.line(blade, 12 - 11 * d[0], 13 - 11 * d[1], 12 + 11 * d[0], 13 + 11 * d[1], 1.4);
    f.line(blade, 12 - 11 * d[1], 13 + 11 * d[0], 12 + 11 * d[1], 13 - 11 * d[0], 1.4);
    f.dot(12, 13, runs::greys.at(2));
    return f.render(ink);
}

// A disc with lights running round its rim.
assets::Sprite saucer(const Colours& c, std::uint32_t frame, Box box) {
    Figure f = canvas(22, 22, box);
    const auto disc = f.part(c.trim, 6), ring = f.part(c.body, 4), dome = f.part(runs::sky, 8);
    f.ellipse(disc, 11, 11, 10.5, 10.5);
    f.ellipse(ring, 11, 11, 7, 7);
    f.ellipse(dome, 11, 11, 4, 4);
    constexpr std::array<std::array<std::int32_t, 2>, 8> rim = {
        {{11, 2}, {17, 5}, {19, 11}, {17, 17}, {11, 19}, {5, 17}, {2, 11}, {5, 5}}};
    for (std::size_t i = 0; i < rim.size(); ++i) {
        const bool lit = (i + frame) % 4 == 0;
        f.dot(rim[i][0], rim[i][1], lit ? runs::yellow.at(7) : runs::yellow.at(2));
    }
    return f.render(ink);
}

// The boss of the air: a wide flying wing with four engines.
assets::Sprite fortress(const Colours& c, std::uint32_t frame, Box box) {
    Figure f = canvas(56, 44, box);
    const auto wing = f.part(c.body, 4), body = f.part(c.body, 6), engine = f.part(c.trim, 5);
    const auto glass = f.part(runs::sky, 7), stripe = f.part(runs::yellow, 5);
    f.polygon(wing, {28, 10, 55.5, 20, 55.5, 26, 44, 24, 28, 30}, true);
    f.polygon(body, {28, 44, 33, 36, 34, 8, 30, 1, 28, 1}, true);
    for (const double x : {14.0, 21.0, 35.0, 42.0}) f.ellipse(engine, x, 22, 2.6, 6.5);
    f.rect(stripe, 24, 30, 32, 32);
    f.ellipse(glass, 28, 38, 2.4, 3);
    for (const std::int32_t x : {14, 21, 34, 41}) exhaust(f, x, 15, frame);
    lights(f, 1, 54, 21, frame);
    return f.render(ink);
}

// ---- Vehicles --------------------------------------------------------------------

// Tracks whose links move from frame to frame.
void tracks(Figure& f, std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom,
            std::int32_t width, std::uint32_t frame) {
    const auto track = f.part(runs::greys, 4);
    f.rect(track, left, top, left + width, bottom);
    f.rect(track, right - width, top, right, bottom);
    for (std::int32_t y = top + 1; y < bottom - 1; ++y) {
        if ((y + static_cast<std::int32_t>(frame) * 2) % 4 != 0) continue;
        for (std::int32_t x = left + 1; x < left + width - 1; ++x) f.dot(x, y, runs::greys.at(1));
        for (std::int32_t x = right - width + 1; x < right - 1; ++x) f.dot(x, y, runs::greys.at(1));
    }
}

assets::Sprite tank(const Colours& c, std::uint32_t frame, Box box) {
    Figure f = canvas(24, 24, box);
    tracks(f, 2, 22, 2, 22, 5, frame);
    const auto hull = f.part(c.body, 4), turret = f.part(c.body, 6), gun = f.part(runs::greys, 7);
    const auto mark = f.part(c.trim, 6);
    f.rect(hull, 6, 4, 18, 20);
    f.rect(mark, 7, 5, 17, 6.5);
    f.line(gun, 12, 12, 12, 23.5, 2);
    f.ellipse(turret, 12, 11, 4.6, 4.6);
    return f.render(ink);
}

// A gun emplacement that does not move: an armoured octagon with two barrels.
assets::Sprite emplacement(const Colours& c, std::uint32_t frame, Box box) {
    Figure f = canvas(22, 22, box);
    const auto base = f.part(c.body, 4), dome = f.part(c.body, 6), gun = f.part(runs::greys, 7);
    f.polygon(base, {11, 1, 16, 1, 21, 6, 21, 16, 16, 21, 11, 21}, true);
    f.line(gun, 9, 11, 9, 21.5, 1.6);
    f.line(gun, 13, 11, 13, 21.5, 1.6);
    f.ellipse(dome, 11, 10, 5, 5);
    f.dot(11, 5, frame % 2 == 0 ? runs::reds.at(8) : runs::reds.at(3));
    return f.render(ink);
}

// An unarmed carrier: a long body on wheels, its cab at the front.
assets::Sprite carrier(const Colours& c, std::uint32_t frame, Box box) {
    Figure f = canvas(20, 26, box);
    const auto wheel = f.part(runs::greys, 3), body = f.part(c.body, 5), cab = f.part(c.body, 7);
    const auto mark = f.part(c.trim, 6), glass = f.part(runs::sky, 6);
    for (const double y : {5.0, 11.0, 19.0}) {
        f.rect(wheel, 1, y, 4, y + 4);
        f.rect(wheel, 16, y, 19, y + 4);
    }
    f.rect(body, 3, 1, 17, 17);
    f.rect(cab, 4, 17, 16, 25);
    f.rect(glass, 5, 22, 15, 24);
    f.rect(mark, 6, 7, 14, 10);
    for (std::int32_t y = 2; y < 17; y += 3) f.dot(10, y, runs::greys.at(frame % 2 == 0 ? 5 : 7));
    return f.render(ink);
}

// Tracks carrying a box of four missiles.
assets::Sprite launcher(const Colours& c, std::uint32_t frame, Box box) {
    Figure f = canvas(24, 24, box);
    tracks(f, 2, 22, 3, 21, 4, frame);
    const auto hull = f.part(c.body, 4), rack = f.part(c.body, 6), tip = f.part(c.trim, 6);
    f.rect(hull, 5, 4, 19, 20);
    f.rect(rack, 7, 7, 17, 19);
    for (const double x : {9.5, 14.5}) {
        for (const double y : {10.0, 15.5}) f.ellipse(tip, x, y, 1.6, 1.6);
    }
    return f.render(ink);
}

// The boss on the ground: a crawler on four tracks with a great twin gun.
assets::Sprite crawler(const Colours& c, std::uint32_t frame, Box box) {
    Figure f = canvas(48, 48, box);
    tracks(f, 1, 15, 3, 45, 6, frame);
    tracks(f, 33, 47, 3, 45, 6, frame);
    const auto hull = f.part(c.body, 4), deck = f.part(c.body, 5), turret = f.part(c.body, 6);
    const auto gun = f.part(runs::greys, 7), mark = f.part(c.trim, 6);
    f.rect(hull, 7, 5, 41, 43);
    f.rect(deck, 11, 8, 37, 40);
    f.rect(mark, 12, 9, 36, 11);
    f.line(gun, 21, 22, 21, 47.5, 3);
    f.line(gun, 27, 22, 27, 47.5, 3);
    f.ellipse(turret, 24, 22, 9, 9);
    f.dot(24, 16, frame % 2 == 0 ? runs::reds.at(8) : runs::reds.at(3));
    return f.render(ink);
}

}  // namespace

EnemyLook enemy_look(std::size_t library, std::size_t record, const EnemyRecord& values) {
    // The campaign's own kinds say what they are.
    if (const auto kind = enemy_kind(values)) {
        switch (*kind) {
            case EnemyKind::scout: return EnemyLook::saucer;
            case EnemyKind::fighter: return EnemyLook::fighter;
            case EnemyKind::diver: return EnemyLook::gunship;  // it hovers before it dives
            case EnemyKind::bomber: return EnemyLook::bomber;
            case EnemyKind::tank: return EnemyLook::tank;
            case EnemyKind::turret: return EnemyLook::emplacement;
            case EnemyKind::boss: return EnemyLook::fortress;
        }
    }
    const auto& v = values.values;
    const bool boss = v[12] != 0;
    const bool ground = v[21] >= 3;
    const std::size_t turn = library + record;
    if (ground) {
        if (boss) return EnemyLook::crawler;
        if (v[22] <= 0) return EnemyLook::carrier;
        if (v[18] <= 0) return EnemyLook::emplacement;
        return turn % 2 == 0 ? EnemyLook::tank : EnemyLook::launcher;
    }
    if (boss) return EnemyLook::fortress;
    if (v[13] >= 60) return EnemyLook::bomber;
    if (v[18] >= 5) return EnemyLook::interceptor;
    constexpr std::array<EnemyLook, 3> others = {EnemyLook::fighter, EnemyLook::gunship, EnemyLook::saucer};
    return others[turn % others.size()];
}

assets::Sprite enemy_sprite(std::size_t library, std::size_t record, std::uint32_t frame, const EnemyRecord& values) {
    const auto frames = static_cast<std::uint32_t>(std::clamp(values.values[7], 1, 4));
    // The campaign's kinds are drawn at the size their records give (their
    // box in flight), each kind in a colour of its own that turns from
    // sector to sector; other records by their place in the library.
    Box box;
    std::size_t turn = (library + record - 1) % 4;
    if (const auto kind = enemy_kind(values)) {
        box = {static_cast<std::size_t>(std::max(values.values[demo_value::width], 1)),
               static_cast<std::size_t>(std::max(values.values[demo_value::height], 1))};
        turn = library == boss_library ? record % 4 : (library - 1 + static_cast<std::size_t>(*kind)) % 4;
    }
    const Colours& air = air_colours[turn];
    const Colours& ground = ground_colours[turn];
    switch (enemy_look(library, record, values)) {
        case EnemyLook::fighter: return fighter(air, frame, box);
        case EnemyLook::interceptor: return interceptor(air, frame, box);
        case EnemyLook::bomber: return bomber(air, frame, box);
        case EnemyLook::gunship: return gunship(air, frame, frames, box);
        case EnemyLook::saucer: return saucer(air, frame, box);
        case EnemyLook::fortress: return fortress(air, frame, box);
        case EnemyLook::tank: return tank(ground, frame, box);
        case EnemyLook::emplacement: return emplacement(ground, frame, box);
        case EnemyLook::carrier: return carrier(ground, frame, box);
        case EnemyLook::launcher: return launcher(ground, frame, box);
        case EnemyLook::crawler: return crawler(ground, frame, box);
    }
    return fighter(air, frame, box);
}

}  // namespace synthetic
