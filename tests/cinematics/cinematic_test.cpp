/*
 * Tests loading, timing, palettes and sound requests of the game's movies against synthetic game
 * data. Each test builds a MovieData, writes and opens it through load, then drives the Cinematic
 * with advance. run_to_end records every audio event and music request with the tick it surfaced
 * on. Expected builds the predicted list in the order one tick queues them. Draws replays the
 * random generator so that drawn pitches and pans can be predicted, and comparing the movie's rng
 * afterwards shows both made the same number of draws.
 */
#include "cinematics/cinematic.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <tuple>

#include <fmt/format.h>
#include <string>

#include "assets/catalog_names.hpp"
#include "audio/digital_sample.hpp"
#include "synthetic/audio_writers.hpp"
#include "support/failure.hpp"
#include "synthetic/movie_data.hpp"
#include "synthetic/writers.hpp"

namespace {

namespace names = assets::names;
using cinematics::Cinematic;
using cinematics::CinematicAudioEvent;
using cinematics::CinematicKind;
using cinematics::CinematicState;
using cinematics::MusicRequest;
using synthetic::Bytes;
using synthetic::MovieData;

// 70 x 14285715 ns is 50 ns over a second: one tick per call for as long as
// any movie lasts.
constexpr std::uint64_t one_tick = 14285715;

// The jet's patch of the synthetic data, and its length in ticks at a pitch.
std::uint64_t jet_period(std::int32_t pitch) {
    // The synthetic jet patch is 2000 bytes at 11025 Hz. Its length in 70-per-second ticks at the
    // given pitch is the period after which a background jet restarts in Expected::loop.
    return audio::DigitalSample{Bytes(2000, 140), 11025}.duration_ticks(pitch, 70);
}

CinematicAudioEvent play(std::uint32_t asset, std::int32_t pan, std::int32_t pitch, std::int32_t volume,
                         std::int32_t priority) {
    // Wraps the request in the Play alternative; the argument order is the one operator<< prints.
    return {CinematicAudioEvent::Play{{asset, pan, pitch, volume, priority}}};
}
// In the timelines a stop's tag is the asset number of the sound it ends, such as 149 for the jet.
CinematicAudioEvent stop(std::uint32_t tag) { return {CinematicAudioEvent::Stop{tag}}; }

// The requests of the rows the movies use, as the sound table holds them.
CinematicAudioEvent jet() { return play(149, 127, 120, 120, 4); }
CinematicAudioEvent pilot_jet() { return play(149, 127, 235, 45, 1); }
CinematicAudioEvent explosion_jet() { return play(149, 127, 65, 120, 1); }
CinematicAudioEvent fly_by(std::int32_t pan) { return play(129, pan, 120, 127, 0); }
CinematicAudioEvent developer_logo() { return play(179, 127, 127, 127, 1); }

// The game's generator, written out here apart from the player's.
struct Draws {
    std::uint32_t seed = 0;
    // One linear congruential step modulo 2^32, done through unsigned wraparound. It returns bits
    // 16 to 30 of the seed, so the result is 0 to 32767.
    std::uint32_t next() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFFu;
    }
    // Yields −20 to 19 from one draw. Callers must draw in the movie's own order; the explosion
    // cues, for example, draw the pan before the pitch.
    std::int32_t pitch_offset() { return static_cast<std::int32_t>(next() % 40) - 20; }
    // Yields 110 to 149 from one draw.
    std::int32_t pan() { return 110 + static_cast<std::int32_t>(next() % 40); }
};

struct Timed {
    std::uint64_t tick;
    CinematicAudioEvent event;
    // Defaulted equality compares tick and event, so EXPECT_EQ can compare whole recorded and
    // expected lists.
    friend bool operator==(const Timed&, const Timed&) = default;
};

std::ostream& operator<<(std::ostream& out, const Timed& t) {
    out << "tick " << t.tick << ": ";
    // Anything that is not a Play is printed as a Stop. The printer only serves to make failed
    // comparisons readable.
    if (const auto* p = std::get_if<CinematicAudioEvent::Play>(&t.event.value)) {
        return out << "play " << p->sound.asset << " pan " << p->sound.pan << " pitch " << p->sound.pitch << " volume "
                   << p->sound.volume << " priority " << p->sound.priority;
    }
    return out << "stop " << std::get<CinematicAudioEvent::Stop>(t.event.value).tag;
}

