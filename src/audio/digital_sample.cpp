/*
 * Decodes a digital sound patch into its 8-bit samples and rate, and works out how far a sound
 * advances per step and how many ticks it plays at a pitch, with 64-bit products that saturate
 * instead of wrapping.
 */
#include "audio/digital_sample.hpp"

#include <algorithm>
#include <limits>

#include "assets/fields.hpp"
#include "audio/tables.hpp"
#include "core/error.hpp"

namespace audio {
namespace {

constexpr std::uint16_t patch_format = 3;
constexpr std::size_t patch_header_size = 8;
constexpr std::size_t patch_padding = 16;
constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? u64_max : product;
}

}  // namespace

std::uint64_t sample_step(std::uint32_t rate, std::uint8_t pitch) {
    // Adding half the divisor rounds to nearest; the floor of 1 keeps duration_ticks from dividing
    // by zero.
    const std::uint64_t step = (std::uint64_t{rate} * tables::sample_pitches[pitch] + sample_step_rate / 2) /
                               sample_step_rate;
    return std::max<std::uint64_t>(step, 1);
}

DigitalSample DigitalSample::decode(std::span<const std::uint8_t> bytes) {
    if (assets::u16_at(bytes, 0) != patch_format) throw core::Error("not a digital sound patch");
    const std::uint16_t rate = assets::u16_at(bytes, 2);
    const std::int32_t length = assets::i32_at(bytes, 4);
    // The length counts 16 padding bytes at each end, so it must pass 32 to leave any sample, and
    // must fit in the bytes after the 8-byte header.
    if (rate == 0 || length <= static_cast<std::int32_t>(2 * patch_padding) ||
        bytes.size() - patch_header_size < static_cast<std::uint32_t>(length)) {
        throw core::Error("invalid digital sound header");
    }
    const auto first = bytes.begin() + patch_header_size + patch_padding;
    return {{first, first + (length - static_cast<std::int32_t>(2 * patch_padding))}, rate};
}

std::uint64_t DigitalSample::duration_ticks(std::int32_t pitch, std::uint32_t tick_rate) const {
    if (rate == 0 || tick_rate == 0 || samples.empty()) return 0;
    const auto step = sample_step(rate, static_cast<std::uint8_t>(std::clamp(pitch, 0, 255)));
    const std::uint64_t played = saturating_mul(samples.size(), 256) / step;
    const std::uint64_t scaled = saturating_mul(played, tick_rate);
    // Rounds up, so a sound that ends partway into a tick counts that tick.
    return scaled / sample_step_rate + (scaled % sample_step_rate != 0 ? 1 : 0);
}

}  // namespace audio
