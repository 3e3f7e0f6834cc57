#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "render/lightning.hpp"
#include "render/rounding.hpp"

namespace render {

namespace {

// The glow reaches this many radii from the centre line.
constexpr float glow_extent = 2.7f;
constexpr float diagonal = 1.4142135f;
constexpr float steep_enough = 0.001f;
constexpr float tiny_square = 0.000001f;
constexpr float falloff_steps = 32.0f;

// The part [t0, t1] of the segment p + t d, t in [0, 1], inside lo..hi on
// every axis (Liang-Barsky); empty when none is.
struct Range {
    float t0 = 0.0f;
    float t1 = 1.0f;
};

bool clip_axis(float p, float d, float lo, float hi, Range& range) {
    if (d == 0.0f) return p >= lo && p <= hi;
    float enter = (lo - p) / d;
    float leave = (hi - p) / d;
    if (enter > leave) std::swap(enter, leave);
    range.t0 = std::max(range.t0, enter);
    range.t1 = std::min(range.t1, leave);
    return range.t0 <= range.t1;
}

// Whole pixel coordinates from max(0, floor(lo)) to min(size - 1, ceil(hi)).
struct Span {
    std::int64_t first, last;
};

Span pixels_between(float lo, float hi, std::size_t size) {
    return {std::max<std::int64_t>(0, saturate_i32(std::floor(lo))),
            std::min<std::int64_t>(static_cast<std::int64_t>(size) - 1, saturate_i32(std::ceil(hi)))};
}

// A segment in canvas pixels with what every pixel of its glow needs.
struct Segment {
    LightPoint p0;
    float dx, dy;
    float length_square;  // at least tiny_square
    float unit_square;    // (s x radius) squared
    float from_intensity, intensity_change;
};

// Pixels of one glow line are done in blocks: the arithmetic first, for all
// of a block at once so the compiler can vectorise it, then the lookups.
constexpr std::size_t block = 64;
// Entry k > 512 is beyond the table: the nearest integer of kf exceeds 512
// exactly when kf >= 512.5.
constexpr float beyond_falloff = 512.5f;

// The glow of the pixels `minors` across major coordinate `j`: x = j when
// the segment runs along x, else y = j.
template <bool along_x>
void glow_line(const Segment& seg, const Falloff& falloff, IntensityBuffer& buffer, std::size_t width, std::int64_t j,
               Span minors) {
    // Filled before they are read; zeroing them would cost as much as a block.
    std::array<std::int32_t, block> entry;  // -1 beyond the table
    std::array<float, block> position;
    const auto fixed = static_cast<float>(j);
    for (std::int64_t m0 = minors.first; m0 <= minors.last; m0 += block) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(block, minors.last - m0 + 1));
        for (std::size_t i = 0; i < n; ++i) {
            // Canvas coordinates fit 32 bits; the 64-bit conversion would not vectorise.
            const auto moving = static_cast<float>(static_cast<std::int32_t>(m0) + static_cast<std::int32_t>(i));
            const float qx = (along_x ? fixed : moving) - seg.p0.x;
            const float qy = (along_x ? moving : fixed) - seg.p0.y;
            // Clamped to [0, 1] in the order the min and max instructions take.
            const float r = std::min(1.0f, std::max(0.0f, (seg.dx * qx + seg.dy * qy) / seg.length_square));
            const float ex = qx - seg.dx * r;
            const float ey = qy - seg.dy * r;
            const float steps = (ex * ex + ey * ey) / seg.unit_square * falloff_steps;
            // The nearest integer of steps, which is never negative; NaN
            // counts as 0 like in round_i32.
            const float inside = steps < beyond_falloff ? steps : 0.0f;
            const auto whole = static_cast<std::int32_t>(inside);
            const std::int32_t k = whole + static_cast<std::int32_t>(inside - static_cast<float>(whole) >= 0.5f);
            entry[i] = steps >= beyond_falloff ? -1 : k;
            position[i] = r;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::int32_t k = entry[i];
            if (k < 0) continue;
            const float lit = static_cast<float>(falloff[static_cast<std::size_t>(k)]) *
                              (seg.from_intensity + position[i] * seg.intensity_change);
            const auto value = static_cast<std::uint8_t>(std::min(std::max(round_i32(lit), 0), 255));
            const auto m = static_cast<std::size_t>(m0) + i;
            const std::size_t at = along_x ? m * width + static_cast<std::size_t>(j) : static_cast<std::size_t>(j) * width + m;
            buffer[at] = std::max(buffer[at], value);
        }
    }
}

}  // namespace