struct Played {
    std::vector<Timed> audio;
    std::vector<std::pair<std::uint64_t, MusicRequest>> music;
    // Tick count when run_to_end stopped, either at the movie's end or at the 10000-tick cap.
    std::uint64_t done_tick = 0;
};

// Ticks the movie one at a time to its end, noting each request's tick; what
// load queued counts as tick 0.
Played run_to_end(Cinematic& movie) {
    Played run;
    auto collect = [&] {
        for (auto& e : movie.take_audio_events()) run.audio.push_back({movie.tick_count(), e});
        for (auto& m : movie.take_music()) run.music.emplace_back(movie.tick_count(), m);
    };
    // Collecting before the first advance picks up what load queued, and records it at tick 0.
    collect();
    // The 10000-tick cap ends the loop for a movie that never reports done, so done_tick checks
    // fail instead of the test hanging.
    while (!movie.done() && movie.tick_count() < 10000) {
        const std::uint64_t before = movie.tick_count();
        movie.advance(one_tick);
        // Each one_tick call must add exactly one tick, or the recorded ticks would drift from the
        // expected ones.
        EXPECT_EQ(movie.tick_count(), before + 1);
        collect();
    }
    run.done_tick = movie.tick_count();
    return run;
}

// The expected requests, put in the order one tick queues them: a background
// sound's restart, then the frame's cue, then a clip's stops, then the next
// clip's first sound.
class Expected {
public:
    // The enumerator order is the sort order within one tick: restart, then cue, then end, then
    // begin.
    enum Phase { restart, cue, end, begin };
    void add(std::uint64_t tick, Phase phase, CinematicAudioEvent event) {
        // The insertion index breaks ties between entries of the same tick and phase, because
        // std::sort is not stable.
        entries_.push_back({tick, phase, entries_.size(), std::move(event)});
    }
    // A background sound begun at `start` and started again every `period`
    // ticks while its clip runs, up to and including tick `last`.
    void loop(std::uint64_t start, std::uint64_t period, std::uint64_t last, const CinematicAudioEvent& event) {
        // For example, start 368, period p and last 488 add a begin at 368. Restarts follow at 368
        // + p, 368 + 2p and so on, as long as they stay at or below 488.
        add(start, begin, event);
        for (std::uint64_t t = start + period; t <= last; t += period) add(t, restart, event);
    }
    std::vector<Timed> events() const {
        // Sorts a copy, so events stays const and can be called again after more adds.
        auto sorted = entries_;
        std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
            return std::tie(a.tick, a.phase, a.order) < std::tie(b.tick, b.phase, b.order);
        });
        std::vector<Timed> out;
        for (const Entry& e : sorted) out.push_back({e.tick, e.event});
        return out;
    }

private:
    struct Entry {
        std::uint64_t tick;
        Phase phase;
        std::size_t order;
        CinematicAudioEvent event;
    };
    std::vector<Entry> entries_;
};

Cinematic load(const MovieData& data, CinematicKind kind, std::uint8_t ending = 0) {
    // The written game is held in a local while Cinematic::load reads from the catalog opened on
    // it.
    const auto game = data.write();
    return Cinematic::load(game.open(), kind, ending);
}

std::string load_failure(const MovieData& data, CinematicKind kind, std::uint8_t ending = 0) {
    // Builds the movie and discards it. The tests read "ok" as success, as the 32 MiB test shows
    // at the exact limit.
    return failure_of([&] { load(data, kind, ending); });
}

// ---- Loading --------------------------------------------------------------------

