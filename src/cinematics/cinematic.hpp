#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "assets/catalog.hpp"
#include "assets/palette.hpp"
#include "assets/sprite.hpp"
#include "cinematics/clips.hpp"
#include "cinematics/delta_frame.hpp"
#include "simulation/records.hpp"

// The movie player. A cinematic reads and decodes everything at load, then
// paints its 320 x 200 picture tick by tick at 70 Hz and queues sound and
// music requests; it plays nothing itself. After every advance the host takes
// the queued requests out and carries them out in order.
namespace cinematics {

inline constexpr std::uint32_t ticks_per_second = 70;
inline constexpr std::uint64_t nanoseconds_per_second = 1000000000;
// Animation bytes one movie may read.
inline constexpr std::uint64_t max_animation_bytes = 33554432;

enum class CinematicState : std::uint8_t { FadeIn, Play, FadeOut, Done };

// A background sound: its request, and the ticks after which it is started
// again (its own length, at least 1).
struct BackgroundSound {
    simulation::SoundEvent request;
    std::uint64_t period = 1;

    friend bool operator==(const BackgroundSound&, const BackgroundSound&) = default;
};

// One loaded clip: its row (the publisher logo's ticks already raised), the
// frames to show (at least one), a picture's own palette, its background
// sound.
struct Clip {
    ClipSpec spec;
    std::vector<DeltaFrame> frames;
    std::optional<assets::Palette> palette;
    std::optional<BackgroundSound> sound;
};

// Start a sound (tagged with its asset number), or stop the sounds of a tag.
struct CinematicAudioEvent {
    struct Play {
        simulation::SoundEvent sound;
        friend bool operator==(const Play&, const Play&) = default;
    };
    struct Stop {
        std::uint32_t tag = 0;
        friend bool operator==(const Stop&, const Stop&) = default;
    };
    std::variant<Play, Stop> value;

    friend bool operator==(const CinematicAudioEvent&, const CinematicAudioEvent&) = default;
};

// A score to start: its catalog entry and whether it loops.
struct MusicRequest {
    std::string name;
    bool looping = false;

    friend bool operator==(const MusicRequest&, const MusicRequest&) = default;
};

// The request for a row of the built-in sound table at `pan`, or nothing for
// a row the table lacks. A row that varies its pitch takes one step of the
// game's generator `rng` and adds (draw mod 40) - 20; others leave it alone.
std::optional<simulation::SoundEvent> sound(std::size_t row, std::int32_t pan, std::uint32_t& rng);

class Cinematic {
public:
    // Reads and decodes the movie's clips and begins the first. Fails with
    // the first error in clip order; catalog, picture, score and sound errors
    // pass through unchanged.
    static Cinematic load(const assets::Catalog& catalog, CinematicKind kind, std::uint8_t ending = 0);
    // The same for any list of clips; the game's movies are movie_clips'.
    static Cinematic load_clips(const assets::Catalog& catalog, std::span<const ClipSpec> rows);

    // Starts the clip at clip_index, or ends the movie past the last one.
    void begin();
    // Runs the 70 Hz ticks that `elapsed` nanoseconds make up, counting one
    // second at most per call.
    void advance(std::uint64_t elapsed);
    // Queues the Stop events of the current clip.
    void end_clip();
    // The palette to show the picture with now: the clip's own or the game's,
    // faded.
    assets::Palette palette(const assets::Palette& game) const;

    // The queued requests, emptied.
    std::vector<CinematicAudioEvent> take_audio_events() { return std::exchange(audio_events_, {}); }
    std::vector<MusicRequest> take_music() { return std::exchange(music_, {}); }

    const assets::Sprite& picture() const { return picture_; }
    const std::vector<CinematicAudioEvent>& audio_events() const { return audio_events_; }
    const std::vector<MusicRequest>& music() const { return music_; }
    const std::vector<Clip>& clips() const { return clips_; }
    CinematicState state() const { return state_; }
    bool done() const { return state_ == CinematicState::Done; }
    std::uint32_t counter() const { return counter_; }
    std::uint64_t clip_index() const { return clip_index_; }
    std::uint64_t frame_index() const { return frame_index_; }
    std::uint32_t repeat_count() const { return repeat_count_; }
    std::uint64_t tick_accumulator() const { return tick_accumulator_; }
    std::uint64_t tick_count() const { return tick_count_; }
    std::uint64_t next_sound_tick() const { return next_sound_tick_; }
    std::uint32_t rng() const { return rng_; }

private:
    explicit Cinematic(std::vector<Clip> clips);

    void tick();
    void end_of_frame(const Clip& clip);
    void finish_clip();
    void cue(const Clip& clip, std::uint64_t frame);
    void play(std::size_t row, std::int32_t pan);

    assets::Sprite picture_;
    std::vector<CinematicAudioEvent> audio_events_;
    std::vector<MusicRequest> music_;
    std::vector<Clip> clips_;
    CinematicState state_ = CinematicState::Done;
    std::uint32_t counter_ = 0;
    std::uint64_t clip_index_ = 0;
    std::uint64_t frame_index_ = 0;
    std::uint32_t repeat_count_ = 0;
    std::uint64_t tick_accumulator_ = 0;
    std::uint64_t tick_count_ = 0;
    std::uint64_t next_sound_tick_ = 0;
    std::uint32_t rng_ = 0;
};

}  // namespace cinematics
