/*
 * Draws the flight view's placeholder pictures in code and registers them in a GameData catalog.
 * `FlightPictures::standard` renders each animation frame, HUD digit, banner, icon, ship bank and
 * the countdown with the local painters (`blast`, `disc`, `digit`, `banner`, `ship`). Every colour
 * is chosen by `nearest_index` against the given palette, and the results are keyed by catalog id
 * together with their paths. `set` swaps a sprite in place, and `write_into` copies into the data
 * only the ids it does not list yet, so anything added earlier wins. `add_flight_data` relies on
 * that order: palette, fonts and `extra` go first, the flight pictures last.
 */
#include "synthetic/flight_pictures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "assets/catalog_names.hpp"
#include "render/canvas.hpp"
#include "render/font.hpp"
#include "synthetic/demo_art.hpp"
#include "synthetic/demo_paint.hpp"
#include "synthetic/font_file.hpp"
#include "synthetic/hd_pack.hpp"

namespace synthetic {

namespace {

// Consecutive pictures of one animation: first id and last frame offset.
struct Animation {
    // Id of frame 0; frame f of the animation has id first + f.
    std::uint32_t first = 0;
    // Offset of the final frame, so an animation has last + 1 frames.
    std::uint32_t last = 0;
    // Half the side of each frame: its pictures are 2 * radius + 1 pixels square.
    std::size_t radius = 8;
};

// Explosions and the visual effects that are pictures.
constexpr std::array<Animation, 19> blasts = {{
    {0x10164, 41, 15}, {0x1027D, 34, 8}, {0x101E5, 11, 12}, {0x101D8, 12, 10}, {0x101FC, 13, 8},
    {0x102A0, 15, 14}, {0x101AE, 11, 9},  {0x101F5, 6, 5},   {0x10213, 9, 7},   {0x10252, 25, 6},
    {0x1026C, 16, 5},  {0x10229, 3, 4},   {0x1019C, 8, 3},   {0x101A5, 8, 3},   {0x1018E, 13, 6},
    {0x101C7, 3, 4},   {0x101F1, 3, 5},   {0x10239, 7, 4},   {0x10245, 3, 4},
}};
// Glows only shape the area they brighten.
constexpr std::array<Animation, 4> glows = {{{0x10225, 3, 8}, {0x1020E, 4, 7}, {0x1022D, 3, 6}, {0x10249, 3, 6}}};

// Digits 0 to 9 take ten consecutive ids from here.
constexpr std::uint32_t first_digit = 0x10005;
constexpr std::uint32_t score_label = 0x1000F;
constexpr std::uint32_t low_shield_warning = 0x10010;
constexpr std::uint32_t shield_loss_warning = 0x10011;
constexpr std::uint32_t mega_bomb_icon = 0x102DF;
constexpr std::uint32_t super_shield_icon = 0x102E0;

// An explosion of `radius`: a ragged fireball that swells quickly, burns
// down from white through yellow and orange to red, and leaves smoke that
// thins away. `hot` runs from the hottest colour down, `smoke` from light to
// dark.
assets::Sprite blast(std::size_t radius, std::uint32_t frame, std::uint32_t frames, const std::vector<std::uint16_t>& hot,
                     const std::vector<std::uint16_t>& smoke, std::uint32_t seed) {
    const std::size_t side = 2 * radius + 1;
    assets::Sprite sprite = assets::Sprite::blank(side, side);
    // Fraction of the animation elapsed; the max keeps a zero frame count from dividing by zero.
    const double progress = static_cast<double>(frame) / static_cast<double>(std::max(frames, 1u));
    const double r = static_cast<double>(radius);
    // The fireball starts at 35% of the radius and reaches the full radius by progress 0.4. For
    // radius 8, frame 0 gives 2.8, and from progress 0.4 on it gives 8.
    const double size = r * (0.35 + 0.65 * std::min(1.0, 2.5 * progress));
    // Noise cell size: a third of the radius, but at least 2; radius 8 gives 8 / 3 = 2.
    const auto cell = static_cast<std::int32_t>(std::max<std::size_t>(2, radius / 3));
    for (std::size_t y = 0; y < side; ++y) {
        for (std::size_t x = 0; x < side; ++x) {
            const double dx = static_cast<double>(x) - r, dy = static_cast<double>(y) - r;
            const double puff = paint::fractal(static_cast<double>(x), static_cast<double>(y), cell, seed);
            // Distance from the centre in units of the current size, roughened by the noise;
            // pixels beyond 1.0 stay as `blank` made them.
            const double distance = std::sqrt(dx * dx + dy * dy) / std::max(size, 0.5) + 0.45 * (puff - 0.5);
            if (distance > 1.0) continue;
            // The heat falls off outwards and over time; smoke takes over where it is gone.
            const double heat = (1.0 - distance) * 1.5 - progress * 2.4;
            if (heat > 0.05) {
                // Less heat picks later, cooler entries, and the clamp to 0.999 keeps the index
                // below hot.size(). With six fire colours, the centre at progress 0.5 has heat 1.5
                // - 1.2 = 0.3, so the level is 0.7 * 6 = 4.2 and the colour is hot[4].
                const double level = std::clamp(1.0 - heat, 0.0, 0.999) * static_cast<double>(hot.size());
                sprite.pixels[y * side + x] = hot[static_cast<std::size_t>(level)];
            } else if (puff > 0.3 + 0.7 * progress) {
                // Sooty at first, paler as it thins.
                const double level = std::clamp(0.9 - progress * 0.7 + 0.2 * distance, 0.0, 0.999);
                // Early on the level is near 0.9, at the dark end of `smoke`. It falls by 0.7 over
                // the animation, and pixels further out sit a little darker. The rising puff
                // threshold above leaves fewer smoke pixels as progress grows.
                sprite.pixels[y * side + x] = smoke[static_cast<std::size_t>(level * static_cast<double>(smoke.size()))];
            }
        }
    }
    return sprite;
}

// A seven-segment digit on a dark plate, 7 x 9.
assets::Sprite digit(int value, std::uint8_t plate, std::uint8_t lit) {
    // Segments a to g of each digit.
    constexpr std::array<std::uint8_t, 10> segments = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    // `value` indexes the ten entries, so it must be 0 to 9; each set bit of `on` lights one bar.
    const std::uint8_t on = segments[static_cast<std::size_t>(value)];
    assets::Sprite sprite{7, 9, std::vector<std::uint16_t>(63, plate)};
    const auto light = [&](std::size_t x, std::size_t y) { sprite.pixels[y * 7 + x] = lit; };
    // Bits 0x01, 0x40 and 0x08 light the bars on rows 1, 4 and 7 across columns 2 to 4.
    for (std::size_t i = 2; i <= 4; ++i) {
        if (on & 0x01) light(i, 1);
        if (on & 0x40) light(i, 4);
        if (on & 0x08) light(i, 7);
    }
    // Bits 0x20 and 0x02 light the upper bars in columns 1 and 5 on rows 2 and 3, and 0x10 and
    // 0x04 the lower ones on rows 5 and 6. The corner pixels between bars stay plate.
    for (std::size_t j = 2; j <= 3; ++j) {
        if (on & 0x20) light(1, j);
        if (on & 0x02) light(5, j);
        if (on & 0x10) light(1, j + 3);
        if (on & 0x04) light(5, j + 3);
    }
    return sprite;
}

// A filled circle in a 2 * radius + 1 square with a rim band about 1.2 pixels wide, leaving the
// corners blank. The 0.3 slack takes in pixels exactly `radius` away: radius 5 gives r 5.3, with
// rim wherever the distance exceeds 4.1.
assets::Sprite disc(std::size_t radius, std::uint8_t fill, std::uint8_t rim) {
    const std::size_t side = 2 * radius + 1;
    assets::Sprite sprite = assets::Sprite::blank(side, side);
    const auto r = static_cast<double>(radius) + 0.3;
    for (std::size_t y = 0; y < side; ++y) {
        for (std::size_t x = 0; x < side; ++x) {
            const double dx = static_cast<double>(x) - static_cast<double>(radius);
            const double dy = static_cast<double>(y) - static_cast<double>(radius);
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d <= r) sprite.pixels[y * side + x] = d > r - 1.2 ? rim : fill;
        }
    }
    return sprite;
}

// Text in the small test font on a plate.
assets::Sprite banner(std::string_view text, std::uint8_t plate, std::uint8_t ink) {
    // The small font is built and decoded again on every call.
    const render::BitmapFont font = render::BitmapFont::decode(small_font().bytes());
    // Two columns of plate on each side of the text.
    const auto width = static_cast<std::size_t>(font.text_width(text)) + 4;
    // The canvas is 8 columns wider than the sprite; those columns are dropped in the copy below.
    render::Canvas canvas(width + 8, 9, 1);
    canvas.clear(render::nothing);
    canvas.rect(0, 0, static_cast<std::int32_t>(width), 9, plate);
    // Glyph rows use 1 + row; a colour above 256 paints them all with one value.
    font.text(canvas, 2, 2, text, static_cast<std::uint16_t>(257));
    assets::Sprite sprite{width, 9, {}};
    for (std::size_t y = 0; y < 9; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            // Only x below `width` is copied; pixels the text painted with 257 become `ink`, and
            // the rest keep their canvas value.
            const std::uint16_t value = canvas.at(x, y);
            sprite.pixels.push_back(value == 257 ? ink : value);
        }
    }
    return sprite;
}