TEST(CinematicLoad, RefusesBrokenMovieData) {
    // good is never changed; it only supplies the asset id of the landing clip's first frame.
    const MovieData good;
    struct Case {
        const char* what;
        MovieData data;
        CinematicKind kind;
        std::string expected;
    };
    std::vector<Case> cases;
    // Each case starts from fresh default data and applies only its own change.
    auto add = [&](const char* what, CinematicKind kind, std::string expected, auto change) {
        MovieData data;
        change(data);
        cases.push_back({what, std::move(data), kind, std::move(expected)});
    };
    add("short palette", CinematicKind::Credits, "palette must contain 768 bytes",
        [](MovieData& d) { d.developer_palette.pop_back(); });
    add("tall logo", CinematicKind::Credits, "opening logo requires 320x200 canvas",
        [](MovieData& d) { d.publisher_logo = synthetic::logo_picture(320, 201); });
    // Both faults are present, yet the publisher logo's message is reported. Its clip comes before
    // the developer clip, whose palette is the short one.
    add("first error in clip order", CinematicKind::Credits, "opening logo requires 320x200 canvas", [](MovieData& d) {
        d.developer_palette.pop_back();
        d.publisher_logo = synthetic::logo_picture(319, 200);
    });
    add("broken publisher score", CinematicKind::Credits, "invalid MUS signature",
        [](MovieData& d) { d.publisher_score = synthetic::to_bytes("MUZ"); });
    add("missing entry name", CinematicKind::Death, "missing asset " + std::string(names::clip_death_after),
        [](MovieData& d) { d.missing.insert(std::string(names::clip_death_after)); });
    // With the landing animation cut to 32 frames, the asset the clip reads for frame 32 is
    // absent. The error therefore names that frame's id, the first id plus 32.
    add("missing frame", CinematicKind::Landing,
        fmt::format("unknown asset {:x}", good.first_id(names::clip_landing) + 32),
        [](MovieData& d) { d.animations[5].frames = 32; });
    // Frame 32 is left out of the shown frames but is still decoded, so a broken one fails the
    // load.
    add("broken dropped frame", CinematicKind::Landing, std::string(names::clip_landing) + " frame 32: truncated AGX span header",
        [](MovieData& d) { d.frames[{std::string(names::clip_landing), 32}] = {1, 0}; });
    add("first frame without fill", CinematicKind::Death, std::string(names::clip_death_falling) + " frame 0: missing cinematic fill byte",
        [](MovieData& d) { d.frames[{std::string(names::clip_death_falling), 0}] = {}; });
    add("missing jet patch", CinematicKind::Intro, "unknown asset 99", [](MovieData& d) { d.sounds.clear(); });
    for (const Case& c : cases) {
        // The landing mutations index animations[5]; this check guards that the index still names
        // the landing clip.
        ASSERT_EQ(c.data.animations[5].name, names::clip_landing);
        EXPECT_EQ(load_failure(c.data, c.kind), c.expected) << c.what;
    }
}

TEST(CinematicLoad, AnimationBytesAreBoundedTo32MiB) {
    // The second death animation's frame 5 is padded so that both animations
    // together make exactly 32 MiB, then one byte more.
    MovieData data;
    const std::string name(names::clip_death_after);
    // others is the total of both animations. Subtracting frame 5's own size from it leaves the
    // amount the padded frame must make up, so the sum lands exactly on max_animation_bytes.
    const std::uint64_t others = data.animation_bytes(names::clip_death_falling) + data.animation_bytes(name);
    Bytes padded = synthetic::movie_frame(5, data.tag(name));
    const std::uint64_t base = padded.size();
    padded.resize(static_cast<std::size_t>(cinematics::max_animation_bytes - (others - base)), 0xEE);
    data.frames[{name, 5}] = padded;
    ASSERT_EQ(data.animation_bytes(names::clip_death_falling) + data.animation_bytes(name), 33554432u);
    // Exactly 33554432 bytes loads and one byte more fails, so the limit itself is allowed.
    EXPECT_EQ(load_failure(data, CinematicKind::Death), "ok");
    padded.push_back(0);
    data.frames[{name, 5}] = padded;
    EXPECT_EQ(load_failure(data, CinematicKind::Death), "cinematic exceeds 32 MiB");
}

