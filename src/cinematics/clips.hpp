#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/catalog_names.hpp"
#include "cinematics/cinematic_kind.hpp"
#include "legacy_tables/legacy_tables.hpp"

// The game's movies as lists of clips: which animation or picture each clip
// shows, for how long, how it fades and which background sound it loops.
namespace cinematics {

using Rgb = std::array<std::uint8_t, 3>;
inline constexpr Rgb black = {0, 0, 0};

// Rows of the built-in sound table that the movies play. Rows share sound
// data at other pitches and volumes, so each is taken by its row.
namespace sound_row {
inline constexpr std::size_t air_explosion = 8;
inline constexpr std::size_t fly_by = 13;
inline constexpr std::size_t jet = 17;
inline constexpr std::size_t developer_logo = 23;
inline constexpr std::size_t jet_pilot_clip = 24;
inline constexpr std::size_t jet_explosion_clip = 25;
inline constexpr std::size_t intro_hit = 26;
inline constexpr std::size_t intro_gun = 27;
}  // namespace sound_row

static_assert(legacy_tables::sound_rows[sound_row::air_explosion].name == assets::names::sound_air_explosion);
static_assert(legacy_tables::sound_rows[sound_row::fly_by].name == assets::names::sound_fly_by);
static_assert(legacy_tables::sound_rows[sound_row::jet].name == assets::names::sound_jet);
static_assert(legacy_tables::sound_rows[sound_row::developer_logo].name == assets::names::sound_logo_cue);
static_assert(legacy_tables::sound_rows[sound_row::jet_pilot_clip].name == assets::names::sound_jet_pilot_clip);
static_assert(legacy_tables::sound_rows[sound_row::jet_explosion_clip].name ==
              assets::names::sound_jet_explosion_clip);
static_assert(legacy_tables::sound_rows[sound_row::intro_hit].name == assets::names::sound_intro_hit);
static_assert(legacy_tables::sound_rows[sound_row::intro_gun].name == assets::names::sound_intro_gun);

// The fixed description of one clip.
struct ClipSpec {
    std::optional<std::size_t> sound;   // background sound: a row of the built-in sound table
    std::optional<std::string> palette;  // catalog entry of a picture's palette; none for animations
    std::string name;                    // the picture, or the animation's first frame
    std::uint32_t frame_count = 1;       // an animation's frames are the ids from name's on
    std::uint32_t ticks_per_frame = 0;   // 70 Hz ticks each frame shows
    std::uint32_t repeats = 1;           // passes over the frames
    std::uint32_t fade_in = 0;           // ticks of the fade from black
    std::uint32_t fade_out = 0;          // ticks of the fade to fade_colour
    Rgb fade_colour = black;
    bool drop_last = false;  // the last frame is read and decoded, never shown

    friend bool operator==(const ClipSpec&, const ClipSpec&) = default;
};

// The publisher logo shows at least this long, longer when its music is.
inline constexpr std::uint32_t publisher_logo_ticks = 120;

// The clips of a movie, in order. The ending number is read for Ending only:
// 0 the first episode's ending, 1 the second's, any other the third's.
std::vector<ClipSpec> movie_clips(CinematicKind kind, std::uint8_t ending = 0);

}  // namespace cinematics
