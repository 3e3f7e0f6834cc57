#pragma once

#include <cstddef>
#include <cstdint>

#include "synthetic/bytes.hpp"

// Synthetic music and sounds that exercise the mixer: a short arrangement
// for listening and golden tests, a dense one for speed, and the demo's
// music and effects as the mixer plays them, for listening.
namespace synthetic {

// MUS bytes: about 1.2 s of lead, bass, a panned pad and drums with volume,
// pan, instrument and pitch-bend controllers; loops well.
Bytes showcase_score();

// MUS bytes: 10 s in which 18 notes sound at every moment, changing every
// four ticks.
Bytes dense_score();

// Two seconds of the mixer at 44100 Hz with the showcase score fading in
// and looping, under four tones: untagged ones, a tagged one stopped early
// and a tagged one of priority 0; the capture as a WAV file.
Bytes showcase_capture();

// `seconds` of the mixer at 44100 Hz playing the demo's `score` looped on
// the demo's instrument bank at the default music volume, without a fade;
// the capture as a WAV file.
Bytes demo_score_capture(const Bytes& score, std::uint32_t seconds);

// Row `row` of the game's sound table played alone from the demo's patch as
// a flight plays it (its pitch and volume, centred, default effects
// volume), to its end; the capture as a WAV file.
Bytes demo_effect_capture(std::size_t row);

// An 8-bit unsigned sound: a decaying tone of `hz` at `rate`, `ms` long.
Bytes tone_samples(std::uint32_t rate, std::uint32_t hz, std::uint32_t ms);

}  // namespace synthetic
