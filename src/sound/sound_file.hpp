#pragma once

#include <cstdint>
#include <span>

#include "audio/digital_sample.hpp"

// Sound files of mod packages: PCM WAV files or the game's digital sound
// patches.
namespace sound {

inline constexpr std::uint64_t max_sound_file_size = 8388608;  // 8 MiB
inline constexpr std::uint32_t max_wav_seconds = 30;

// Decodes a WAV file (8 or 16 bits, mono or stereo, 8 to 48 kHz, at most 30
// seconds) into 8-bit mono at its own rate, or a sound patch; throws
// core::Error.
audio::DigitalSample decode(std::span<const std::uint8_t> bytes);

}  // namespace sound
