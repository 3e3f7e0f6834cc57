#include "synthetic/demo_instruments.hpp"

#include <array>
#include <optional>

namespace synthetic {

namespace {

// One operator as the chip sees it: rates 0 (slowest) to 15, a sustain
// level 0 (loudest) to 15, a multiplier, a waveform, and the modulator's
// output level (0 loudest, 63 silent; the carrier's comes from the volume).
struct Operator {
    std::uint8_t multiplier = 1;
    std::uint8_t attack = 15;
    std::uint8_t decay = 0;
    std::uint8_t sustain = 0;
    std::uint8_t release = 6;
    bool hold = true;  // stays at the sustain level while keyed
    bool vibrato = false;
    bool tremolo = false;
    std::uint8_t waveform = 0;
    std::uint8_t level = 63;
};

struct Voice {
    Operator modulator;
    Operator carrier;
    std::uint8_t feedback = 0;
    bool additive = false;
};

// The mixer sounds note n an octave above the note n of MIDI with a
// multiplier of 1; every design drops an octave so the scores can be
// written at concert pitch (60 is middle C).
constexpr std::int16_t note_offset = -12;

std::uint8_t characteristic(const Operator& o) {
    return static_cast<std::uint8_t>((o.tremolo ? 0x80 : 0) | (o.vibrato ? 0x40 : 0) | (o.hold ? 0x20 : 0) |
                                     (o.multiplier & 0x0F));
}

std::array<std::uint8_t, 16> record(const Voice& v) {
    std::array<std::uint8_t, 16> r{};
    r[0] = characteristic(v.modulator);
    r[1] = static_cast<std::uint8_t>(v.modulator.attack << 4 | v.modulator.decay);
    r[2] = static_cast<std::uint8_t>(v.modulator.sustain << 4 | v.modulator.release);
    r[3] = v.modulator.waveform;
    r[4] = 0x40;  // a little key scaling keeps high modulators from glaring
    r[5] = v.modulator.level;
    r[6] = static_cast<std::uint8_t>((v.feedback & 7) << 1 | (v.additive ? 1 : 0));
    r[7] = characteristic(v.carrier);
    r[8] = static_cast<std::uint8_t>(v.carrier.attack << 4 | v.carrier.decay);
    r[9] = static_cast<std::uint8_t>(v.carrier.sustain << 4 | v.carrier.release);
    r[10] = v.carrier.waveform;
    r[11] = 0x00;
    r[14] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(note_offset) & 0xFF);
    r[15] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(note_offset) >> 8);
    return r;
}

GenmidiInstrument instrument(const Voice& v, std::optional<std::uint8_t> fixed_note = std::nullopt) {
    GenmidiInstrument out;
    out.voices[0] = record(v);
    out.voices[1] = record(v);
    if (fixed_note) {
        out.flags = 1;
        out.fixed_note = *fixed_note;
    }
    return out;
}

// Both records sound, the second a shade sharp: a fuller, louder voice
// for the bass, which a single sine-like voice leaves thin under the tune.
GenmidiInstrument doubled(const Voice& v) {
    GenmidiInstrument out = instrument(v);
    constexpr std::uint16_t double_voice = 4;
    out.flags = double_voice;
    out.fine_tune = 128 + 6;  // 3/32 of a semitone
    return out;
}

// ---- Melodic designs ----------------------------------------------------------------

// A round bass: a sine lightly modulated at the same frequency, with a
// plucked start that settles.
constexpr Voice finger_bass{
    .modulator = {.multiplier = 1, .attack = 15, .decay = 4, .sustain = 4, .release = 6, .level = 27},
    .carrier = {.multiplier = 1, .attack = 15, .decay = 3, .sustain = 2, .release = 7},
    .feedback = 4};

