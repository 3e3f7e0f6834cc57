/*
 * Builds each movie's ordered clip list from fixed rows. Helpers fill ClipSpec fields in
 * declaration order: animations get an optional background sound, fade colour and a drop-last
 * flag, while pictures get a palette and a fixed fade in and out. An Ending movie chooses its
 * first clip by ending number and then always plays the base clip followed by the landing clip.
 */
#include "cinematics/clips.hpp"

namespace cinematics {

namespace {

namespace names = assets::names;

ClipSpec animation(std::string_view name, std::uint32_t frames, std::uint32_t ticks, std::uint32_t repeats,
                   std::uint32_t fade_in, std::uint32_t fade_out, std::optional<std::size_t> sound = {},
                   Rgb fade_colour = black, bool drop_last = false) {
    // The values follow ClipSpec's field order: sound, palette, name, frame count, ticks, repeats,
    // fade in, fade out, fade colour, drop_last.
    return {sound, std::nullopt, std::string(name), frames, ticks, repeats, fade_in, fade_out, fade_colour, drop_last};
}

ClipSpec picture(std::string_view name, std::string_view palette, std::uint32_t ticks) {
    // A picture is a single frame shown once. It fades in over 64 ticks and out over 63 ticks, to
    // black.
    return {std::nullopt, std::string(palette), std::string(name), 1, ticks, 1, 64, 63, black, false};
}

// The landing animation has 33 frames, but the last one is decoded and never shown. It fades to
// black over 64 ticks.
ClipSpec landing() { return animation(names::clip_landing, 33, 7, 1, 0, 64, {}, black, true); }

}  // namespace

std::vector<ClipSpec> movie_clips(CinematicKind kind, std::uint8_t ending) {
    switch (kind) {
    case CinematicKind::Intro:
        return {
            animation(names::clip_chase, 30, 8, 1, 128, 0),
            animation(names::clip_side_view, 20, 3, 2, 0, 0, sound_row::jet),
            animation(names::clip_pilot, 21, 7, 1, 0, 0, sound_row::jet_pilot_clip),
            animation(names::clip_side_view, 20, 3, 1, 0, 0, sound_row::jet),
            animation(names::clip_side_view_firing, 20, 3, 1, 0, 0),
            animation(names::clip_explosion, 22, 5, 1, 0, 60, sound_row::jet_explosion_clip, {255, 113, 12}),
        };
    case CinematicKind::Credits:
        return {
            picture(names::clip_publisher_logo, names::publisher_logo_palette, publisher_logo_ticks),
            picture(names::clip_developer_logo, names::developer_logo_palette, 195),
        };
    case CinematicKind::Landing:
        return {landing()};
    case CinematicKind::Death:
        return {
            animation(names::clip_death_falling, 30, 6, 1, 0, 0),
            animation(names::clip_death_after, 6, 23, 8, 0, 100),
        };
    case CinematicKind::Ending:
        // Ending leaves the switch and is built below from the ending number.
        break;
    }
    std::vector<ClipSpec> clips;
    if (ending == 0) {
        clips.push_back(animation(names::clip_endings[0], 5, 17, 8, 0, 120));
    } else if (ending == 1) {
        clips.push_back(animation(names::clip_endings[1], 25, 17, 1, 0, 120));
    } else {
        clips.push_back(animation(names::clip_endings[2], 39, 8, 1, 0, 120, sound_row::jet));
    }
    clips.push_back(animation(names::clip_base, 30, 7, 1, 128, 0));
    clips.push_back(landing());
    return clips;
}

}  // namespace cinematics
