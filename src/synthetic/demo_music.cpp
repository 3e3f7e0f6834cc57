/*
 * Builds the demo's songs as byte streams. Each song is described as a Tune: a harmony, a melody,
 * a bass pattern, a pad, an optional arpeggio and drum grids. compose turns a Tune into a Score
 * with one line per channel or drum and hands it to the score composer. Each of the four flight
 * tunes is played in two settings; the second comes from set, which copies a tune and changes its
 * key, pace and lead voice. flight_theme picks a tune by score number and throws for any number it
 * does not list.
 */
#include "synthetic/demo_music.hpp"

#include <optional>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "synthetic/demo_instruments.hpp"
#include "synthetic/score_composer.hpp"

namespace synthetic {

namespace {

// Length of one chord, passed to bass, pad and arpeggio alike so that all three change chord
// together; the 16-character drum grids in this file match it.
constexpr std::uint32_t bar = 16;

// Channels: the tune, the bass, chords, a second voice; 15 the drums.
constexpr std::uint8_t lead = 0;
constexpr std::uint8_t low = 1;
constexpr std::uint8_t chord = 2;
constexpr std::uint8_t counter = 3;

// Volumes: the tune and the bass in front, the chords behind.
constexpr std::uint8_t lead_volume = 127;
constexpr std::uint8_t bass_volume = 118;
// pad_volume is only the default that a Tune may override, while arpeggio_volume applies to every
// arpeggio.
constexpr std::uint8_t pad_volume = 64;
constexpr std::uint8_t arpeggio_volume = 80;

// One drum line: the percussion note, its volume and a grid handed unchanged to drums().
struct Drum {
    std::uint8_t note = 0;
    std::uint8_t volume = 0;
    std::string_view grid{};
};

// An arpeggio on the counter channel; its index sequence and step go straight to arpeggio() along
// with the shared harmony and bar.
struct Arpeggio {
    std::uint8_t program = 0;
    std::uint8_t low = 0;
    std::vector<int> index{};
    std::uint32_t step = 1;
};

// A tune: a melody over a bass pattern through a chord a bar, chords held
// by a pad, maybe an arpeggio, and drums.
struct Tune {
    std::uint32_t ticks_per_step = 8;
    std::string_view harmony{};
    std::uint8_t lead_program = 0;
    std::string_view melody{};
    std::uint8_t bass_program = program::finger_bass;
    std::uint8_t bass_low = 40;  // the lowest root
    std::vector<int> bass_pattern{};
    std::uint32_t bass_step = 2;
    std::uint8_t pad_program = program::strings;
    // Qualified because inside Tune the bare name pad_volume would name this member itself rather
    // than the namespace constant 64.
    std::uint8_t pad_volume = synthetic::pad_volume;
    std::uint8_t pad_low = 52;
    // Left empty, compose adds no arpeggio line and the counter channel stays silent.
    std::optional<Arpeggio> arpeggio{};
    std::vector<Drum> drums{};
    // Applied to every pitched line; the drum lines never receive it.
    int transpose = 0;
};

// Parses the harmony once and shares it among bass, pad and arpeggio so that all the accompaniment
// follows the same chords. Lines are added in a fixed order: lead on channel 0, bass on 1, pad on
// 2, the optional arpeggio on 3, then one line per drum.
Bytes compose(const Tune& t) {
    const auto harmony = chords(t.harmony);
    Score s{.ticks_per_step = t.ticks_per_step, .lines = {}};
    s.lines.push_back(melody(lead, t.lead_program, lead_volume, t.melody, t.transpose));
    s.lines.push_back(
        bass(low, t.bass_program, bass_volume, harmony, bar, t.bass_low, t.bass_pattern, t.bass_step, t.transpose));
    s.lines.push_back(pad(chord, t.pad_program, t.pad_volume, harmony, bar, t.pad_low, t.transpose));
    if (t.arpeggio) {
        const Arpeggio& a = *t.arpeggio;
        s.lines.push_back(
            arpeggio(counter, a.program, arpeggio_volume, harmony, bar, a.low, a.index, a.step, t.transpose));
    }
    for (const Drum& d : t.drums) s.lines.push_back(drums(d.note, d.volume, d.grid));
    // Calls the Score overload of compose, chosen by argument type, so this is not recursion.
    return compose(s);
}

// A four-on-the-floor kit, hats on the eighths.
std::vector<Drum> rock_kit(std::uint8_t hats) {
    // hats sets only the closed-hat volume, which lets menu and march share this kit at 60 and 52.
    return {{drum::kick, 120, "K.......k......."},
            {drum::snare, 104, "....S.......S..."},
            {drum::closed_hat, hats, "h.h.h.h.h.h.h.h."}};
}

// ---- The four flight tunes ------------------------------------------------------------

Tune driving() {  // E minor
    // The base flight tune for score 8; score 6 plays it again through set.
    return {.ticks_per_step = 8,
            .harmony = "em em c d em em c b",
            .lead_program = program::saw_lead,
            .melody = "e5:3 e5:1 g5:2 e5 b5:4 a5:2 g5 | f#5:2 g5 f#5 e5 d5:4 e5 | "
                      "e5:3 e5:1 g5:2 e5 c6:4 b5:2 g5 | a5:4 f#5 d5 f#5 | "
                      "b5:3 b5:1 a5:2 g5 e5:4 g5:2 a5 | b5:4 d6 b5 g5 | "
                      "c6:3 b5:1 a5:2 g5 e5:4 g5 | f#5:4 d#5 b4 d#5",
            .bass_program = program::synth_bass,
            .bass_pattern = {0, 0, 12, 0, 0, 7, 12, 7},
            .pad_program = program::warm_pad,
            .drums = {{drum::kick, 120, "K.....k.k......."},
                      {drum::snare, 104, "....S.......S..s"},
                      {drum::closed_hat, 60, "h.h.h.h.h.h.h..."},
                      {drum::open_hat, 60, "..............o."}}};
}

// The fastest of the base tunes at 7 ticks a step, and the only flight tune with an arpeggio.
Tune racing() {  // A minor
    return {.ticks_per_step = 7,
            .harmony = "am g f e am g f e",
            .lead_program = program::square_lead,
            .melody = "a4:6 e4:2 a4:4 b4 | c5:4 b4 g4:8 | a4:6 f4:2 c5:4 a4 | g#4:8 e4 | "
                      "e5:6 d5:2 c5:4 b4 | b4:4 d5 g4:8 | a4:4 c5 f5 e5 | e5:12 r:4",
            .bass_program = program::synth_bass,
            .bass_pattern = {0, 12, 0, 12, 0, 12, 7, 12},
            .arpeggio = Arpeggio{program::pluck, 57, {0, 1, 2, 3, 4, 3, 2, 1}, 1},
            .drums = {{drum::kick, 120, "K...k...K...k..."},
                      {drum::snare, 104, "....S.......S..."},
                      {drum::closed_hat, 64, "..h...h...h...h."}}};
}

Tune funk() {  // D dorian
    return {.ticks_per_step = 8,
            .harmony = "dm7 dm7 g g bb c dm a",
            .lead_program = program::saw_lead,
            .melody = "d5:2 f5 a5 c6 a5:4 g5:2 f5 | g5:2 a5 f5:4 d5:8 | b5:2 a5 g5 f5 d5:4 f5:2 g5 | "
                      "a5:8 r | f5:2 bb5 d6:4 c6 bb5 | c6:2 e5 g5:4 c6 e6 | d6:4 c6:2 a5 f5:4 a5 | "
                      "g5:4 e5 c#5 e5",
            .bass_program = program::synth_bass,
            .bass_low = 38,
            .bass_pattern = {0, -1, 12, 0, -1, 0, 10, 12},
            .drums = {{drum::kick, 120, "K.....k...k....."},
                      {drum::snare, 104, "....S..s....S..."},
                      {drum::closed_hat, 48, "hhhhhhhhhhhhhhhh"}}};
}

Tune march() {  // G minor
    return {.ticks_per_step = 9,
            .harmony = "gm eb bb f gm eb cm d",
            .lead_program = program::brass,
            .melody = "g4:4 bb4 d5:6 c5:2 | bb4:4 g4 eb5:8 | d5:4 f5 bb5:6 a5:2 | c5:4 f5 a5:8 | "
                      "g5:6 f5:2 d5:4 bb4 | eb5:4 g5 bb5:8 | c6:4 bb5 g5 eb5 | f#5:8 d5:4 a4",
            .bass_low = 38,
            .bass_pattern = {0, 0, 7, 0, 0, 0, 7, 12},
            .drums = rock_kit(52)};
}

// A tune in another key, speed and lead voice.
Tune set(Tune t, int transpose, std::uint32_t ticks_per_step, std::uint8_t lead_program) {
    // t is taken by value, so the tune returned by driving() and the others is left untouched;
    // every other field, drums included, carries over.
    t.transpose = transpose;
    t.ticks_per_step = ticks_per_step;
    t.lead_program = lead_program;
    return t;
}

}  // namespace

// Bass and pad keep the Tune defaults: finger bass from root 40, and strings at pad_volume from
// 52.
Bytes menu_theme() {
    return compose(Tune{.ticks_per_step = 9,
                        .harmony = "am f c g am f g e",
                        .lead_program = program::square_lead,
                        .melody = "a4:4 c5:2 e5 a5:6 g5:2 | f5:4 e5:2 c5 a4:8 | g4:4 c5:2 e5 g5:6 f5:2 | "
                                  "e5:2 d5 b4:4 g4:8 | a4:4 c5:2 e5 a5:4 b5:2 c6 | a5:4 g5:2 f5 e5:4 c5 | "
                                  "d5:4 b4:2 d5 g5:4 f5:2 d5 | e5:8 g#4:4 b4",
                        .bass_pattern = {0, 0, 12, 0, 7, 0, 12, 7},
                        .drums = rock_kit(60)});
}

// A sparse bass: a pattern of two entries at bass_step 8 instead of the default 2, under an
// arpeggio at step 2.
Bytes hangar_theme() {
    return compose(Tune{.ticks_per_step = 11,
                        .harmony = "dmaj7 gmaj7 bm a d g em a",
                        .lead_program = program::flute,
                        .melody = "f#5:6 e5:2 d5:4 a4 | b4:6 d5:2 g5:8 | f#5:4 e5 d5 c#5 | e5:12 r:4 | "
                                  "a5:6 f#5:2 e5:4 d5 | d5:4 b4 g5 f#5 | e5:6 g5:2 f#5:4 e5 | c#5:8 a4",
                        .bass_low = 38,
                        .bass_pattern = {0, 7},
                        .bass_step = 8,
                        .pad_program = program::warm_pad,
                        .pad_volume = 70,
                        .arpeggio = Arpeggio{program::pluck, 62, {0, 1, 2, 3, 4, 3, 2, 1}, 2},
                        .drums = {{drum::kick, 90, "k.......k......."}, {drum::closed_hat, 50, "..h...h...h...h."}}});
}

// No pad_program is set, so the pad uses strings, louder than the default at 90; the tom grid runs
// longer than one bar and holds a space, and is passed as it is to drums().
Bytes intro_theme() {
    return compose(Tune{.ticks_per_step = 12,
                        .harmony = "em c d bm em c am b",
                        .lead_program = program::brass,
                        .melody = "e5:8 b4 | c5:8 g5 | f#5:8 a5:4 f#5 | b5:12 a5:2 f#5 | g5:8 e5 | e5:4 g5 c6:8 | "
                                  "c6:4 b5 a5 e5 | d#5:8 f#5",
                        .bass_pattern = {0, -1, 0, 7},
                        .bass_step = 4,
                        .pad_volume = 90,
                        .drums = {{drum::kick, 115, "K.......k...k..."},
                                  {drum::low_tom, 100, "................ ........t.t.t.TT"}}});
}

// Only four chords where every other harmony here has eight, at the slowest pace in the file, 14
// ticks a step.
Bytes death_theme() {
    return compose(Tune{.ticks_per_step = 14,
                        .harmony = "cm ab fm g",
                        .lead_program = program::brass,
                        .melody = "g5:6 f5:2 eb5:8 | c5:6 d5:2 eb5:8 | c5:4 ab4 f4:8 | g4:8 b4",
                        .bass_low = 36,
                        .bass_pattern = {0, 7},
                        .bass_step = 8,
                        .pad_program = program::warm_pad,
                        .pad_volume = 84,
                        .drums = {{drum::kick, 90, "k..............."}}});
}

Bytes flight_theme(std::size_t number) {
    // The first mission flies score 8; the tunes alternate through the
    // numbers so neighbouring waves sound different.
    switch (number) {
        // Scores 1 to 8 map two apiece onto the four tunes; the base settings are scores 8, 2, 4
        // and 7.
        case 8: return compose(driving());
        case 2: return compose(racing());
        case 4: return compose(funk());
        case 7: return compose(march());
        // Second settings, for example score 6: driving raised by 2, 7 ticks a step instead of 8,
        // and the square lead in place of the saw.
        case 6: return compose(set(driving(), 2, 7, program::square_lead));
        case 3: return compose(set(racing(), -2, 8, program::saw_lead));
        case 1: return compose(set(funk(), -3, 7, program::square_lead));
        case 5: return compose(set(march(), 2, 8, program::saw_lead));
        // Any other number, 0 included, throws rather than wrapping round.
        default: throw core::Error::format("no flight score {}", number);
    }
}

}  // namespace synthetic
