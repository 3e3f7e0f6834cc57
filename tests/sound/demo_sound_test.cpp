// The demo's music and effects, judged as a listener would: each score a
// tune over a bass line that loops cleanly, the lines heard at the pitches
// written, and each event's effect a sound of its own kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <string>

#include <fmt/format.h>

#include "assets/catalog_names.hpp"
#include "audio/mixer.hpp"
#include "legacy_tables/legacy_tables.hpp"
#include "sound/music_file.hpp"
#include "synthetic/demo_instruments.hpp"
#include "synthetic/demo_music.hpp"
#include "synthetic/demo_sound.hpp"

namespace {

using synthetic::Bytes;

// Channel numbers of the two lines, used as keys into Lines::notes.
constexpr std::uint8_t lead = 0;
constexpr std::uint8_t bass = 1;

struct Named {
    std::string name;
    Bytes score;
};

// The four fixed themes, then flight_score_count flight themes named "flight 1", "flight 2" and so
// on.
std::vector<Named> demo_scores() {
    std::vector<Named> out = {{"menu", synthetic::menu_theme()},
                              {"hangar", synthetic::hangar_theme()},
                              {"intro", synthetic::intro_theme()},
                              {"death", synthetic::death_theme()}};
    for (std::size_t n = 1; n <= assets::names::flight_score_count; ++n) {
        out.push_back({fmt::format("flight {}", n), synthetic::flight_theme(n)});
    }
    return out;
}

// A note as it sounds: from the tick it is struck to the tick it is let go.
struct Sounding {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    std::uint8_t pitch = 0;
};

struct Lines {
    std::map<std::uint8_t, std::vector<Sounding>> notes;  // by channel
    std::uint32_t end = 0;                                 // the tick of the score end
    std::size_t held_at_end = 0;                           // notes still keyed there
};

// Walks frames in order, keyed by (channel, pitch). A Play or PlayVolume opens a note at the
// frame's tick. The next Release with the same key closes it into a Sounding. For example, Play of
// pitch 60 at tick 10 and its Release at tick 25 give {10, 25, 60}. A second Play before the
// release overwrites the start, a Release with nothing open is ignored, and reading stops at the
// first End.
Lines lines(const audio::MusScore& score) {
    Lines out;
    std::map<std::pair<std::uint8_t, std::uint8_t>, std::uint32_t> keyed;
    for (const audio::MusFrame& frame : score.frames) {
        for (const audio::MusicEvent event : frame.events) {
            const auto key = std::pair{event.channel(), event.a()};
            switch (event.kind()) {
                case audio::MusicEventKind::PlayVolume:
                case audio::MusicEventKind::Play: keyed[key] = frame.time; break;
                case audio::MusicEventKind::Release:
                    if (const auto on = keyed.find(key); on != keyed.end()) {
                        out.notes[key.first].push_back({on->second, frame.time, key.second});
                        keyed.erase(on);
                    }
                    break;
                case audio::MusicEventKind::End:
                    out.end = frame.time;
                    out.held_at_end = keyed.size();
                    return out;
                default: break;
            }
        }
    }
    // Without an End event, end and held_at_end stay 0, which the tests then reject through their
    // length check.
    return out;
}

double mean_pitch(const std::vector<Sounding>& notes) {
    double sum = 0;
    for (const Sounding& n : notes) sum += n.pitch;
    // An empty line has a mean of 0 instead of a division by zero.
    return notes.empty() ? 0 : sum / static_cast<double>(notes.size());
}

// Ticks in which some note of `notes` sounds.
std::vector<bool> coverage(const std::vector<Sounding>& notes, std::uint32_t end) {
    std::vector<bool> on(end);
    // Notes from lines() are released no later than End, so their ticks lie within end; min still
    // clips the fill at end.
    for (const Sounding& n : notes) std::fill(on.begin() + n.from, on.begin() + std::min(n.to, end), true);
    return on;
}

TEST(DemoMusic, EveryScoreIsATuneOverABassLineThatLoopsCleanly) {
    for (const auto& [name, bytes] : demo_scores()) {
        SCOPED_TRACE(name);
        const audio::MusScore score = sound::decode_music(bytes);  // within the limits of package music
        Lines l = lines(score);
        EXPECT_EQ(l.held_at_end, 0u) << "a note rings over the loop";
        // Every score must last more than five seconds of score ticks.
        ASSERT_GT(l.end, 5u * audio::score_tick_rate);
        ASSERT_FALSE(l.notes[lead].empty());
        ASSERT_FALSE(l.notes[bass].empty());
        // 12 semitones make an octave, so the mean lead pitch must sit at least an octave above
        // the mean bass pitch.
        EXPECT_GE(mean_pitch(l.notes[lead]), mean_pitch(l.notes[bass]) + 12) << "the tune an octave or more above";
        const std::vector<bool> tune = coverage(l.notes[lead], l.end);
        const std::vector<bool> low = coverage(l.notes[bass], l.end);
        std::size_t together = 0;
        // Counts the ticks where both lines sound at once; at least half of all ticks must
        // qualify.
        for (std::uint32_t t = 0; t < l.end; ++t) together += tune[t] && low[t] ? 1 : 0;
        EXPECT_GE(together * 2, l.end) << "tune and bass sound together most of the time";
    }
}

// The tune's intervals, which a change of key or speed keeps.
std::vector<int> contour(const std::vector<Sounding>& notes) {
    std::vector<int> out;
    // Successive pitch differences, e.g. pitches 60, 64, 62 give {4, -2}; transposing every note
    // leaves the result unchanged.
    for (std::size_t i = 1; i < notes.size(); ++i) out.push_back(notes[i].pitch - notes[i - 1].pitch);
    return out;
}

TEST(DemoMusic, MenusAndMoviesHaveTunesOfTheirOwnAndFlightsAtLeastFour) {
    const std::vector<Named> scores = demo_scores();
    std::set<Bytes> files;
    std::set<std::vector<int>> flight_tunes;
    std::set<std::vector<int>> all_tunes;
    for (const auto& [name, bytes] : scores) {
        files.insert(bytes);
        const std::vector<int> tune = contour(lines(audio::MusScore::decode(bytes)).notes[lead]);
        all_tunes.insert(tune);
        if (name.starts_with("flight")) flight_tunes.insert(tune);
    }
    // No two scores may be byte-identical.
    EXPECT_EQ(files.size(), scores.size());
    EXPECT_GE(flight_tunes.size(), 4u);
    // Requires the menu, hangar, intro and death contours to differ from each other and from every
    // flight contour.
    EXPECT_EQ(all_tunes.size(), flight_tunes.size() + 4) << "menu, hangar, intro and death tunes of their own";
}

// ---- Heard through the mixer -------------------------------------------------------------

constexpr std::uint32_t listen_rate = 11025;

std::vector<double> render(const Bytes& score, std::uint32_t seconds) {
    audio::Mixer mixer(listen_rate, synthetic::demo_bank().bytes());
    mixer.play_with_fade(audio::MusScore::decode(score), true, false);
    // The buffer holds interleaved stereo, two values per frame; each mono sample is the average
    // of the left and right values.
    std::vector<std::int16_t> buffer(2 * listen_rate * seconds);
    mixer.mix(buffer);
    std::vector<double> mono(listen_rate * seconds);
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = (buffer[2 * i] + buffer[2 * i + 1]) / 2.0;
    return mono;
}

// Power at `hz` over samples [from, to), under a Hann window.
double power(const std::vector<double>& x, std::size_t from, std::size_t to, double hz) {
    // This is the Goertzel recurrence at angular step w. The final expression is the squared
    // magnitude at hz over the windowed span.
    const double w = 2 * std::numbers::pi * hz / listen_rate;
    const double c = 2 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    const double n = static_cast<double>(to - from);
    for (std::size_t i = from; i < to; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i - from) / (n - 1));
        const double s = x[i] * hann + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The note in [low, high] whose first harmonics carry the most power.
int strongest_note(const std::vector<double>& x, std::size_t from, std::size_t to, int low, int high) {
    int best = low;
    double best_salience = -1;
    for (int note = low; note <= high; ++note) {
        // Note numbers follow the MIDI convention, so note 69 is 440 Hz and note 57 is 220 Hz.
        const double f0 = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        double salience = 0;
        // Sums up to four harmonics weighted 1/h. It stops below listen_rate / 2.2 (about 5011 Hz)
        // to stay under the 5512.5 Hz Nyquist limit.
        for (int h = 1; h <= 4 && f0 * h < listen_rate / 2.2; ++h) salience += power(x, from, to, f0 * h) / h;
        // The comparison is strict, so on a tie the lower note is kept.
        if (salience > best_salience) {
            best_salience = salience;
            best = note;
        }
    }
    return best;
}

TEST(DemoMusic, TheTuneAndTheBassAreHeardAtThePitchesWritten) {
    // Note by note, the strongest pitch in each line's register while it
    // sounds is the note the score plays there.
    struct Register {
        std::uint8_t channel;
        int low;
        int high;
        int percent;
    };
    constexpr std::uint32_t seconds = 7;
    for (const auto& [name, bytes] : {Named{"menu", synthetic::menu_theme()}, Named{"flight 8", synthetic::flight_theme(8)}}) {
        SCOPED_TRACE(name);
        const std::vector<double> heard = render(bytes, seconds);
        const Lines l = lines(audio::MusScore::decode(bytes));
        // The lead is judged in notes 62 to 100 and must match 80% of the time; the bass is judged
        // in 28 to 62 and must match 60%.
        for (const Register r : {Register{lead, 62, 100, 80}, Register{bass, 28, 62, 60}}) {
            int count = 0;
            int right = 0;
            std::string misses;
            for (const Sounding& n : l.notes.at(r.channel)) {
                // Converts ticks to samples and skips the first listen_rate / 40 samples (275, 25
                // ms) of each note, so the note's attack is not judged.
                const std::size_t from = (n.from * listen_rate + listen_rate / 40 * audio::score_tick_rate) /
                                         audio::score_tick_rate;
                const std::size_t to = n.to * listen_rate / audio::score_tick_rate;
                // Skips notes that run past the rendered audio or leave fewer than listen_rate /
                // 16 (689) samples after the offset.
                if (to > heard.size() || to < from + listen_rate / 16) continue;
                ++count;
                const int got = strongest_note(heard, from, to, r.low, r.high);
                if (got == n.pitch) ++right;
                else misses += fmt::format(" {}->{}", n.pitch, got);
            }
            // At least ten notes per line must be judged, so the percentage means something.
            ASSERT_GE(count, 10);
            EXPECT_GE(right * 100, count * r.percent) << "channel " << int{r.channel} << " missed:" << misses;
        }
    }
}

// ---- Effects -------------------------------------------------------------------------------

std::vector<std::uint8_t> effect(std::string_view name) {
    const auto& rows = legacy_tables::sound_rows;
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.name == name; });
    // Looks up the row by name and builds the effect patch for that row's asset + 4.
    const Bytes patch = synthetic::effect_patch(row->asset + 4);
    // Keeps the bytes from offset 24 up to 16 before the end; traits() reads these as 8-bit values
    // centred on 128.
    return {patch.begin() + 24, patch.end() - 16};
}

