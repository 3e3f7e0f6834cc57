/*
 * Turns small text notations into ScoreLine values, and a Score into a MUS byte stream. melody,
 * chords and drums parse text, while pad, bass and arpeggio expand a chord list into one pattern
 * per bar. Each returns a line measured in steps. compose repeats every line to the length of the
 * longest, gathers note starts and ends into a step-ordered map and emits MusEvents, so timing
 * stays in steps until the final multiply by ticks_per_step. Malformed input throws core::Error
 * quoting the token.
 */
#include "synthetic/score_composer.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <tuple>

#include "core/error.hpp"
#include "synthetic/audio_writers.hpp"

namespace synthetic {

namespace {

constexpr std::uint8_t percussion_channel = 15;
constexpr int octave_steps = 12;

// Every parse failure goes through here, so each error names the token that failed.
[[noreturn]] void refuse(std::string_view what, std::string_view token) {
    throw core::Error::format("{} \"{}\"", what, token);
}

// Splits on whitespace only; a "|" is dropped only when it stands alone, so "c4|" stays one token
// and fails as a pitch. Empty or blank text gives no tokens.
std::vector<std::string_view> tokens(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        std::size_t end = i;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        if (end > i && text.substr(i, end - i) != "|") out.push_back(text.substr(i, end - i));
        i = end;
    }
    return out;
}

// A pitch class from a note letter and an optional sharp or flat; `text`
// is advanced past them.
int pitch_class(std::string_view& text, std::string_view token) {
    constexpr std::string_view letters = "cdefgab";
    constexpr std::array<int, 7> classes = {0, 2, 4, 5, 7, 9, 11};
    // Empty text is refused here instead of reading text[0], so a token of just ":2" fails as not
    // a note.
    const std::size_t letter = text.empty() ? std::string_view::npos : letters.find(text[0]);
    if (letter == std::string_view::npos) refuse("not a note", token);
    int pc = classes[letter];
    text.remove_prefix(1);
    if (!text.empty() && text[0] == '#') {
        ++pc;
        text.remove_prefix(1);
    } else if (!text.empty() && text[0] == 'b') {
        --pc;  // after the letter a "b" is a flat: "bb3" is B flat, "b3" is B
        text.remove_prefix(1);
    }
    // Wraps the accidental: "cb" gives -1 + 12 = 11 and "b#" gives 12 % 12 = 0.
    return (pc + octave_steps) % octave_steps;
}

std::uint8_t note_number(int n, std::string_view token) {
    if (n < 0 || n > 127) refuse("note out of range", token);
    return static_cast<std::uint8_t>(n);
}

// The lowest note of pitch class `pc` at or above `low`.
int at_or_above(int pc, int low) { return low + ((pc - low) % octave_steps + octave_steps) % octave_steps; }

// An empty digit string is refused, so a pitch with no octave, such as "c", fails as a missing
// number.
std::uint32_t whole(std::string_view digits, std::string_view token) {
    if (digits.empty()) refuse("missing number", token);
    std::uint32_t v = 0;
    for (const char c : digits) {
        // The check comes before the multiply, so the largest accepted value is 100000 x 10 + 9 =
        // 1000009, well inside 32 bits.
        if (!std::isdigit(static_cast<unsigned char>(c)) || v > 100000) refuse("bad number", token);
        v = v * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return v;
}

// Adds 20, capped at 127; 100 becomes 120 and 110 becomes 127.
std::uint8_t accent(std::uint8_t volume) { return static_cast<std::uint8_t>(std::min(127, volume + 20)); }

// Chord tones voiced closely from `low` upwards, lowest first.
std::vector<int> voicing(const Chord& chord, int low) {
    std::vector<int> notes;
    for (const std::uint8_t interval : chord.intervals) {
        // For "am" from low 57: root 9 with intervals 0, 3, 7 gives classes 9, 0, 4, placed at 57,
        // 60 and 64.
        notes.push_back(at_or_above((chord.root + interval) % octave_steps, low));
    }
    // The sort is needed because a later chord tone can land below an earlier one; for "f" from
    // 60, classes 5, 9, 0 become 65, 69, 60 before sorting.
    std::sort(notes.begin(), notes.end());
    return notes;
}

}  // namespace

ScoreLine melody(std::uint8_t channel, std::uint8_t program, std::uint8_t volume, std::string_view text,
                 int transpose) {
    ScoreLine line{.channel = channel, .program = program, .pan = 64, .notes = {}, .steps = 0};
    // The length carries over from token to token, so "c4:2 d4 e4" gives three notes of 2 steps
    // each.
    std::uint32_t length = 1;
    for (const std::string_view token : tokens(text)) {
        std::string_view body = token;
        std::string_view count;
        if (const auto colon = token.find(':'); colon != std::string_view::npos) {
            body = token.substr(0, colon);
            count = token.substr(colon + 1);
            length = whole(count, token);
            // ":0" is refused, because a zero-length note would start and end on the same step.
            if (length == 0) refuse("empty note", token);
        }
        bool accented = false;
        // The "!" must come before any colon, since the colon is split off first; "c4!:2" works.
        if (!body.empty() && body.back() == '!') {
            accented = true;
            body.remove_suffix(1);
        }
        if (body == "~") {
            // A "~" lengthens the previous note only if it ended exactly at the current step;
            // after a rest it only extends the silence.
            if (line.notes.empty() || line.notes.back().start + line.notes.back().length != line.steps) {
                line.steps += length;  // holding a rest
            } else {
                line.notes.back().length += length;
                line.steps += length;
            }
            continue;
        }
        // A rest records no note and only advances the steps below.
        if (body != "r") {
            ScoreNote note{.start = line.steps, .length = length, .pitches = {},
                           .volume = accented ? accent(volume) : volume};
            std::size_t from = 0;
            // Splits on "+"; "<=" makes a trailing "+" yield an empty pitch, which pitch_class
            // refuses.
            while (from <= body.size()) {
                const std::size_t plus = std::min(body.find('+', from), body.size());
                std::string_view pitch = body.substr(from, plus - from);
                const int pc = pitch_class(pitch, token);
                // The rest of each pitch must be all digits, so "c4x" is refused.
                const int octave = static_cast<int>(whole(pitch, token));
                // E.g. "f#5": class 6 in octave 5 gives (5 + 1) x 12 + 6 = 72, and "c4" gives 60,
                // before the transpose.
                note.pitches.push_back(note_number((octave + 1) * octave_steps + pc + transpose, token));
                from = plus + 1;
            }
            line.notes.push_back(std::move(note));
        }
        line.steps += length;
    }
    return line;
}

std::vector<Chord> chords(std::string_view text) {
    std::vector<Chord> out;
    for (const std::string_view token : tokens(text)) {
        std::string_view rest = token;
        Chord chord;
        const int root = pitch_class(rest, token);
        // The kind is the text between the pitch and any "/": "c#m/e" gives root 1, kind "m" and
        // bass class 4.
        std::string_view kind = rest.substr(0, rest.find('/'));
        struct Kind {
            std::string_view name;
            std::vector<std::uint8_t> intervals;
        };
        static const std::array<Kind, 6> kinds = {{{"", {0, 4, 7}},
                                                  {"m", {0, 3, 7}},
                                                  {"7", {0, 4, 7, 10}},
                                                  {"maj7", {0, 4, 7, 11}},
                                                  {"m7", {0, 3, 7, 10}},
                                                  {"sus4", {0, 5, 7}}}};
        const auto known = std::find_if(kinds.begin(), kinds.end(), [&](const Kind& k) { return k.name == kind; });
        // Kind names must match exactly, so "min" or "M" is refused.
        if (known == kinds.end()) refuse("unknown chord", token);
        chord.root = static_cast<std::uint8_t>(root);
        chord.intervals = known->intervals;
        // The bass defaults to the root, so a chord with no slash has its root in the bass.
        chord.bass = static_cast<std::uint8_t>(root);
        if (const auto slash = rest.find('/'); slash != std::string_view::npos) {
            std::string_view bass = rest.substr(slash + 1);
            chord.bass = static_cast<std::uint8_t>(pitch_class(bass, token));
            // Text left after the bass letter and accidental is refused, e.g. "d/a4".
            if (!bass.empty()) refuse("unknown chord", token);
        }
        out.push_back(std::move(chord));
    }
    return out;
}

ScoreLine pad(std::uint8_t channel, std::uint8_t program, std::uint8_t volume, const std::vector<Chord>& chords,
              std::uint32_t bar, std::uint8_t low, int transpose) {
    ScoreLine line{.channel = channel, .program = program, .pan = 64, .notes = {}, .steps = 0};
    for (const Chord& chord : chords) {
        // One note per chord lasting `bar` steps, so the line lasts chords.size() x bar steps.
        ScoreNote note{.start = line.steps, .length = bar, .pitches = {}, .volume = volume};
        for (const int n : voicing(chord, low)) note.pitches.push_back(note_number(n + transpose, "pad"));
        line.notes.push_back(std::move(note));
        line.steps += bar;
    }
    return line;
}

namespace {

// A note every `step` steps through each chord's bar: `pick` (the chord,
// the pattern entry) gives its pitch before transposing, or none for a rest.
template <typename Pick>
ScoreLine patterned(std::uint8_t channel, std::uint8_t program, std::uint8_t volume, const std::vector<Chord>& chords,
                    std::uint32_t bar, const std::vector<int>& pattern, std::uint32_t step, int transpose, Pick pick) {
    ScoreLine line{.channel = channel, .program = program, .pan = 64, .notes = {}, .steps = 0};
    for (const Chord& chord : chords) {
        // s restarts at 0 for each chord, so the pattern restarts every bar: with bar 16, step 4
        // and a two-entry pattern, entries 0, 1, 0, 1 are used.
        for (std::uint32_t s = 0; s < bar; s += step) {
            const std::optional<int> n = pick(chord, pattern[(s / step) % pattern.size()]);
            if (!n) continue;
            line.notes.push_back({.start = line.steps + s, .length = step,
                                  .pitches = {note_number(*n + transpose, "pattern")},
                                  .volume = s == 0 ? accent(volume) : volume});
        }
        line.steps += bar;
    }
    return line;
}

}  // namespace

ScoreLine bass(std::uint8_t channel, std::uint8_t program, std::uint8_t volume, const std::vector<Chord>& chords,
               std::uint32_t bar, std::uint8_t low, const std::vector<int>& pattern, std::uint32_t pattern_step,
               int transpose) {
    return patterned(channel, program, volume, chords, bar, pattern, pattern_step, transpose,
                     [&](const Chord& chord, int offset) -> std::optional<int> {
                         if (offset < 0) return std::nullopt;
                         // For "d/a" with low 40: at_or_above(9, 40) = 45 (A), and offset 7 gives
                         // 52.
                         return at_or_above(chord.bass, low) + offset;
                     });
}

ScoreLine arpeggio(std::uint8_t channel, std::uint8_t program, std::uint8_t volume, const std::vector<Chord>& chords,
                   std::uint32_t bar, std::uint8_t low, const std::vector<int>& index, std::uint32_t pattern_step,
                   int transpose) {
    return patterned(channel, program, volume, chords, bar, index, pattern_step, transpose,
                     [&](const Chord& chord, int k) -> std::optional<int> {
                         const std::vector<int> tones = voicing(chord, low);
                         const int count = static_cast<int>(tones.size());
                         // Indices past the last tone climb by octaves: k = 4 on a three-tone
                         // chord gives tones[1] + 12.
                         return tones[static_cast<std::size_t>(k % count)] + octave_steps * (k / count);
                     });
}

ScoreLine drums(std::uint8_t note, std::uint8_t volume, std::string_view grid) {
    ScoreLine line{.channel = percussion_channel, .program = 0, .pan = 64, .notes = {}, .steps = 0};
    for (const char c : grid) {
        // Spaces and bars take no step; every character other than ".", " " and "|" is a hit,
        // whatever letter it is.
        if (c == ' ' || c == '|') continue;
        if (c != '.') {
            const bool accented = std::isupper(static_cast<unsigned char>(c)) != 0;
            line.notes.push_back({.start = line.steps, .length = 1, .pitches = {note},
                                  .volume = accented ? accent(volume) : volume});
        }
        ++line.steps;
    }
    return line;
}

Bytes compose(const Score& score) {
    std::uint32_t steps = 0;
    for (const ScoreLine& line : score.lines) steps = std::max(steps, line.steps);
    // Throws when there are no lines, or when every line has zero steps.
    if (steps == 0) throw core::Error("empty score");

    // Per step: the releases, then the plays, so a note struck again sounds.
    struct Moment {
        std::vector<std::pair<std::uint8_t, std::uint8_t>> releases;
        std::vector<std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>> plays;
    };
    std::map<std::uint32_t, Moment> moments;
    // The final step always gets an entry, so the loop below delays up to the full length even
    // when no note ends there.
    moments[steps];
    std::uint8_t channels = 0;
    MusEvents e;
    for (const ScoreLine& line : score.lines) {
        // In a 32-step score, lines of 16 or 8 steps are accepted and a 12-step line is refused.
        if (line.steps == 0 || steps % line.steps != 0) {
            throw core::Error("a score line does not divide the score");
        }
        if (line.channel != percussion_channel) {
            // Counts channels up to the highest melodic one, so lines on channels 0 and 2 give 3;
            // the percussion line is left out and gets no program change.
            channels = std::max(channels, static_cast<std::uint8_t>(line.channel + 1));
            e.controller(line.channel, 0, line.program);
        }
        e.controller(line.channel, 3, 127).controller(line.channel, 4, line.pan);
        // A line repeats every line.steps: an 8-step line in a 32-step score is laid down at steps
        // 0, 8, 16 and 24.
        for (std::uint32_t from = 0; from < steps; from += line.steps) {
            for (const ScoreNote& note : line.notes) {
                for (const std::uint8_t pitch : note.pitches) {
                    moments[from + note.start].plays.emplace_back(line.channel, pitch, note.volume);
                    moments[from + note.start + note.length].releases.emplace_back(line.channel, pitch);
                }
            }
        }
    }
    std::uint32_t at = 0;
    for (const auto& [step, moment] : moments) {
        // The gap is converted from steps to ticks here: 4 steps at 8 ticks a step is a 32-tick
        // delay.
        if (step != at) e.delay((step - at) * score.ticks_per_step);
        at = step;
        for (const auto& [channel, pitch] : moment.releases) e.release(channel, pitch);
        // At the final step only releases are sent, then the loop stops, so nothing starts at the
        // very end and the file closes with every note released.
        if (step == steps) break;
        for (const auto& [channel, pitch, volume] : moment.plays) e.play(channel, pitch, volume);
    }
    // Primary channels come from the count above, with no secondary channels, instruments, length,
    // start or trailing data.
    return MusFile{.stream = e.end().bytes(), .primary_channels = channels, .secondary_channels = 0,
                   .instruments = {}, .length = std::nullopt, .start = std::nullopt, .trailing = {}}
        .bytes();
}

}  // namespace synthetic
