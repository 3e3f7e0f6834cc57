#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "synthetic/bytes.hpp"

// Scores written as text, line by line, and turned into MUS files.
namespace synthetic {

// A note or chord: from `start` for `length` steps.
struct ScoreNote {
    std::uint32_t start = 0;
    std::uint32_t length = 1;
    std::vector<std::uint8_t> pitches;  // MUS note numbers
    std::uint8_t volume = 100;
};

// One line of a score on one MUS channel (15 is the percussion channel).
// A line shorter than the score repeats; the score lasts as long as its
// longest line, which every other must divide.
struct ScoreLine {
    std::uint8_t channel = 0;
    std::uint8_t program = 0;
    std::uint8_t pan = 64;
    std::vector<ScoreNote> notes;
    std::uint32_t steps = 0;
};

struct Score {
    std::uint32_t ticks_per_step = 8;  // 70 ticks a second
    std::vector<ScoreLine> lines;
};

// Melody notation: tokens "c4", "f#5", "bb3" (c4 is note 60), chords
// "a3+c4+e4", "r" for a rest, "~" to hold the note before; each may end
// in ":N" for N steps, else it lasts as long as the token before (one step
// at first). A "!" before the length accents the note. "|" marks bars for
// the reader and is skipped.
ScoreLine melody(std::uint8_t channel, std::uint8_t program, std::uint8_t volume, std::string_view text,
                 int transpose = 0);

// Chord notation: "am", "f", "c#m", "bb7", "gmaj7", "dm7", "esus4", "d/a"
// (a slash names the bass note).
struct Chord {
    std::uint8_t root = 0;  // pitch class 0-11, c = 0
    std::vector<std::uint8_t> intervals;  // semitones above the root, 0 first
    std::uint8_t bass = 0;  // pitch class
};
std::vector<Chord> chords(std::string_view text);

// A pad holding each chord a bar, voiced from `low` upwards.
ScoreLine pad(std::uint8_t channel, std::uint8_t program, std::uint8_t volume, const std::vector<Chord>& chords,
              std::uint32_t bar, std::uint8_t low, int transpose = 0);

// A bass line: each bar follows `pattern`, semitones above the chord's
// bass note at or above `low` (a negative entry is a rest), one entry per
// `pattern_step` steps, the first of each bar accented.
ScoreLine bass(std::uint8_t channel, std::uint8_t program, std::uint8_t volume, const std::vector<Chord>& chords,
               std::uint32_t bar, std::uint8_t low, const std::vector<int>& pattern, std::uint32_t pattern_step,
               int transpose = 0);

// An arpeggio through each chord's tones voiced from `low` upwards, the
// `index` entries picking tones (0 the lowest; past the last tone the
// same tones an octave up), one entry per `pattern_step` steps.
ScoreLine arpeggio(std::uint8_t channel, std::uint8_t program, std::uint8_t volume, const std::vector<Chord>& chords,
                   std::uint32_t bar, std::uint8_t low, const std::vector<int>& index, std::uint32_t pattern_step,
                   int transpose = 0);

// A drum grid on channel 15, one character a step: "." nothing, otherwise
// a hit of `note` (upper case accented).
ScoreLine drums(std::uint8_t note, std::uint8_t volume, std::string_view grid);

// The MUS file: every line's instrument, full score volume and pan first,
// then the notes, each released when it ends; the score ends when its
// longest line does, with every note released, so it loops seamlessly.
Bytes compose(const Score& score);

}  // namespace synthetic
