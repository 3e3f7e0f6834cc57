#pragma once

#include <cstdint>

#include "synthetic/bytes.hpp"

// Synthetic music and sounds that exercise the mixer: a short arrangement
// for listening and golden tests, and a dense one for speed.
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

// An 8-bit unsigned sound: a decaying tone of `hz` at `rate`, `ms` long.
Bytes tone_samples(std::uint32_t rate, std::uint32_t hz, std::uint32_t ms);

}  // namespace synthetic