// A brighter, buzzier bass for the flight.
constexpr Voice synth_bass{
    .modulator = {.multiplier = 1, .attack = 15, .decay = 3, .sustain = 3, .release = 6, .level = 20},
    .carrier = {.multiplier = 1, .attack = 15, .decay = 2, .sustain = 1, .release = 7},
    .feedback = 6};

// Saw-like: strong feedback on a modulator at the carrier's frequency.
constexpr Voice saw_lead{
    .modulator = {.multiplier = 1, .attack = 15, .decay = 2, .sustain = 2, .release = 5, .level = 24},
    .carrier = {.multiplier = 1, .attack = 14, .decay = 1, .sustain = 1, .release = 6, .vibrato = true},
    .feedback = 6};

// Hollow, square-like: the modulator an octave up.
constexpr Voice square_lead{
    .modulator = {.multiplier = 2, .attack = 15, .decay = 2, .sustain = 2, .release = 5, .level = 26},
    .carrier = {.multiplier = 1, .attack = 14, .decay = 1, .sustain = 1, .release = 6, .vibrato = true},
    .feedback = 3};

// A breathy sine with slow swell and vibrato.
constexpr Voice flute{
    .modulator = {.multiplier = 1, .attack = 8, .decay = 2, .sustain = 3, .release = 6, .level = 40},
    .carrier = {.multiplier = 1, .attack = 9, .decay = 1, .sustain = 1, .release = 6, .vibrato = true},
    .feedback = 2};

// Brass: both operators swell in, the modulator a little later.
constexpr Voice brass{
    .modulator = {.multiplier = 1, .attack = 9, .decay = 2, .sustain = 2, .release = 6, .level = 22},
    .carrier = {.multiplier = 1, .attack = 10, .decay = 1, .sustain = 1, .release = 6, .vibrato = true},
    .feedback = 5};

// Pads: additive sines an octave apart, slow in and out.
constexpr Voice strings{
    .modulator = {.multiplier = 2, .attack = 7, .decay = 1, .sustain = 2, .release = 5, .vibrato = true,
                  .level = 12},
    .carrier = {.multiplier = 1, .attack = 7, .decay = 1, .sustain = 1, .release = 5, .vibrato = true},
    .feedback = 1,
    .additive = true};

constexpr Voice warm_pad{
    .modulator = {.multiplier = 1, .attack = 6, .decay = 1, .sustain = 1, .release = 4, .tremolo = true,
                  .level = 10},
    .carrier = {.multiplier = 2, .attack = 6, .decay = 1, .sustain = 2, .release = 4, .vibrato = true},
    .feedback = 0,
    .additive = true};

// Plucks and bells ring out and die away even while held.
constexpr Voice pluck{
    .modulator = {.multiplier = 2, .attack = 15, .decay = 5, .sustain = 8, .release = 6, .hold = false,
                  .level = 24},
    .carrier = {.multiplier = 1, .attack = 15, .decay = 4, .sustain = 10, .release = 5, .hold = false},
    .feedback = 3};

constexpr Voice bell{
    .modulator = {.multiplier = 7, .attack = 15, .decay = 4, .sustain = 10, .release = 5, .hold = false,
                  .level = 30},
    .carrier = {.multiplier = 2, .attack = 15, .decay = 3, .sustain = 12, .release = 4, .hold = false},
    .feedback = 0};

// The design of a melodic program, by its family of eight.
const Voice& melodic(std::size_t program) {
    switch (program) {
        case program::synth_bass:
        case program::synth_bass + 1: return synth_bass;
        case program::square_lead: return square_lead;
        case program::warm_pad: return warm_pad;
        default: break;
    }
    switch (program / 8) {
        case 0:   // pianos
        case 3:   // guitars
        case 13:  // plucked
        case 15: return pluck;
        case 1:   // chromatic percussion
        case 14: return bell;
        case 4: return finger_bass;
        case 5:  // strings
        case 6: return strings;
        case 7: return brass;
        case 8:   // reeds
        case 10: return saw_lead;
        case 9: return flute;
        default: return warm_pad;  // organs, synth pads and effects
    }
}

