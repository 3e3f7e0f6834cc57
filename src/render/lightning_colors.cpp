/*
 * Maps a palette entry lit to a given level onto another entry of the same palette. The
 * constructor precomputes each entry's weighted brightness and a bluish-white ramp of 32 light
 * colours. add_light searches for the answer and memoizes it per level and base.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "render/lightning.hpp"
#include "render/rounding.hpp"

namespace render {

namespace {

constexpr std::size_t no_colour = 256;

// The light of level k, t = k / 31: red 230 t^2.5, green 255 t^0.8, blue 255 sqrt t.
LightningColors::Rgb ramp_colour(std::size_t level) {
    // Level 0 adds no light; level 31 adds (230, 255, 255).
    const float t = static_cast<float>(level) / static_cast<float>(light_levels - 1);
    return {230.0f * std::pow(t, 2.5f), 255.0f * std::pow(t, 0.8f), 255.0f * std::sqrt(t)};
}

}  // namespace

LightningColors::LightningColors(const assets::Palette& from) : palette(from) {
    for (std::size_t i = 0; i < brightness.size(); ++i) {
        brightness[i] = 3u * palette[3 * i] + 6u * palette[3 * i + 1] + palette[3 * i + 2];
    }
    for (std::size_t k = 0; k < light_levels; ++k) ramp[k] = ramp_colour(k);
    for (auto& level : cache) level.fill(uncomputed);
}

std::uint16_t LightningColors::add_light(std::uint16_t base, std::size_t level) {
    level = std::min(level, light_levels - 1);
    // Every base from 256 up shares slot 256, treated as black with no brightness floor.
    const std::size_t slot = std::min<std::size_t>(base, no_colour);
    std::uint16_t& cached = cache[level][slot];
    if (cached != uncomputed) return cached;

    std::array<std::int32_t, 3> target{};
    std::uint32_t floor_brightness = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        const float component = slot < no_colour ? static_cast<float>(palette[3 * slot + k]) : 0.0f;
        target[k] = round_i32(std::min(component + ramp[level][k], 255.0f));
    }
    if (slot < no_colour) floor_brightness = brightness[slot];

    std::uint16_t result = base;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (std::size_t j = 0; j < searched_entries; ++j) {
        // Entries darker than the base are skipped, so lighting never picks a darker entry; when
        // none qualifies, the base is kept.
        if (brightness[j] < floor_brightness) continue;
        std::int64_t distance = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            const std::int64_t d = std::int64_t{palette[3 * j + k]} - target[k];
            distance += d * d;
        }
        if (distance < best) {  // the lower entry wins a tie
            best = distance;
            result = static_cast<std::uint16_t>(j);
        }
    }
    cached = result;
    return result;
}

}  // namespace render