// A 32 x 32 fighter, nose up, banked by `bank` (3 level): as it rolls the
// wings shorten and the engines, under the flames, draw together. `body`,
// `wing` and `trim` are shades from dark to light.
assets::Sprite ship(std::int32_t bank, const std::vector<std::uint16_t>& body, const std::vector<std::uint16_t>& wing,
                    const std::vector<std::uint16_t>& trim, const std::vector<std::uint16_t>& glass, std::uint16_t ink,
                    std::int32_t scale) {
    constexpr std::array<double, 7> flame_offsets = {0, 1, 2, 3, 2, 1, 0};
    // `roll` runs from -3 to 3, with 0 level for bank 3.
    const std::int32_t roll = bank - 3;
    // Wingtip distance from the centre line: 14 when level, 14 - 4.8 = 9.2 at bank 0 or 6.
    const double span = 14.0 - 1.6 * std::abs(roll);
    // The engines sit over the two flames the flight view draws.
    const double off = flame_offsets[static_cast<std::size_t>(std::clamp(bank, 0, 6))];
    paint::Figure f(32, 32, scale);
    // The wing turned to the light is the brighter one.
    const auto left_wing = f.part(wing, 4 + (roll > 0 ? 1 : roll < 0 ? -1 : 0));
    const auto right_wing = f.part(wing, 4 - (roll > 0 ? 1 : roll < 0 ? -1 : 0));
    const auto hull = f.part(body, 5), pods = f.part(body, 3), stripe = f.part(trim, 5), canopy = f.part(glass, 4);
    // Each wing runs from the root edge (16, 12)-(16, 22) out to a tip edge at x = 16 ± span
    // between y 21 and 24; the stripes lie just inside the tips.
    f.polygon(left_wing, {16, 12, 16 - span, 21, 16 - span, 24, 16, 22});
    f.polygon(right_wing, {16, 12, 16 + span, 21, 16 + span, 24, 16, 22});
    f.polygon(stripe, {16 - span + 0.5, 20.5, 16 - span + 3.5, 18.8, 16 - span + 3.5, 23.5, 16 - span + 0.5, 23.8});
    f.polygon(stripe, {16 + span - 0.5, 20.5, 16 + span - 3.5, 18.8, 16 + span - 3.5, 23.5, 16 + span - 0.5, 23.8});
    // Pods are 3 wide and run from y 21 to 31.5, centred at 16 - off - 1 and 16 + off.
    f.rect(pods, 16 - off - 2.5, 21, 16 - off + 0.5, 31.5);
    f.rect(pods, 16 + off - 1.5, 21, 16 + off + 1.5, 31.5);
    f.polygon(hull, {16, 1, 18.2, 6, 19.2, 13, 19.4, 25, 18, 30, 16, 30}, true);
    f.polygon(stripe, {14.6, 16, 17.4, 16, 17.4, 18, 14.6, 18});
    f.ellipse(canopy, 16, 10, 1.7, 3.6);
    return f.render(ink);
}

}  // namespace