TEST(CinematicLoad, BackgroundSoundMustBeARowOfTheTable) {
    const auto game = MovieData().write();
    const auto catalog = game.open();
    std::vector<cinematics::ClipSpec> rows = cinematics::movie_clips(CinematicKind::Landing);
    // Row 36 is not in the sound table and is refused, while the jet row loads.
    rows[0].sound = 36;
    EXPECT_EQ(failure_of([&] { Cinematic::load_clips(catalog, rows); }), "unknown cinematic background sound 36");
    rows[0].sound = cinematics::sound_row::jet;
    EXPECT_EQ(failure_of([&] { Cinematic::load_clips(catalog, rows); }), "ok");
    rows[0].sound.reset();
    rows[0].frame_count = 1;  // dropping the last of one frame leaves nothing to show
    EXPECT_EQ(failure_of([&] { Cinematic::load_clips(catalog, rows); }),
              "cinematic clip " + std::string(names::clip_landing) + " has no frames");
}

TEST(CinematicLoad, PublisherLogoStaysAsLongAsItsMusic) {
    const struct {
        std::uint32_t last_time;
        std::uint32_t ticks;
    } cases[] = {{200, 201}, {50, 120}, {119, 120}, {120, 121}, {4294967295u, 120}};
    // The publisher clip's ticks per frame follow its score. The cases give last time plus one
    // with a floor of 120: 50 and 119 give 120, and 120 gives 121. The largest 32-bit value also
    // gives 120. The developer clip stays at 195.
    for (const auto& c : cases) {
        MovieData data;
        data.publisher_score = synthetic::score_lasting(c.last_time);
        const Cinematic movie = load(data, CinematicKind::Credits);
        EXPECT_EQ(movie.clips()[0].spec.ticks_per_frame, c.ticks) << c.last_time;
        EXPECT_EQ(movie.clips()[1].spec.ticks_per_frame, 195u);
    }
}

TEST(CinematicLoad, PicturesCarryTheirOwnPaletteAndFrame) {
    MovieData data;
    synthetic::GamePalette palette;
    palette.colours[7] = {63, 32, 1};
    data.developer_palette = palette.bytes();
    const Cinematic movie = load(data, CinematicKind::Credits);
    const auto& developer = movie.clips()[1];
    EXPECT_EQ(developer.spec.name, names::clip_developer_logo);
    ASSERT_TRUE(developer.palette);
    // Colour 7 starts at byte 21. The values fit 6-bit entries widened as (v << 2) | (v >> 4): 63
    // gives 255, 32 gives 128 | 2 = 130, and 1 gives 4.
    EXPECT_EQ((*developer.palette)[21], 255);
    EXPECT_EQ((*developer.palette)[22], 130);
    EXPECT_EQ((*developer.palette)[23], 4);
    ASSERT_EQ(developer.frames.size(), 1u);
    // The single frame is a fill of 0 plus one span that holds the decoded logo's pixels.
    EXPECT_EQ(developer.frames[0].fill, std::uint8_t{0});
    ASSERT_EQ(developer.frames[0].spans.size(), 1u);
    const assets::Sprite logo = assets::Sprite::decode(data.developer_logo);
    EXPECT_TRUE(std::equal(logo.pixels.begin(), logo.pixels.end(), developer.frames[0].spans[0].pixels.begin()));
    EXPECT_FALSE(load(data, CinematicKind::Landing).clips()[0].palette);
}

// ---- Timing ---------------------------------------------------------------------

TEST(CinematicAdvance, CarriesNanosecondsBetweenCalls) {
    Cinematic movie = load(MovieData(), CinematicKind::Landing);
    // The accumulator holds elapsed nanoseconds times 70. After the first call it is 14285714 × 70
    // = 999999980, short of the 10^9 one tick needs. The second call reaches 1999999960, counts
    // one tick and keeps 999999960.
    movie.advance(14285714);
    EXPECT_EQ(movie.tick_accumulator(), 999999980u);
    EXPECT_EQ(movie.tick_count(), 0u);
    movie.advance(14285714);
    EXPECT_EQ(movie.tick_count(), 1u);
    EXPECT_EQ(movie.tick_accumulator(), 999999960u);
}

