/*
 * Generates a synthetic movie catalog and adds it to GameData. The constructor fills in twelve
 * animations with frame counts, two logos with palettes, a score and one sound patch. Tests may
 * then edit those fields, replace frames or name entries to leave out before calling write or
 * write_into. Catalog ids and tags come from an animation's position in `animations`, so
 * reordering the vector shifts both. Frames that are not replaced are drawn by movie_frame, which
 * paints the frame number and tag into the picture.
 */
#include "synthetic/movie_data.hpp"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "assets/catalog_names.hpp"
#include "synthetic/audio_writers.hpp"
#include "synthetic/pictures.hpp"
#include "synthetic/writers.hpp"

namespace synthetic {

namespace {

namespace names = assets::names;

constexpr std::uint16_t screen_width = 320;
constexpr std::uint8_t sky = 130;
constexpr std::uint8_t ground = 100;
constexpr std::uint32_t ground_row = 150;
constexpr std::uint32_t ship_row = 92;
constexpr std::uint32_t ship_size = 16;
constexpr std::uint32_t ship_step = 8;

// Animation i starts at 0x5000 + i x 0x80, so each animation has 128 ids for its frames; the
// longest here has 39.
constexpr std::uint32_t first_animation_id = 0x5000;
constexpr std::uint32_t animation_spacing = 0x80;

std::string frame_path(std::string_view name, std::uint32_t n) {
    // Frame 0 has no suffix and later frames add ".n", e.g. "movies/NAME" then "movies/NAME.3".
    return n == 0 ? fmt::format("movies/{}", name) : fmt::format("movies/{}.{}", name, n);
}

}  // namespace

Bytes movie_frame(std::uint32_t n, std::uint8_t tag) {
    ByteWriter out;
    auto span = [&](std::uint32_t offset, const Bytes& pixels) {
        // Each span is four 16-bit values, the last two its start offset in the 320-wide picture
        // and its pixel count, then the pixels; the largest offset used, 150 x 320 = 48000, fits
        // in 16 bits.
        out.u16(1).u16(0).u16(static_cast<std::uint16_t>(offset)).u16(static_cast<std::uint16_t>(pixels.size()));
        out.bytes(pixels);
    };
    if (n == 0) {
        // Only frame 0 carries the sky byte and the ground span, rows 150 to 199, which is 50 x
        // 320 = 16000 pixels.
        out.u8(sky);
        span(ground_row * screen_width, Bytes((200 - ground_row) * screen_width, ground));
    }
    // The ship at column x, and the sky where it stood a frame before.
    const assets::Sprite ship = ship_sprite(ship_size, 192);
    // x wraps modulo 320 - 16 - 8 = 296: frame 0 gives 8, frame 1 gives 16, frame 36 gives 296 %
    // 296 = 0, and frame 37 gives 8 again.
    const std::uint32_t x = (8 + n * ship_step) % (screen_width - ship_size - ship_step);
    // From is normally x - 8, so the span also covers the 8 columns the ship left; on frame 0, or
    // when x has wrapped to 0, it starts at x.
    const std::uint32_t from = n == 0 || x < ship_step ? x : x - ship_step;
    for (std::uint32_t r = 0; r < ship_size; ++r) {
        // Each row span is 24 pixels wide (16 on frame 0 or after a wrap), sky-filled, with opaque
        // ship pixels laid over it.
        Bytes pixels(x + ship_size - from, sky);
        for (std::uint32_t c = 0; c < ship_size; ++c) {
            const std::uint16_t v = ship.pixels[r * ship_size + c];
            if (v != assets::transparent) pixels[x - from + c] = static_cast<std::uint8_t>(v);
        }
        span((ship_row + r) * screen_width + from, pixels);
    }
    // The last span writes two pixels at offset 0; the cast keeps only the low 8 bits of n, so
    // frame 256 would read as 0.
    span(0, {static_cast<std::uint8_t>(n), tag});
    // A zero 16-bit value and six zero bytes close the frame after the last span.
    out.u16(0).zeros(6);
    return out.take();
}

Bytes logo_picture(std::int32_t width, std::int32_t height) {
    std::vector<std::uint8_t> indices;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::int32_t dx = x - width / 2, dy = y - height / 2;
            // The cast keeps the low 8 bits, so the index wraps every 256. At a 320 x 200 corner,
            // (160² + 100²) / 40 = 890, stored as 122. This wrapping draws repeating rings.
            indices.push_back(static_cast<std::uint8_t>((dx * dx + dy * dy) / 40));
        }
    }
    return raw_picture(width, height, indices);
}