assets::Sprite flight_ship(const GamePalette& palette, std::size_t set, std::int32_t bank, std::int32_t scale) {
    const auto pick = [&](int r, int g, int b) { return nearest_index(palette, r, g, b); };
    // Shades of a colour from dark to light.
    const auto shades = [&](int r, int g, int b) {
        std::vector<std::uint16_t> ramp;
        // Eight shades, each channel 5 lower per step: k = 7 gives the colour minus 35 and k = 0
        // the colour itself. Negative channels are passed on as they are, and nearest_index just
        // finds the closest entry.
        for (int k = 7; k >= 0; --k) ramp.push_back(pick(r - 5 * k, g - 5 * k, b - 5 * k));
        return ramp;
    };
    // The craft in silver with orange trim, the alternate one in sand with
    // red, its flash all white.
    constexpr std::array<std::array<std::array<int, 3>, 3>, 3> colours = {{
        {{{54, 58, 63}, {46, 50, 56}, {63, 40, 8}}},
        {{{63, 52, 34}, {56, 44, 28}, {63, 16, 8}}},
        {{{63, 63, 63}, {63, 63, 63}, {63, 63, 63}}},
    }};
    // `at` throws std::out_of_range for a set above 2.
    const auto& [body, wing, trim] = colours.at(set);
    const auto ramp = [&](const std::array<int, 3>& c) { return shades(c[0], c[1], c[2]); };
    // The glass is a blue ramp, except in the flash set, where it is the same white as everything
    // else.
    return ship(bank, ramp(body), ramp(wing), ramp(trim), set == 2 ? ramp(body) : shades(20, 44, 63), pick(4, 5, 7),
                scale);
}