TEST(CinematicAdvance, CountsAtMostOneSecondPerCall) {
    for (const std::uint64_t elapsed : {std::uint64_t{5000000000}, std::numeric_limits<std::uint64_t>::max()}) {
        Cinematic movie = load(MovieData(), CinematicKind::Landing);
        // Any elapsed time is clamped to one second, giving 70 ticks with nothing carried; the
        // largest value gives the same result. The landing's 7-tick frames put the movie on frame
        // 10.
        movie.advance(elapsed);
        EXPECT_EQ(movie.tick_count(), 70u);
        EXPECT_EQ(movie.tick_accumulator(), 0u);
        EXPECT_EQ(movie.frame_index(), 10u);
    }
}

TEST(CinematicAdvance, DoneMovieIgnoresTimeAndShowsTheGamePalette) {
    Cinematic movie = load(MovieData(), CinematicKind::Landing);
    const Played run = run_to_end(movie);
    // The landing is 32 frames of 7 ticks (224 ticks) plus a 64-tick fade-out.
    EXPECT_EQ(run.done_tick, 288u);
    const assets::Sprite picture = movie.picture();
    movie.advance(std::numeric_limits<std::uint64_t>::max());
    movie.advance(0);
    EXPECT_EQ(movie.state(), CinematicState::Done);
    EXPECT_EQ(movie.tick_count(), 288u);
    EXPECT_TRUE(movie.audio_events().empty());
    EXPECT_TRUE(movie.music().empty());
    EXPECT_EQ(movie.picture(), picture);
    assets::Palette game{};
    game[5] = 77;
    // Once done, the movie hands back the game palette unchanged instead of its own.
    EXPECT_EQ(movie.palette(game), game);
}

// ---- Timelines of each movie ------------------------------------------------------------

TEST(CinematicTimeline, IntroPlaysItsClipsWithCuesAndBackgroundSounds) {
    const MovieData data;
    Cinematic movie = load(data, CinematicKind::Intro);
    const Played run = run_to_end(movie);

    Expected expected;
    // Starts from seed 0 and is consumed in the movie's order: gun pitches first, then the
    // explosion's pans and pitches.
    Draws draws;
    // The chase: fade-in 128, 30 frames of 8 ticks; frame k ends on tick
    // 128 + 8 (k + 1).
    expected.add(168, Expected::cue, fly_by(210));
    expected.add(208, Expected::cue, fly_by(100));
    expected.add(368, Expected::end, stop(129));
    // The first side view, twice 20 frames of 3 ticks: ends on 488.
    expected.loop(368, jet_period(120), 488, jet());
    expected.add(488, Expected::end, stop(149));
    // The pilot: 21 frames of 7 ticks, ends on 635.
    expected.loop(488, jet_period(235), 635, pilot_jet());
    expected.add(635, Expected::end, stop(149));
    // The side view again, 20 frames of 3 ticks: ends on 695.
    expected.loop(635, jet_period(120), 695, jet());
    expected.add(695, Expected::end, stop(149));
    // Firing: the gun from frame 2 on, frame j ending on 695 + 3 (j + 1).
    for (std::uint64_t j = 2; j < 20; ++j) {
        expected.add(695 + 3 * (j + 1), Expected::cue, play(144, 127, 110 + draws.pitch_offset(), 127, 1));
    }
    expected.add(755, Expected::end, stop(144));
    // The explosion: 22 frames of 5 ticks from 755, a 60-tick fade-out from
    // 865, the end on 925.
    for (std::uint64_t j = 2; j <= 21; ++j) {
        // Explosion frame j ends on 755 + 5(j + 1). Frames 2 to 8 draw a pan and a pitch for the
        // hit. Frame 9 draws both for asset 104. Later odd frames draw only a pitch at centre pan
        // 127, and even frames from 10 on draw nothing.
        const std::uint64_t tick = 755 + 5 * (j + 1);
        if (j <= 8) {
            const std::int32_t pan = draws.pan();
            expected.add(tick, Expected::cue, play(144, pan, 215 + draws.pitch_offset(), 127, 1));
        } else if (j == 9) {
            const std::int32_t pan = draws.pan();
            expected.add(tick, Expected::cue, play(104, pan, 128 + draws.pitch_offset(), 127, 1));
        } else if (j % 2 == 1) {
            expected.add(tick, Expected::cue, play(104, 127, 128 + draws.pitch_offset(), 127, 1));
        }
    }
    expected.loop(755, jet_period(65), 925, explosion_jet());
    expected.add(925, Expected::end, stop(149));

    EXPECT_EQ(run.audio, expected.events());
    EXPECT_TRUE(run.music.empty());
    EXPECT_EQ(run.done_tick, 925u);
    // Equal seeds mean the movie made exactly as many draws as the expectation did.
    EXPECT_EQ(movie.rng(), draws.seed);
}

