#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace audio {

// The clock of the sample voices, and the rate at which pitch 128 plays a
// sound at its own speed.
inline constexpr std::uint32_t sample_step_rate = 11025;

// An 8-bit unsigned mono sound (128 is silence) at its rate in Hz.
struct DigitalSample {
    std::vector<std::uint8_t> samples;
    std::uint32_t rate = 0;

    // A digital sound patch of the game data; throws core::Error.
    static DigitalSample decode(std::span<const std::uint8_t> bytes);

    // How many ticks of `tick_rate` the sound plays at `pitch` (0..255, 128
    // its own speed; clamped); 0 for an empty sound or a zero rate.
    std::uint64_t duration_ticks(std::int32_t pitch, std::uint32_t tick_rate) const;

    friend bool operator==(const DigitalSample&, const DigitalSample&) = default;
};

// The advance per 11025 Hz step, in 1/256 byte, of a sound at `rate` Hz
// played at `pitch` (already 0..255); at least 1.
std::uint64_t sample_step(std::uint32_t rate, std::uint8_t pitch);

}  // namespace audio
