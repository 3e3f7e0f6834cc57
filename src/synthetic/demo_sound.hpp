#pragma once

#include <cstddef>
#include <cstdint>

#include "synthetic/bytes.hpp"

// The synthetic set's sound effects: one digital sound patch (8-bit
// unsigned at 11025 Hz) for each catalog entry that the game's sound table
// plays, shaped after the role of the first row that names it: zaps for
// shots, noise bursts for explosions, a rising arpeggio for a pickup,
// beeps for a warning, a thud for a hit.
namespace synthetic {

inline constexpr std::uint16_t effect_rate = 11025;

// The sound file of catalog entry `patch` (a table row's asset + 4).
Bytes effect_patch(std::uint32_t patch);

}  // namespace synthetic