TEST(CinematicTimeline, CreditsQueueTheirMusicAndTheLogoSound) {
    Cinematic movie = load(MovieData(), CinematicKind::Credits);
    const Played run = run_to_end(movie);
    // Publisher: fade-in ends on 64, 120 ticks shown, fade-out of 63 ends on
    // 247. Developer: fade-in ends on 311, its first Play tick 312.
    const std::vector<Timed> audio = {{314, developer_logo()}, {431, developer_logo()}};
    EXPECT_EQ(run.audio, audio);
    const std::vector<std::pair<std::uint64_t, MusicRequest>> music = {
        {64, {std::string(names::publisher_logo_score), false}}, {446, {std::string(names::intro_score), true}}};
    EXPECT_EQ(run.music, music);
    EXPECT_EQ(run.done_tick, 569u);
}

TEST(CinematicTimeline, LandingShowsAllButItsLastFrameThenFades) {
    const MovieData data;
    Cinematic movie = load(data, CinematicKind::Landing);
    ASSERT_EQ(movie.clips()[0].frames.size(), 32u);
    std::uint64_t shown_last = 0;
    while (!movie.done()) {
        // Frame k is on the picture from tick 7k; 31 stays through the fade.
        const std::uint64_t t = movie.tick_count();
        const std::uint64_t frame = std::min<std::uint64_t>(t / 7, 31);
        // In the synthetic frames, pixel 0 holds the frame number and pixel 1 the clip's tag, so
        // the picture itself shows which frame is up.
        ASSERT_EQ(movie.picture().pixels[0], frame) << "tick " << t;
        ASSERT_EQ(movie.picture().pixels[1], data.tag(names::clip_landing));
        // Play covers 32 × 7 = 224 ticks, and the fade-out takes the rest.
        ASSERT_EQ(movie.state(), t < 224 ? CinematicState::Play : CinematicState::FadeOut) << "tick " << t;
        shown_last = std::max<std::uint64_t>(shown_last, movie.picture().pixels[0]);
        movie.advance(one_tick);
        EXPECT_TRUE(movie.take_audio_events().empty());
    }
    EXPECT_EQ(shown_last, 31u);
    EXPECT_EQ(movie.tick_count(), 288u);
}

TEST(CinematicTimeline, DeathRepeatsItsSecondAnimationEightTimes) {
    const MovieData data;
    Cinematic movie = load(data, CinematicKind::Death);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> clip_starts;
    std::uint64_t passes_seen = 0;
    while (!movie.done()) {
        movie.advance(one_tick);
        // Each pass of the second animation opens on frame 0 with the counter at 23, its full
        // ticks per frame, so this test counts passes.
        if (movie.clip_index() == 1 && movie.frame_index() == 0 && movie.counter() == 23) ++passes_seen;
        // Only changes of clip are recorded. The first entry is at tick 1 because the check
        // follows the first advance.
        if (clip_starts.empty() || clip_starts.back().second != movie.clip_index()) {
            clip_starts.emplace_back(movie.tick_count(), movie.clip_index());
        }
    }
    // 30 frames of 6 ticks, then 8 passes of 6 frames of 23 ticks and a
    // 100-tick fade-out: 180 + 1104 + 100.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> starts = {{1, 0}, {180, 1}, {1384, 2}};
    EXPECT_EQ(clip_starts, starts);
    EXPECT_EQ(passes_seen, 8u);
    EXPECT_TRUE(movie.take_audio_events().empty());
}