struct Traits {
    double ms = 0;        // from the first to the last sample above 1/16 of full scale
    double crossings = 0; // zero crossings a millisecond, first third and last third
    double late_crossings = 0;
    double irregularity = 0;  // spread of the spans between zero crossings over their mean
    std::size_t gaps = 0; // silences of 10 ms or more between sounds
};

Traits traits(const std::vector<std::uint8_t>& s) {
    Traits t;
    // 8 is 1/16 of the 128 half-range, so a value of 137 counts as loud and 136 does not.
    const auto loud = [&](std::size_t i) { return std::abs(int{s[i]} - 128) > 8; };
    std::size_t first = 0;
    while (first < s.size() && !loud(first)) ++first;
    std::size_t last = s.size();
    while (last > first && !loud(last - 1)) --last;
    const double per_ms = synthetic::effect_rate / 1000.0;
    t.ms = static_cast<double>(last - first) / per_ms;
    const auto crossings = [&](std::size_t a, std::size_t b) {
        int n = 0;
        // A crossing is a step across 128 between neighbouring values. The count is divided by the
        // span's length in milliseconds.
        for (std::size_t i = a + 1; i < b; ++i) n += (s[i - 1] < 128) != (s[i] < 128) ? 1 : 0;
        return n / (static_cast<double>(b - a) / per_ms);
    };
    const std::size_t third = (last - first) / 3;
    t.crossings = crossings(first, first + third);
    t.late_crossings = crossings(last - third, last);
    std::vector<double> spans;
    std::size_t previous = first;
    for (std::size_t i = first + 1; i < last; ++i) {
        if ((s[i - 1] < 128) == (s[i] < 128)) continue;
        // The first crossing only sets the start point; each later crossing adds the span from the
        // previous one.
        if (previous != first) spans.push_back(static_cast<double>(i - previous));
        previous = i;
    }
    // With more than two spans, irregularity is the standard deviation over the mean. Evenly
    // spaced crossings give 0.
    if (spans.size() > 2) {
        double mean = 0;
        for (const double d : spans) mean += d / static_cast<double>(spans.size());
        double variance = 0;
        for (const double d : spans) variance += (d - mean) * (d - mean) / static_cast<double>(spans.size());
        t.irregularity = std::sqrt(variance) / mean;
    }
    std::size_t quiet = 0;
    for (std::size_t i = first; i < last; ++i) {
        quiet = loud(i) ? 0 : quiet + 1;
        // The run counter equals exactly 10 ms of quiet only once per silence, so each gap is
        // counted once however long it lasts.
        if (quiet == static_cast<std::size_t>(10 * per_ms)) ++t.gaps;
    }
    return t;
}

