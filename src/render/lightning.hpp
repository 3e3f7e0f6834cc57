#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/palette.hpp"
#include "render/canvas.hpp"

namespace simulation {
struct LightningArc;
struct World;
}

// Lightning arcs: jagged bolts with side branches, glowed into an intensity
// buffer that then lights the canvas through the palette. Everything follows
// from the world's state, so a paused frame redraws the same.
namespace render {

// The step of the bolts' seed, added with wrapping.
inline constexpr std::uint32_t golden_step = 0x9E3779B9;

// A 24-bit hash of v as a float fraction in [0, 1).
float unit_hash(std::uint32_t v);

// A point in logical pixels.
struct LightPoint {
    float x = 0.0f;
    float y = 0.0f;
    friend bool operator==(const LightPoint&, const LightPoint&) = default;
};
using LightPath = std::vector<LightPoint>;

// Appends 2^depth points from `from` (not appended) to `to` (the last),
// kinked sideways by up to `amplitude`, halving the segments `depth` times;
// the seed advances by 2 x golden_step per kink.
void lightning_path(LightPoint from, LightPoint to, float amplitude, std::uint32_t depth, std::uint32_t& seed,
                    LightPath& path);

// Brightness by squared distance from a bolt's centre line: entry k is for
// k / 32 squared radii.
inline constexpr std::size_t falloff_size = 513;
using Falloff = std::array<std::uint8_t, falloff_size>;
Falloff lightning_falloff();

// One intensity per canvas pixel, row-major.
using IntensityBuffer = std::vector<std::uint8_t>;

// Raises `buffer` along the segment: a glow of `radius` logical pixels whose
// strength runs from `from_intensity` to `to_intensity`.
void lightning_channel(const Canvas& canvas, IntensityBuffer& buffer, const Falloff& falloff, LightPoint from,
                       LightPoint to, float from_intensity, float to_intensity, float radius);

inline constexpr std::size_t light_levels = 32;

// The colours lightning turns palette entries into, for one palette.
struct LightningColors {
    using Rgb = std::array<float, 3>;
    // Entries 240 to 255 animate during a mission and are never a result.
    static constexpr std::size_t searched_entries = 240;
    static constexpr std::uint16_t uncomputed = 0xFFFF;

    std::array<std::uint32_t, 256> brightness{};  // 3 x red + 6 x green + blue
    assets::Palette palette{};
    std::array<Rgb, light_levels> ramp{};  // the light of each level, bluish white
    // By level and base value (256 for any base without a colour).
    std::array<std::array<std::uint16_t, 257>, light_levels> cache{};

    explicit LightningColors(const assets::Palette& palette);

    // The palette entry to draw for `base` lit at `level` (above 31 counts as
    // 31): the entry of 0 to 239, at least as bright as the base, nearest to
    // the base colour plus the level's light; `base` itself if none is.
    std::uint16_t add_light(std::uint16_t base, std::size_t level);
};

// Lights every pixel whose buffer value is above 7 at level value / 8.
void apply_lightning(Canvas& canvas, const IntensityBuffer& buffer, LightningColors& colors);

// The form of a bolt of `length` logical pixels: how often its path halves,
// how far its kinks stray and how many branches it grows.
struct BoltShape {
    std::uint32_t depth = 0;
    float amplitude = 0.0f;
    std::uint32_t branches = 0;
};
BoltShape bolt_shape(float length);

// The seed of an arc's shape this tick, from its fixed end positions (also
// of attached ends), its age and its own seed.
std::uint32_t arc_seed(const simulation::LightningArc& arc);

// What arc drawing keeps from frame to frame: the colours of the last palette
// (rebuilt when the palette differs in any byte) and the buffer's storage.
struct LightningCache {
    std::optional<LightningColors> colors;
    IntensityBuffer buffer;
};

// Draws every live arc of the world, endpoints attached to moving entities
// placed `alpha` of the way from their previous to their current position.
void draw_world_lightning_arcs(Canvas& canvas, const simulation::World& world, const assets::Palette& palette,
                               float alpha, LightningCache& cache);

}  // namespace render
