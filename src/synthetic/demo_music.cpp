#include "synthetic/demo_music.hpp"

#include <array>
#include <string_view>

#include "core/error.hpp"
#include "synthetic/demo_instruments.hpp"
#include "synthetic/score_composer.hpp"

namespace synthetic {

namespace {

constexpr std::uint32_t bar = 16;

// Channels: the tune, the bass, chords, a second voice; 15 the drums.
constexpr std::uint8_t lead = 0;
constexpr std::uint8_t low = 1;
constexpr std::uint8_t chord = 2;
constexpr std::uint8_t counter = 3;

// Volumes: the tune and the bass in front, the chords behind.
constexpr std::uint8_t lead_volume = 127;
constexpr std::uint8_t bass_volume = 118;
constexpr std::uint8_t pad_volume = 64;
constexpr std::uint8_t arpeggio_volume = 80;

// A bar of a four-on-the-floor kit, hats on the eighths.
void rock_kit(Score& s, std::uint8_t hats) {
    s.lines.push_back(drums(drum::kick, 120, "K.......k......."));
    s.lines.push_back(drums(drum::snare, 104, "....S.......S..."));
    s.lines.push_back(drums(drum::closed_hat, hats, "h.h.h.h.h.h.h.h."));
}

}  // namespace

Bytes menu_theme() {
    const auto harmony = chords("am f c g am f g e");
    Score s{.ticks_per_step = 9, .lines = {}};
    s.lines.push_back(melody(lead, program::square_lead, lead_volume,
                             "a4:4 c5:2 e5 a5:6 g5:2 | f5:4 e5:2 c5 a4:8 | g4:4 c5:2 e5 g5:6 f5:2 | "
                             "e5:2 d5 b4:4 g4:8 | a4:4 c5:2 e5 a5:4 b5:2 c6 | a5:4 g5:2 f5 e5:4 c5 | "
                             "d5:4 b4:2 d5 g5:4 f5:2 d5 | e5:8 g#4:4 b4"));
    s.lines.push_back(bass(low, program::finger_bass, bass_volume, harmony, bar, 40, {0, 0, 12, 0, 7, 0, 12, 7}, 2));
    s.lines.push_back(pad(chord, program::strings, pad_volume, harmony, bar, 52));
    rock_kit(s, 60);
    return compose(s);
}

Bytes hangar_theme() {
    const auto harmony = chords("dmaj7 gmaj7 bm a d g em a");
    Score s{.ticks_per_step = 11, .lines = {}};
    s.lines.push_back(melody(lead, program::flute, lead_volume,
                             "f#5:6 e5:2 d5:4 a4 | b4:6 d5:2 g5:8 | f#5:4 e5 d5 c#5 | e5:12 r:4 | "
                             "a5:6 f#5:2 e5:4 d5 | d5:4 b4 g5 f#5 | e5:6 g5:2 f#5:4 e5 | c#5:8 a4"));
    s.lines.push_back(bass(low, program::finger_bass, bass_volume, harmony, bar, 38, {0, 7}, 8));
    s.lines.push_back(arpeggio(counter, program::pluck, arpeggio_volume, harmony, bar, 62,
                               {0, 1, 2, 3, 4, 3, 2, 1}, 2));
    s.lines.push_back(pad(chord, program::warm_pad, 70, harmony, bar, 52));
    s.lines.push_back(drums(drum::kick, 90, "k.......k......."));
    s.lines.push_back(drums(drum::closed_hat, 50, "..h...h...h...h."));
    return compose(s);
}

Bytes intro_theme() {
    const auto harmony = chords("em c d bm em c am b");
    Score s{.ticks_per_step = 12, .lines = {}};
    s.lines.push_back(melody(lead, program::brass, lead_volume,
                             "e5:8 b4 | c5:8 g5 | f#5:8 a5:4 f#5 | b5:12 a5:2 f#5 | g5:8 e5 | e5:4 g5 c6:8 | "
                             "c6:4 b5 a5 e5 | d#5:8 f#5"));
    s.lines.push_back(bass(low, program::finger_bass, bass_volume, harmony, bar, 40, {0, -1, 0, 7}, 4));
    s.lines.push_back(pad(chord, program::strings, 90, harmony, bar, 52));
    s.lines.push_back(drums(drum::kick, 115, "K.......k...k..."));
    s.lines.push_back(drums(drum::low_tom, 100, "................ ........t.t.t.TT"));
    return compose(s);
}

Bytes death_theme() {
    const auto harmony = chords("cm ab fm g");
    Score s{.ticks_per_step = 14, .lines = {}};
    s.lines.push_back(melody(lead, program::brass, lead_volume,
                             "g5:6 f5:2 eb5:8 | c5:6 d5:2 eb5:8 | c5:4 ab4 f4:8 | g4:8 b4"));
    s.lines.push_back(bass(low, program::finger_bass, bass_volume, harmony, bar, 36, {0, 7}, 8));
    s.lines.push_back(pad(chord, program::warm_pad, 84, harmony, bar, 52));
    s.lines.push_back(drums(drum::kick, 90, "k..............."));
    return compose(s);
}

namespace {

// How one of the four flight tunes is set: its key, speed and lead voice.
struct Setting {
    int transpose = 0;
    std::uint32_t ticks_per_step = 8;
    std::uint8_t lead_program = program::saw_lead;
};

Bytes driving_tune(const Setting& k) {  // E minor
    const auto harmony = chords("em em c d em em c b");
    Score s{.ticks_per_step = k.ticks_per_step, .lines = {}};
    s.lines.push_back(melody(lead, k.lead_program, lead_volume,
                             "e5:3 e5:1 g5:2 e5 b5:4 a5:2 g5 | f#5:2 g5 f#5 e5 d5:4 e5 | "
                             "e5:3 e5:1 g5:2 e5 c6:4 b5:2 g5 | a5:4 f#5 d5 f#5 | "
                             "b5:3 b5:1 a5:2 g5 e5:4 g5:2 a5 | b5:4 d6 b5 g5 | "
                             "c6:3 b5:1 a5:2 g5 e5:4 g5 | f#5:4 d#5 b4 d#5",
                             k.transpose));
    s.lines.push_back(bass(low, program::synth_bass, bass_volume, harmony, bar, 40, {0, 0, 12, 0, 0, 7, 12, 7}, 2,
                           k.transpose));
    s.lines.push_back(pad(chord, program::warm_pad, pad_volume, harmony, bar, 52, k.transpose));
    s.lines.push_back(drums(drum::kick, 120, "K.....k.k......."));
    s.lines.push_back(drums(drum::snare, 104, "....S.......S..s"));
    s.lines.push_back(drums(drum::closed_hat, 60, "h.h.h.h.h.h.h..."));
    s.lines.push_back(drums(drum::open_hat, 60, "..............o."));
    return compose(s);
}

Bytes racing_tune(const Setting& k) {  // A minor
    const auto harmony = chords("am g f e am g f e");
    Score s{.ticks_per_step = k.ticks_per_step, .lines = {}};
    s.lines.push_back(melody(lead, k.lead_program, lead_volume,
                             "a5:6 e5:2 a5:4 b5 | c6:4 b5 g5:8 | a5:6 f5:2 c6:4 a5 | g#5:8 e5 | "
                             "e6:6 d6:2 c6:4 b5 | b5:4 d6 g5:8 | a5:4 c6 f6 e6 | e6:12 r:4",
                             k.transpose - 12));
    s.lines.push_back(bass(low, program::synth_bass, bass_volume, harmony, bar, 40, {0, 12, 0, 12, 0, 12, 7, 12}, 2,
                           k.transpose));
    s.lines.push_back(arpeggio(counter, program::pluck, arpeggio_volume, harmony, bar, 57,
                               {0, 1, 2, 3, 4, 3, 2, 1}, 1, k.transpose));
    s.lines.push_back(drums(drum::kick, 120, "K...k...K...k..."));
    s.lines.push_back(drums(drum::snare, 104, "....S.......S..."));
    s.lines.push_back(drums(drum::closed_hat, 64, "..h...h...h...h."));
    return compose(s);
}

Bytes funk_tune(const Setting& k) {  // D dorian
    const auto harmony = chords("dm7 dm7 g g bb c dm a");
    Score s{.ticks_per_step = k.ticks_per_step, .lines = {}};
    s.lines.push_back(melody(lead, k.lead_program, lead_volume,
                             "d5:2 f5 a5 c6 a5:4 g5:2 f5 | g5:2 a5 f5:4 d5:8 | b5:2 a5 g5 f5 d5:4 f5:2 g5 | "
                             "a5:8 r | f5:2 bb5 d6:4 c6 bb5 | c6:2 e5 g5:4 c6 e6 | d6:4 c6:2 a5 f5:4 a5 | "
                             "g5:4 e5 c#5 e5",
                             k.transpose));
    s.lines.push_back(bass(low, program::synth_bass, bass_volume, harmony, bar, 38, {0, -1, 12, 0, -1, 0, 10, 12},
                           2, k.transpose));
    s.lines.push_back(pad(chord, program::strings, pad_volume, harmony, bar, 52, k.transpose));
    s.lines.push_back(drums(drum::kick, 120, "K.....k...k....."));
    s.lines.push_back(drums(drum::snare, 104, "....S..s....S..."));
    s.lines.push_back(drums(drum::closed_hat, 48, "hhhhhhhhhhhhhhhh"));
    return compose(s);
}

Bytes march_tune(const Setting& k) {  // G minor
    const auto harmony = chords("gm eb bb f gm eb cm d");
    Score s{.ticks_per_step = k.ticks_per_step, .lines = {}};
    s.lines.push_back(melody(lead, k.lead_program, lead_volume,
                             "g4:4 bb4 d5:6 c5:2 | bb4:4 g4 eb5:8 | d5:4 f5 bb5:6 a5:2 | c5:4 f5 a5:8 | "
                             "g5:6 f5:2 d5:4 bb4 | eb5:4 g5 bb5:8 | c6:4 bb5 g5 eb5 | f#5:8 d5:4 a4",
                             k.transpose));
    s.lines.push_back(bass(low, program::finger_bass, bass_volume, harmony, bar, 38, {0, 0, 7, 0, 0, 0, 7, 12}, 2,
                           k.transpose));
    s.lines.push_back(pad(chord, program::strings, pad_volume, harmony, bar, 52, k.transpose));
    rock_kit(s, 52);
    return compose(s);
}

}  // namespace

Bytes flight_theme(std::size_t number) {
    // The first mission flies score 8; the tunes alternate through the
    // numbers so neighbouring waves sound different.
    switch (number) {
        case 8: return driving_tune({.transpose = 0, .ticks_per_step = 8, .lead_program = program::saw_lead});
        case 2: return racing_tune({.transpose = 0, .ticks_per_step = 7, .lead_program = program::square_lead});
        case 4: return funk_tune({.transpose = 0, .ticks_per_step = 8, .lead_program = program::saw_lead});
        case 7: return march_tune({.transpose = 0, .ticks_per_step = 9, .lead_program = program::brass});
        case 6: return driving_tune({.transpose = 2, .ticks_per_step = 7, .lead_program = program::square_lead});
        case 3: return racing_tune({.transpose = -2, .ticks_per_step = 8, .lead_program = program::saw_lead});
        case 1: return funk_tune({.transpose = -3, .ticks_per_step = 7, .lead_program = program::square_lead});
        case 5: return march_tune({.transpose = 2, .ticks_per_step = 8, .lead_program = program::saw_lead});
        default: throw core::Error::format("no flight score {}", number);
    }
}

}  // namespace synthetic