TEST(DemoEffects, EachSoundOfTheTableIsItsOwn) {
    std::set<std::uint32_t> patches;
    std::set<Bytes> sounds;
    for (const auto& row : legacy_tables::sound_rows) {
        // Rows that share an asset are counted once; every distinct patch number must give
        // distinct bytes.
        if (patches.insert(row.asset + 4).second) sounds.insert(synthetic::effect_patch(row.asset + 4));
    }
    EXPECT_EQ(sounds.size(), patches.size());
}

TEST(DemoEffects, ShotsZapExplosionsRumblePickupsRiseWarningsBeep) {
    namespace n = assets::names;
    const Traits gun = traits(effect(n::sound_gun));
    const Traits laser = traits(effect(n::sound_laser));
    const Traits enemy_shot = traits(effect(n::sound_enemy_shot));
    const Traits air = traits(effect(n::sound_air_explosion));
    const Traits big_air = traits(effect(n::sound_air_explosion_2));
    const Traits ground = traits(effect(n::sound_ground_explosion));
    const Traits bonus = traits(effect(n::sound_bonus));
    const Traits warning = traits(effect(n::sound_warning));
    const Traits shield_hit = traits(effect(n::sound_super_shield_hit));

    // Shots are short and fall in pitch; the player's gun is the shortest.
    for (const Traits& shot : {gun, laser, enemy_shot}) EXPECT_GT(shot.crossings, shot.late_crossings * 1.3);
    EXPECT_LT(gun.ms, 120);
    EXPECT_LT(gun.ms, enemy_shot.ms);
    // Explosions are noise, crossing zero at no steady pitch, and last; the
    // big one longest.
    for (const Traits& blast : {air, big_air, ground}) {
        // Each explosion must be more than twice as irregular as the most irregular shot and last
        // over three times the gun.
        EXPECT_GT(blast.irregularity, 2 * std::max({gun.irregularity, laser.irregularity, enemy_shot.irregularity}));
        EXPECT_GT(blast.ms, 3 * gun.ms);
    }
    EXPECT_GT(big_air.ms, air.ms);
    EXPECT_GT(big_air.ms, ground.ms);
    // A pickup climbs; a warning is beeps with gaps between; a hit on the
    // shield is low.
    EXPECT_GT(bonus.late_crossings, bonus.crossings * 1.3);
    EXPECT_GE(warning.gaps, 3u);
    // The shield hit's early crossing rate must be below the gun's late crossing rate, so it
    // sounds lower than even the end of a gunshot.
    EXPECT_LT(shield_hit.crossings, gun.late_crossings);
}

}  // namespace