// Squared RGB distance, searched over the first 240 entries only, so a higher index is never
// returned. On a tie the lower index wins, because only a strictly smaller distance replaces the
// best.
std::uint8_t nearest_index(const GamePalette& palette, int r, int g, int b) {
    std::uint8_t best = 0;
    int best_distance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < 240; ++i) {
        const auto& c = palette.colours[i];
        const int distance = (c[0] - r) * (c[0] - r) + (c[1] - g) * (c[1] - g) + (c[2] - b) * (c[2] - b);
        if (distance < best_distance) {
            best_distance = distance;
            best = static_cast<std::uint8_t>(i);
        }
    }
    return best;
}

// A zero width or height gives an empty pixel list.
assets::Sprite solid_picture(std::size_t width, std::size_t height, std::uint16_t colour) {
    return assets::Sprite{width, height, std::vector<std::uint16_t>(width * height, colour)};
}

FlightPictures FlightPictures::standard(const GamePalette& palette) {
    const auto pick = [&](int r, int g, int b) { return nearest_index(palette, r, g, b); };
    FlightPictures set;
    // insert_or_assign means a later picture under the same id replaces the earlier one, path
    // included.
    const auto add = [&](std::uint32_t id, assets::Sprite sprite) {
        set.pictures.insert_or_assign(id, Entry{fmt::format("flight/F{:05X}.PIC", id), std::move(sprite)});
    };

    // Hottest first, as `blast` expects. `smoke` runs from light to dark, and `cold` colours the
    // beam heads.
    const std::vector<std::uint16_t> fire = {pick(63, 63, 50), pick(63, 60, 24), pick(63, 46, 8),
                                             pick(60, 28, 4),  pick(48, 12, 4),  pick(30, 6, 4)};
    const std::vector<std::uint16_t> smoke = {pick(40, 38, 36), pick(30, 29, 28), pick(20, 19, 19), pick(12, 12, 12)};
    const std::vector<std::uint16_t> cold = {pick(56, 63, 63), pick(40, 56, 63), pick(20, 40, 63), pick(10, 18, 50)};
    for (std::size_t a = 0; a < blasts.size(); ++a) {
        const Animation& animation = blasts[a];
        // These two animations are beam heads, drawn as pulsing discs instead of explosions.
        const bool beam = animation.first == 0x10239 || animation.first == 0x10245;
        // Frames 0 to last inclusive. Explosion frame f gets progress f / (last + 1) and the
        // animation's index as its noise seed, so frames of one animation share noise while
        // animations differ. A beam of radius 4 alternates discs of radius 3 and 4.
        for (std::uint32_t f = 0; f <= animation.last; ++f) {
            // Beam heads glow steadily, a little larger every other frame.
            add(animation.first + f, beam ? disc(animation.radius - 1 + f % 2, cold[0], cold[2])
                                          : blast(animation.radius, f, animation.last + 1, fire, smoke,
                                                  static_cast<std::uint32_t>(a)));
        }
    }
    for (const Animation& animation : glows) {
        for (std::uint32_t f = 0; f <= animation.last; ++f) {
            // Glows alternate between their radius and one less, with white fill and rim.
            add(animation.first + f, disc(animation.radius - f % 2, pick(63, 63, 63), pick(63, 63, 63)));
        }
    }

    // The enemies' shots that the weapon table does not list.
    for (auto& [id, sprite] : enemy_shot_sprites()) add(id, std::move(sprite));

    // One dark plate is shared by the ten digits and the score label.
    const std::uint8_t plate = pick(4, 6, 8);
    for (int d = 0; d < 10; ++d) add(first_digit + static_cast<std::uint32_t>(d), digit(d, plate, pick(20, 63, 24)));
    add(score_label, banner("$", plate, pick(63, 56, 10)));
    add(low_shield_warning, banner("LOW SHIELD", pick(40, 34, 0), pick(63, 63, 40)));
    add(shield_loss_warning, banner("SHIELD LOST", pick(44, 4, 4), pick(63, 63, 63)));
    add(super_shield_icon, disc(5, pick(16, 36, 63), pick(50, 60, 63)));
    add(mega_bomb_icon, disc(5, pick(12, 12, 14), pick(63, 40, 8)));

    const std::array<std::pair<std::uint32_t, std::string_view>, 3> sets = {{
        {ship_id, assets::names::ship_pictures},
        {alternate_ship_id, assets::names::alternate_ship_pictures},
        {flash_ship_id, assets::names::alternate_ship_flash_pictures},
    }};
    for (std::size_t s = 0; s < sets.size(); ++s) {
        const auto [first, name] = sets[s];
        for (std::int32_t bank = 0; bank < 7; ++bank) {
            // Bank 0 keeps the catalog name. Other banks cut it at its first '.' and append
            // _bank.PIC, so NAME.PIC becomes flight/NAME_2.PIC for bank 2; a name without '.' is
            // kept whole.
            const std::string path = bank == 0 ? fmt::format("flight/{}", name)
                                               : fmt::format("flight/{}_{}.PIC", name.substr(0, name.find('.')), bank);
            // Each set uses ids first to first + 6; the sets' first ids are 8 apart, so the banks
            // do not collide.
            set.pictures.insert_or_assign(first + static_cast<std::uint32_t>(bank),
                                          Entry{path, flight_ship(palette, s, bank)});
        }
    }
    // The countdown is a radius 7 disc, teal with a white rim.
    set.pictures.insert_or_assign(countdown_id, Entry{fmt::format("flight/{}", assets::names::pickup_countdown_picture),
                                                      disc(7, pick(10, 50, 50), pick(63, 63, 63))});
    return set;
}