TEST(CinematicTimeline, EndingsByNumber) {
    const struct {
        std::uint8_t ending;
        std::string first;
        std::uint64_t done;
    } cases[] = {
        // 5 x 17 x 8 + 120, then the base (128 + 30 x 7) and the landing (288).
        {0, std::string(names::clip_endings[0]), 680 + 120 + 128 + 210 + 288},
        {1, std::string(names::clip_endings[1]), 25 * 17 + 120 + 128 + 210 + 288},
        {2, std::string(names::clip_endings[2]), 39 * 8 + 120 + 128 + 210 + 288},
        {200, std::string(names::clip_endings[2]), 39 * 8 + 120 + 128 + 210 + 288},
    };
    for (const auto& c : cases) {
        // Endings above 2 get ending 2's clip, as 200 shows. Each ending clip is followed by the
        // base and landing clips.
        Cinematic movie = load(MovieData(), CinematicKind::Ending, c.ending);
        ASSERT_EQ(movie.clips().size(), 3u);
        EXPECT_EQ(movie.clips()[0].spec.name, c.first);
        EXPECT_EQ(movie.clips()[1].spec.name, names::clip_base);
        EXPECT_EQ(movie.clips()[2].spec.name, names::clip_landing);
        const Played run = run_to_end(movie);
        EXPECT_EQ(run.done_tick, c.done) << int{c.ending};

        Expected expected;
        Draws draws;
        // Ending 1 has two cues at centre pan, each drawing a pitch, while ending 0 queues no
        // sound at all.
        if (c.ending == 1) {
            expected.add(17 * 23, Expected::cue, play(104, 127, 128 + draws.pitch_offset(), 127, 1));
            expected.add(17 * 25, Expected::cue, play(104, 127, 128 + draws.pitch_offset(), 127, 1));
        } else if (c.ending != 0) {
            // The jet loops through the clip and its fade-out, 432 ticks.
            expected.loop(0, jet_period(120), 432, jet());
            // These two cues use pan 100 instead of the drawn or centre pan, and each draws only a
            // pitch.
            expected.add(8 * 31, Expected::cue, play(104, 100, 128 + draws.pitch_offset(), 127, 1));
            expected.add(8 * 33, Expected::cue, play(104, 100, 128 + draws.pitch_offset(), 127, 1));
            expected.add(432, Expected::end, stop(149));
        }
        EXPECT_EQ(run.audio, expected.events()) << int{c.ending};
    }
}

TEST(CinematicTimeline, SideViewPaintsItsFirstFrameAgainForTheSecondPass) {
    const MovieData data;
    Cinematic movie = load(data, CinematicKind::Intro);
    while (movie.tick_count() < 368 + 57) movie.advance(one_tick);
    // Frame 19 of the first pass: the ship stands at column 8 + 8 x 19.
    ASSERT_EQ(movie.clip_index(), 1u);
    ASSERT_EQ(movie.frame_index(), 19u);
    // Index of a pixel on row 99, just inside the ship's drawing at frame 19.
    const std::size_t ship = 99 * 320 + 8 + 8 * 19 + 8;
    EXPECT_NE(movie.picture().pixels[ship], 130);
    while (movie.tick_count() < 368 + 60) movie.advance(one_tick);
    // Sixty ticks is 20 frames of 3, so the second pass is back on frame 0 and the ship's pixel
    // has been painted over.
    EXPECT_EQ(movie.frame_index(), 0u);
    EXPECT_EQ(movie.repeat_count(), 1u);
    EXPECT_EQ(movie.picture().pixels[ship], 130);  // the fill cleared it
    EXPECT_EQ(movie.picture().pixels[0], 0);
}

TEST(CinematicTimeline, BackgroundSoundOfOneTickRestartsEveryTick) {
    MovieData data;
    // This 200-sample patch gives a period of 1 tick, so the jet is restarted on every tick.
    data.sounds[153] = synthetic::sound_patch(11025, {200});
    Cinematic movie = load(data, CinematicKind::Ending, 2);
    EXPECT_EQ(movie.clips()[0].sound->period, 1u);
    // Queued by load, handed over with the first advance's events.
    EXPECT_EQ(movie.audio_events(), std::vector<CinematicAudioEvent>{jet()});
    for (std::uint64_t t = 1; t <= 5; ++t) {
        movie.advance(one_tick);
        // Each tick's events end with the jet restart.
        EXPECT_EQ(movie.take_audio_events().back(), jet()) << t;
    }
}

// ---- Palette ---------------------------------------------------------------------

