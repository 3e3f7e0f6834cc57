/*
 * Runs a loaded cinematic clip by clip on a fixed tick clock. advance turns elapsed nanoseconds
 * into whole ticks and calls tick once per tick. tick moves each clip through FadeIn, Play and
 * FadeOut; end_of_frame steps frames and repeats, and finish_clip moves on through begin. Sounds
 * and music are not played here but queued in audio_events_ and music_, with cues keyed by clip
 * name and frame number. Random pans and pitch offsets all come from the one state rng_, so the
 * order of draws changes what is heard. palette blends the current palette toward a colour while a
 * fade runs.
 */
#include <algorithm>
#include <limits>

#include "assets/catalog_names.hpp"
#include "cinematics/cinematic.hpp"
#include "simulation/rng.hpp"

namespace cinematics {

namespace {

namespace names = assets::names;

// One step of the game's generator on the cinematic's state.
std::uint32_t draw(std::uint32_t& state) {
    // The generator is rebuilt from the saved bits on each call and its seed written back, so
    // successive draws continue one sequence.
    simulation::LegacyRng rng{static_cast<std::int32_t>(state)};
    const auto value = static_cast<std::uint32_t>(rng.next());
    state = static_cast<std::uint32_t>(rng.seed);
    return value;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    // Sums that would pass the top clamp to the maximum, e.g. max - 1 plus 5 gives max, so a far
    // deadline never wraps into the past.
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// The row must index sound_rows; here it is given only named sound_row constants.
std::uint32_t row_asset(std::size_t row) { return legacy_tables::sound_rows[row].asset; }

// The developer logo's cues, in ticks of its Play state.
constexpr std::uint32_t developer_sound_first = 2;
constexpr std::uint32_t developer_sound_second = 119;
constexpr std::uint32_t developer_music = 134;

// Pans of the explosion's drawn cues.
constexpr std::int32_t explosion_pan_base = 110;
// Drawn pans run from 110 to 149, since the remainder is 0 to 39.
constexpr std::uint32_t explosion_pan_spread = 40;
constexpr std::int32_t centre = 127;

}  // namespace

std::optional<simulation::SoundEvent> sound(std::size_t row, std::int32_t pan, std::uint32_t& rng) {
    if (row >= legacy_tables::sound_rows.size()) return std::nullopt;
    const legacy_tables::LegacySound& r = legacy_tables::sound_rows[row];
    // Only varying rows consume a draw, giving an offset from -20 to 19 (a draw of 7 gives -13).
    // An out-of-range row returns before any draw.
    const std::int32_t offset = r.vary ? static_cast<std::int32_t>(draw(rng) % 40) - 20 : 0;
    return simulation::SoundEvent{r.asset, pan, r.pitch + offset, r.volume, r.priority};
}

// Past the last clip this only marks Done. Otherwise it paints the first frame at once; load_clips
// refuses clips without frames, so front() exists. The background sound starts now and is next due
// one period after the current tick.
void Cinematic::begin() {
    if (clip_index_ >= clips_.size()) {
        state_ = CinematicState::Done;
        return;
    }
    const Clip& clip = clips_[clip_index_];
    frame_index_ = 0;
    repeat_count_ = 0;
    clip.frames.front().apply(picture_);
    if (clip.spec.fade_in > 0) {
        state_ = CinematicState::FadeIn;
        counter_ = clip.spec.fade_in;
    } else {
        state_ = CinematicState::Play;
        counter_ = clip.spec.ticks_per_frame;
    }
    if (clip.sound) {
        audio_events_.push_back({CinematicAudioEvent::Play{clip.sound->request}});
        next_sound_tick_ = saturating_add(tick_count_, clip.sound->period);
    }
}

void Cinematic::advance(std::uint64_t elapsed) {
    tick_accumulator_ =
        saturating_add(tick_accumulator_, std::min(elapsed, nanoseconds_per_second) * ticks_per_second);
    // Stopping at Done matters: tick indexes clips_[clip_index_], which is past the end once every
    // clip has finished.
    while (tick_accumulator_ >= nanoseconds_per_second && state_ != CinematicState::Done) {
        tick_accumulator_ -= nanoseconds_per_second;
        ++tick_count_;
        tick();
    }
}

void Cinematic::tick() {
    const Clip& clip = clips_[clip_index_];
    // The background sound repeats every period ticks in every state of the clip, fades included.
    if (clip.sound && tick_count_ >= next_sound_tick_) {
        audio_events_.push_back({CinematicAudioEvent::Play{clip.sound->request}});
        next_sound_tick_ = saturating_add(tick_count_, clip.sound->period);
    }
    switch (state_) {
    case CinematicState::FadeIn:
        // The counter runs down to 1 before the switch, so fade_in 3 decrements on two ticks and
        // changes to Play on the third: the fade lasts fade_in ticks.
        if (counter_ >= 2) {
            --counter_;
            return;
        }
        // The publisher logo's score is queued only when its fade-in ends.
        if (clip.spec.name == names::clip_publisher_logo) music_.push_back({std::string(names::publisher_logo_score), false});
        state_ = CinematicState::Play;
        counter_ = clip.spec.ticks_per_frame;
        return;
    case CinematicState::Play:
        // As with fades, a frame stays for ticks_per_frame ticks, then end_of_frame runs on the
        // tick where the counter is below 2.
        if (counter_ < 2) {
            end_of_frame(clip);
            return;
        }
        if (clip.spec.name == names::clip_developer_logo) {
            // The first Play tick sees counter_ equal to ticks_per_frame, so elapsed starts at 0
            // and the cue at 2 falls on the third tick.
            const std::uint32_t elapsed = clip.spec.ticks_per_frame - counter_;
            if (elapsed == developer_sound_first || elapsed == developer_sound_second) {
                play(sound_row::developer_logo, centre);
            } else if (elapsed == developer_music) {
                music_.push_back({std::string(names::intro_score), true});
            }
        }
        --counter_;
        return;
    case CinematicState::FadeOut:
        if (counter_ >= 2) {
            --counter_;
            return;
        }
        finish_clip();
        return;
    case CinematicState::Done:
        return;
    }
}

void Cinematic::end_of_frame(const Clip& clip) {
    // The cue belongs to the frame being left and fires before the next one is painted, including
    // after the last frame.
    cue(clip, frame_index_);
    std::uint64_t next = frame_index_ + 1;
    if (next >= clip.frames.size()) {
        // Widened so the +1 cannot wrap. Repeats of 0 and 1 both play once; repeats 3 restarts at
        // counts 0 and 1 and ends at 2.
        if (std::uint64_t{repeat_count_} + 1 >= clip.spec.repeats) {
            if (clip.spec.fade_out > 0) {
                state_ = CinematicState::FadeOut;
                counter_ = clip.spec.fade_out;
            } else {
                finish_clip();
            }
            return;
        }
        ++repeat_count_;
        next = 0;
    }
    frame_index_ = next;
    // Frames paint over the picture as left. Looping back to frame 0 works because the first frame
    // carries a fill that repaints the whole picture.
    clip.frames[next].apply(picture_);
    state_ = CinematicState::Play;
    counter_ = clip.spec.ticks_per_frame;
}

void Cinematic::finish_clip() {
    // Runs before the index moves, so the stops it queues are for the clip that is ending.
    end_clip();
    ++clip_index_;
    begin();
}

void Cinematic::play(std::size_t row, std::int32_t pan) {
    // An unknown row queues nothing and draws nothing.
    if (const auto request = sound(row, pan, rng_)) audio_events_.push_back({CinematicAudioEvent::Play{*request}});
}

void Cinematic::cue(const Clip& clip, std::uint64_t frame) {
    const std::string& name = clip.spec.name;
    if (name == names::clip_chase) {
        if (frame == 4) play(sound_row::fly_by, 210);
        if (frame == 9) play(sound_row::fly_by, 100);
    } else if (name == names::clip_explosion) {
        // The pan is drawn before the pitch.
        if (frame >= 2 && frame <= 8) {
            // Frames 2 through 8 each get a hit and frame 9 the explosion; frame 10 is silent.
            const auto pan = explosion_pan_base + static_cast<std::int32_t>(draw(rng_) % explosion_pan_spread);
            play(sound_row::intro_hit, pan);
        } else if (frame == 9) {
            const auto pan = explosion_pan_base + static_cast<std::int32_t>(draw(rng_) % explosion_pan_spread);
            play(sound_row::air_explosion, pan);
        } else if (frame >= 11 && frame % 2 == 1) {
            play(sound_row::air_explosion, centre);
        }
    } else if (name == names::clip_side_view_firing) {
        // The gun sounds at every frame from 2 on; end_clip stops it when the clip ends.
        if (frame >= 2) play(sound_row::intro_gun, centre);
    } else if (name == names::clip_endings[1]) {
        if (frame == 22 || frame == 24) play(sound_row::air_explosion, centre);
    } else if (name == names::clip_endings[2]) {
        if (frame == 30 || frame == 32) play(sound_row::air_explosion, 100);
    }
}

void Cinematic::end_clip() {
    // This guard lets end_clip run with no current clip without indexing past clips_.
    if (clip_index_ >= clips_.size()) return;
    const Clip& clip = clips_[clip_index_];
    if (clip.sound) audio_events_.push_back({CinematicAudioEvent::Stop{clip.sound->request.asset}});
    if (clip.spec.name == names::clip_side_view_firing) {
        // Cue sounds are not tracked one by one, so clips that cue a sound repeatedly have it
        // stopped by asset.
        audio_events_.push_back({CinematicAudioEvent::Stop{row_asset(sound_row::intro_gun)}});
    }
    if (clip.spec.name == names::clip_chase) {
        audio_events_.push_back({CinematicAudioEvent::Stop{row_asset(sound_row::fly_by)}});
    }
}

assets::Palette Cinematic::palette(const assets::Palette& game) const {
    const assets::Palette& source =
        clip_index_ < clips_.size() && clips_[clip_index_].palette ? *clips_[clip_index_].palette : game;
    if (state_ != CinematicState::FadeIn && state_ != CinematicState::FadeOut) return source;
    const ClipSpec& row = clips_[clip_index_].spec;
    const bool in = state_ == CinematicState::FadeIn;
    const std::uint64_t h = in ? row.fade_in : row.fade_out;
    // l weights the source. In a fade-in it rises from 0 toward h - 1 as the counter falls; in a
    // fade-out it falls from h to 1. With fade_in 4 and counter 3, l is 1 and each entry is
    // (source + 3 × black) / 4.
    const std::uint64_t l = in ? h - counter_ : counter_;
    const Rgb colour = in ? black : row.fade_colour;
    // The fade states are entered only with a length above zero, so the max only guards the
    // division.
    const std::uint64_t divisor = std::max<std::uint64_t>(h, 1);
    assets::Palette out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Entries are taken as consecutive RGB triples, so i % 3 picks the matching colour
        // component.
        out[i] = static_cast<std::uint8_t>((l * source[i] + (h - l) * colour[i % 3]) / divisor);
    }
    return out;
}

}  // namespace cinematics
