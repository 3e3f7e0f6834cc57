#include "synthetic/demo_sound.hpp"

#include "synthetic/audio_showcase.hpp"
#include "synthetic/audio_writers.hpp"

namespace synthetic {

Bytes effect_patch(std::size_t rank, std::uint32_t) {
    // A short tone of its own pitch.
    const auto hz = static_cast<std::uint32_t>(220 + 40 * rank);
    return sound_patch(11025, tone_samples(11025, hz, 120));
}

}  // namespace synthetic