// ---- Percussion designs -------------------------------------------------------------

// A low sine whose modulation and level fall fast: a thump with a click.
constexpr Voice kick{
    .modulator = {.multiplier = 1, .attack = 15, .decay = 7, .sustain = 15, .release = 8, .hold = false,
                  .level = 6},
    .carrier = {.multiplier = 1, .attack = 15, .decay = 5, .sustain = 15, .release = 6, .hold = false},
    .feedback = 0};

// Full feedback turns the modulator to noise; a short carrier shapes it.
constexpr Voice snare{
    .modulator = {.multiplier = 15, .attack = 15, .decay = 6, .sustain = 15, .release = 8, .hold = false,
                  .level = 0},
    .carrier = {.multiplier = 1, .attack = 15, .decay = 6, .sustain = 15, .release = 7, .hold = false},
    .feedback = 7};

constexpr Voice closed_hat{
    .modulator = {.multiplier = 15, .attack = 15, .decay = 8, .sustain = 15, .release = 9, .hold = false,
                  .level = 0},
    .carrier = {.multiplier = 12, .attack = 15, .decay = 8, .sustain = 15, .release = 9, .hold = false},
    .feedback = 7};

constexpr Voice open_hat{
    .modulator = {.multiplier = 15, .attack = 15, .decay = 5, .sustain = 15, .release = 6, .hold = false,
                  .level = 0},
    .carrier = {.multiplier = 12, .attack = 15, .decay = 5, .sustain = 15, .release = 6, .hold = false},
    .feedback = 7};

constexpr Voice crash{
    .modulator = {.multiplier = 15, .attack = 15, .decay = 3, .sustain = 15, .release = 4, .hold = false,
                  .level = 0},
    .carrier = {.multiplier = 9, .attack = 15, .decay = 3, .sustain = 15, .release = 4, .hold = false},
    .feedback = 7};

constexpr Voice tom{
    .modulator = {.multiplier = 1, .attack = 15, .decay = 7, .sustain = 15, .release = 7, .hold = false,
                  .level = 14},
    .carrier = {.multiplier = 1, .attack = 15, .decay = 5, .sustain = 15, .release = 6, .hold = false},
    .feedback = 2};

// The instrument of percussion note `note` (35 to 81).
GenmidiInstrument percussion(std::uint8_t note) {
    switch (note) {
        case 35:
        case drum::kick: return instrument(kick, 33);
        case 37:  // side stick
        case drum::snare:
        case 39:  // clap
        case 40: return instrument(snare, 64);
        case drum::closed_hat:
        case 44: return instrument(closed_hat, 80);
        case drum::open_hat: return instrument(open_hat, 80);
        case drum::crash:
        case 52:
        case 55:
        case 57: return instrument(crash, 76);
        case 51:  // rides ring like a soft crash
        case 53:
        case 59: return instrument(open_hat, 84);
        default: break;
    }
    if (note >= 41 && note <= 50) {
        // Toms: six pitches, low to high.
        return instrument(tom, static_cast<std::uint8_t>(43 + (note - 41) * 2));
    }
    return instrument(closed_hat, static_cast<std::uint8_t>(60 + note % 24));
}

}  // namespace

GenmidiBank demo_bank() {
    GenmidiBank bank;
    constexpr std::size_t melodic_count = 128;
    constexpr std::uint8_t first_percussion_note = 35;
    for (std::size_t i = 0; i < genmidi_instrument_count; ++i) {
        if (i >= melodic_count) {
            bank.instruments[i] = percussion(static_cast<std::uint8_t>(first_percussion_note + i - melodic_count));
        } else if (i / 8 == program::finger_bass / 8) {
            bank.instruments[i] = doubled(melodic(i));
        } else {
            bank.instruments[i] = instrument(melodic(i));
        }
    }
    return bank;
}

}  // namespace synthetic