Bytes score_lasting(std::uint32_t last_time) {
    MusEvents events;
    // A single note, then a delay of last_time before the end, so the delay alone sets how long
    // the score lasts.
    events.play(0, 60, 100).delay(last_time).end();
    MusFile file;
    file.stream = events.bytes();
    return file.bytes();
}

// Both logos and both palettes are built identically, so they differ only once a test replaces one
// of them; the only sound patch is at catalog id 153.
MovieData::MovieData()
    : animations({{std::string(names::clip_chase), 30},
                  {std::string(names::clip_side_view), 20},
                  {std::string(names::clip_pilot), 21},
                  {std::string(names::clip_side_view_firing), 20},
                  {std::string(names::clip_explosion), 22},
                  {std::string(names::clip_landing), 33},
                  {std::string(names::clip_death_falling), 30},
                  {std::string(names::clip_death_after), 6},
                  {std::string(names::clip_base), 30},
                  {std::string(names::clip_endings[0]), 5},
                  {std::string(names::clip_endings[1]), 25},
                  {std::string(names::clip_endings[2]), 39}}),
      publisher_logo(logo_picture(320, 200)),
      developer_logo(logo_picture(320, 200)),
      publisher_palette(GamePalette().bytes()),
      developer_palette(GamePalette().bytes()),
      publisher_score(score_lasting(50)),
      sounds({{153, sound_patch(11025, Bytes(2000, 140))}}) {}

std::uint32_t MovieData::first_id(std::string_view name) const {
    for (std::size_t i = 0; i < animations.size(); ++i) {
        // A linear search where the first matching name wins; the third animation (i = 2) gets
        // 0x5000 + 2 x 0x80 = 0x5100.
        if (animations[i].name == name) return first_animation_id + animation_spacing * static_cast<std::uint32_t>(i);
    }
    // An unknown name throws here, and also through tag, which calls first_id.
    throw std::invalid_argument(fmt::format("no synthetic animation {}", name));
}

std::uint8_t MovieData::tag(std::string_view name) const {
    // Inverts first_id to the index plus 1, so the first animation's tag is 1 and no tag is 0.
    return static_cast<std::uint8_t>((first_id(name) - first_animation_id) / animation_spacing + 1);
}

Bytes MovieData::frame_bytes(const Animation& animation, std::uint32_t n) const {
    const auto replaced = frames.find({animation.name, n});
    // A replacement in `frames` takes precedence; an entry whose n is at or past the animation's
    // frame count is never read.
    return replaced != frames.end() ? replaced->second : movie_frame(n, tag(animation.name));
}

std::uint64_t MovieData::animation_bytes(std::string_view name) const {
    std::uint64_t total = 0;
    for (const Animation& a : animations) {
        if (a.name != name) continue;
        // Sums every animation with a matching name; a name not in `animations` gives 0 instead of
        // throwing.
        for (std::uint32_t n = 0; n < a.frames; ++n) total += frame_bytes(a, n).size();
    }
    return total;
}

GameData MovieData::write() const {
    GameData data;
    write_into(data, 0);
    return data;
}

void MovieData::write_into(GameData& data, std::uint32_t offset) const {
    auto add = [&](std::uint32_t id, std::string_view name, const Bytes& bytes) {
        // `missing` is checked only for entries added through this lambda: first frames and the
        // five logo entries.
        if (!missing.contains(std::string(name))) data.add(offset + id, frame_path(name, 0), bytes);
    };
    for (const Animation& a : animations) {
        const std::uint32_t id = first_id(a.name);
        for (std::uint32_t n = 0; n < a.frames; ++n) {
            const Bytes bytes = frame_bytes(a, n);
            if (n == 0) {
                add(id, a.name, bytes);
            } else {
                // Later frames get consecutive ids right after the first frame and are added even
                // when the animation's name is in `missing`.
                data.add(offset + id + n, frame_path(a.name, n), bytes);
            }
        }
    }
    // The logo entries use the fixed ids 0x6000 to 0x6004, each raised by offset like the
    // animation ids.
    add(0x6000, names::clip_publisher_logo, publisher_logo);
    add(0x6001, names::publisher_logo_palette, publisher_palette);
    add(0x6002, names::clip_developer_logo, developer_logo);
    add(0x6003, names::developer_logo_palette, developer_palette);
    add(0x6004, names::publisher_logo_score, publisher_score);
    // Sound patches keep their own ids, without offset, and ignore `missing`.
    for (const auto& [id, bytes] : sounds) data.add(id, fmt::format("sounds/{}.DIG", id), bytes);
}

}  // namespace synthetic