TEST(CinematicPalette, FadesFromBlackAndToTheFadeColour) {
    assets::Palette game{};
    game[0] = 200;
    game[3] = 255;
    Cinematic intro = load(MovieData(), CinematicKind::Intro);
    EXPECT_EQ(intro.palette(game), assets::Palette{});  // fade-in at l = 0
    while (intro.tick_count() < 96) intro.advance(one_tick);
    // At tick 96 the fade-in counter stands at 32 of 128, and each channel is scaled by the ticks
    // done. That gives 96 × 200 / 128 = 150 and 96 × 255 / 128 = 191.
    ASSERT_EQ(intro.counter(), 32u);
    EXPECT_EQ(intro.palette(game)[0], 150);  // 96 x 200 / 128
    EXPECT_EQ(intro.palette(game)[3], 191);

    // The explosion fades out towards (255, 113, 12) from tick 865.
    while (intro.tick_count() < 865) intro.advance(one_tick);
    ASSERT_EQ(intro.state(), CinematicState::FadeOut);
    EXPECT_EQ(intro.palette(game), game);
    intro.advance(one_tick);
    // One tick into the 60-tick fade-out, the blend is 59 parts game colour to one part fade
    // colour. Entry 1's green, 0 in the game palette, becomes 113 / 60 = 1.
    EXPECT_EQ(intro.palette(game)[0], (59 * 200 + 255) / 60);
    EXPECT_EQ(intro.palette(game)[4], 1);
    while (intro.tick_count() < 924) intro.advance(one_tick);
    ASSERT_EQ(intro.counter(), 1u);
    // On the last fade tick the weights are swapped: 113 × 59 / 60 truncates to 111, and 12 × 59 /
    // 60 truncates to 11.
    EXPECT_EQ(intro.palette(game)[0], (200 + 59 * 255) / 60);
    EXPECT_EQ(intro.palette(game)[1], 111);
    EXPECT_EQ(intro.palette(game)[2], 11);
    EXPECT_EQ(intro.palette(game)[5], 11);
}

TEST(CinematicPalette, LogosFadeTheirOwnPalette) {
    MovieData data;
    synthetic::GamePalette palette;
    palette.colours[0] = {50, 0, 63};  // 50 widens to 203
    data.publisher_palette = palette.bytes();
    Cinematic credits = load(data, CinematicKind::Credits);
    while (credits.tick_count() < 48) credits.advance(one_tick);
    // Logos fade in over 64 ticks. At counter 16, 48 ticks in, 48 × 203 / 64 = 152 and 48 × 255 /
    // 64 = 191.
    ASSERT_EQ(credits.counter(), 16u);
    const assets::Palette game{};
    EXPECT_EQ(credits.palette(game)[0], 152);  // 48 x 203 / 64
    EXPECT_EQ(credits.palette(game)[2], 191);
    while (credits.state() != CinematicState::Play) credits.advance(one_tick);
    // After the fade-in the logo shows exactly its own loaded palette.
    EXPECT_EQ(credits.palette(game), *credits.clips()[0].palette);
}

// ---- Sound requests ---------------------------------------------------------------

TEST(CinematicSound, RequestsTakeTheirRowAndDrawOnlyForVaryingPitch) {
    std::uint32_t rng = 12345;
    // A fixed-pitch row returns its stored request with the caller's pan and leaves rng alone. An
    // unknown row yields nothing and also draws nothing.
    EXPECT_EQ(cinematics::sound(cinematics::sound_row::jet_pilot_clip, 40, rng),
              (simulation::SoundEvent{149, 40, 235, 45, 1}));
    EXPECT_EQ(rng, 12345u);
    EXPECT_FALSE(cinematics::sound(36, 127, rng));
    EXPECT_EQ(rng, 12345u);

    Draws draws{12345};
    const std::int32_t offset = draws.pitch_offset();
    // The intro hit row draws one pitch offset, so rng ends where one Draws call from the same
    // seed ends.
    EXPECT_EQ(cinematics::sound(cinematics::sound_row::intro_hit, 130, rng),
              (simulation::SoundEvent{144, 130, 215 + offset, 127, 1}));
    EXPECT_EQ(rng, draws.seed);
}

}  // namespace