float unit_hash(std::uint32_t v) {
    // The 32-bit finaliser of MurmurHash3, folded to 24 bits.
    v ^= v >> 16;
    v *= 0x85EBCA6Bu;
    v ^= v >> 13;
    v *= 0xC2B2AE35u;
    const std::uint32_t h = (v >> 8) ^ (v >> 24);
    return static_cast<float>(h) * 0x1p-24f;
}

void lightning_path(LightPoint from, LightPoint to, float amplitude, std::uint32_t depth, std::uint32_t& seed,
                    LightPath& path) {
    if (depth == 0) {
        path.push_back(to);
        return;
    }
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float length = std::max(std::sqrt(dx * dx + dy * dy), 0.001f);
    const std::uint32_t s = seed;
    const float t = unit_hash(s + golden_step) * 0.3f + 0.35f;
    const float offset = (unit_hash(s + 2 * golden_step) * 2.0f - 1.0f) * amplitude;
    seed = s + 2 * golden_step;
    const LightPoint mid{from.x + dx * t - (dy / length) * offset, from.y + dy * t + (dx / length) * offset};
    lightning_path(from, mid, amplitude * 0.6f, depth - 1, seed, path);
    lightning_path(mid, to, amplitude * 0.6f, depth - 1, seed, path);
}

Falloff lightning_falloff() {
    Falloff table{};
    for (std::size_t k = 0; k < table.size(); ++k) {
        const float d = static_cast<float>(k) * -0.03125f;
        const float glow = 255.0f * (0.86f * std::exp(d / 0.55f) + 0.14f * std::exp(d / 4.5f));
        table[k] = static_cast<std::uint8_t>(std::clamp(round_i32(glow), 0, 255));
    }
    return table;
}

void lightning_channel(const Canvas& canvas, IntensityBuffer& buffer, const Falloff& falloff, LightPoint from,
                       LightPoint to, float from_intensity, float to_intensity, float radius) {
    const auto s = static_cast<float>(canvas.scale());
    const std::size_t width = canvas.width();
    const std::size_t height = canvas.height();
    if (width == 0 || height == 0 || buffer.size() != width * height) return;
    const LightPoint p0{from.x * s, from.y * s};
    const LightPoint p1{to.x * s, to.y * s};
    const float dx = p1.x - p0.x;
    const float dy = p1.y - p0.y;
    const float extent = glow_extent * s * radius;

    Range range;
    if (!clip_axis(p0.x, dx, -extent, static_cast<float>(width) - 1.0f + extent, range) ||
        !clip_axis(p0.y, dy, -extent, static_cast<float>(height) - 1.0f + extent, range)) {
        return;
    }

    const bool along_x = std::abs(dx) >= std::abs(dy);
    const float major0 = along_x ? p0.x : p0.y;
    const float minor0 = along_x ? p0.y : p0.x;
    const float major_d = along_x ? dx : dy;
    const float minor_d = along_x ? dy : dx;
    const std::size_t major_size = along_x ? width : height;
    const std::size_t minor_size = along_x ? height : width;
    const float end_a = major0 + range.t0 * major_d;
    const float end_b = major0 + range.t1 * major_d;
    const Span majors = pixels_between(std::min(end_a, end_b) - extent, std::max(end_a, end_b) + extent, major_size);

    const Segment seg{p0, dx, dy, std::max(dx * dx + dy * dy, tiny_square), (s * s) * (radius * radius),
                      from_intensity, to_intensity - from_intensity};
    const float reach = extent * diagonal;
    for (std::int64_t j = majors.first; j <= majors.last; ++j) {
        float t = range.t0;
        if (std::abs(major_d) > steep_enough) {
            t = std::clamp((static_cast<float>(j) - major0) / major_d, range.t0, range.t1);
        }
        const float centre = minor0 + t * minor_d;
        const Span minors = pixels_between(centre - reach, centre + reach, minor_size);
        if (along_x) {
            glow_line<true>(seg, falloff, buffer, width, j, minors);
        } else {
            glow_line<false>(seg, falloff, buffer, width, j, minors);
        }
    }
}

}  // namespace render