void add_flight_data(GameData& data, const GamePalette& palette, const FlightPictures& flight,
                     const std::map<std::uint32_t, assets::Sprite>& extra) {
    // Fixed ids for the palette and both fonts; both fonts are written with the same small font
    // bytes.
    data.add(0x10, fmt::format("{}", assets::names::palette), palette.bytes());
    data.add(0x11, fmt::format("fonts/{}", assets::names::system_font), small_font().bytes());
    data.add(0x12, fmt::format("fonts/{}", assets::names::second_font), small_font().bytes());
    // The extras go in before the flight pictures, so a flight picture whose id they already use
    // is skipped.
    for (const auto& [id, sprite] : extra) data.add(id, fmt::format("pics/T{:05X}.PIC", id), picture_of(sprite));
    flight.write_into(data);
}

FlightPictures& FlightPictures::set(std::uint32_t id, assets::Sprite sprite) {
    // `at` throws std::out_of_range for an id not in the map, so `set` never adds a picture.
    pictures.at(id).sprite = std::move(sprite);
    return *this;
}

void FlightPictures::write_into(GameData& data) const {
    for (const auto& [id, entry] : pictures) {
        // `has` is a linear search of the ids listed so far.
        if (!data.has(id)) data.add(id, entry.path, picture_of(entry.sprite));
    }
}

}  // namespace synthetic
