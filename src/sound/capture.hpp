#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sound {

// The mixer's captured output (interleaved stereo, signed 16-bit) as the
// bytes of a PCM WAV file. Throws "partial captured stereo frame" or "audio
// capture too large".
std::vector<std::uint8_t> encode_capture(std::span<const std::int16_t> samples, std::uint32_t rate);

}  // namespace sound
