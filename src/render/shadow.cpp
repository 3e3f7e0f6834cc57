/*
 * Darkens the canvas under sprites through a shade table mapping palette entries to others.
 * legacy_light_table builds such a table by shifting each colour and matching it back into the
 * palette. The ground shadow is the sprite enlarged to the canvas scale and shaded at a fixed
 * offset. The air shadow projects each opaque run toward the screen centre by 5/7 in fixed point
 * and shades the covered canvas rectangles directly.
 */
#include "render/shadow.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "render/rounding.hpp"
#include "render/scale.hpp"

namespace render {

namespace {

constexpr std::int32_t max_component = 63;

// The ground shadow's offset from its object, in logical pixels.
constexpr float ground_dx = -3.0f;
constexpr float ground_dy = 4.0f;

// The air shadow's unprojected offset, the centre it is drawn towards and
// the projection 5/7 in fixed point: 409600 / 280 / 2048.
constexpr std::int64_t air_dx = -10;
constexpr std::int64_t air_dy = 20;
constexpr std::int64_t centre_x = 160;
constexpr std::int64_t centre_y = 100;
constexpr std::int64_t projection_scale = 409600;
constexpr std::int64_t projection_divisor = 280;
constexpr int projection_shift = 11;
// The float nearest to 5/7, applied to the fractional part of a position.
constexpr float sub_pixel_projection = 0.71428573f;

// c + (t - c) x 5/7 in the game's fixed point, kept as signed 32 bits.
std::int32_t project(std::int64_t t, std::int64_t c) {
    // For example, t = 20 and c = 100 give -32768000 / 280 = -117028 (truncated); >> 11 gives -58,
    // so the result is 42, where exact 5/7 gives 42.86.
    const std::int64_t scaled = (t * projection_scale - c * projection_scale) / projection_divisor;
    // Deliberate: the shift rounds down where the division rounded toward zero.
    return static_cast<std::int32_t>((scaled >> projection_shift) + c);
}

}  // namespace

ShadeTable legacy_light_table(std::span<const std::uint8_t, 768> game_palette, std::int32_t shift) {
    ShadeTable table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        std::array<std::int32_t, 3> target{};
        for (std::size_t k = 0; k < 3; ++k) {
            const std::int64_t moved = std::int64_t{game_palette[3 * i + k]} + shift;
            target[k] = static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, 0, max_component));
        }
        std::int32_t best = std::numeric_limits<std::int32_t>::max();
        for (std::size_t j = 0; j < table.size(); ++j) {
            std::int32_t distance = 0;
            for (std::size_t k = 0; k < 3; ++k) distance += std::abs(game_palette[3 * j + k] - target[k]);
            // Picks the nearest entry by the sum of absolute component differences; with <=, the
            // highest-numbered equally near entry is kept.
            if (distance <= best) {  // the later entry wins a tie
                best = distance;
                table[i] = static_cast<std::uint8_t>(j);
            }
        }
    }
    return table;
}

void shade_ground_shadow(Canvas& canvas, const assets::Sprite& sprite, float x, float y, const ShadeTable& table) {
    const auto s = static_cast<float>(canvas.scale());
    // The offset is applied in logical pixels before scaling.
    canvas.shade(nearest(sprite, canvas.scale()), round_i32((x + ground_dx) * s), round_i32((y + ground_dy) * s), table);
}

void shade_air_shadow(Canvas& canvas, const assets::Sprite& sprite, float x, float y, const ShadeTable& table) {
    if (!well_formed(sprite)) return;
    const auto s = static_cast<float>(canvas.scale());
    const auto width = static_cast<std::int64_t>(canvas.width());
    const auto height = static_cast<std::int64_t>(canvas.height());
    const std::int64_t left = std::int64_t{saturate_i32(std::floor(x))} + air_dx;
    const std::int64_t top = std::int64_t{saturate_i32(std::floor(y))} + air_dy;
    // Only the fractional position is projected in float; whole pixels go through project.
    const float fx = (x - std::floor(x)) * sub_pixel_projection;
    const float fy = (y - std::floor(y)) * sub_pixel_projection;
    const auto canvas_at = [s](std::int32_t v, float fraction, float extra) {
        return std::int64_t{round_i32((static_cast<float>(v) + extra + fraction) * s)};
    };

    std::optional<std::int32_t> last_row;
    for (std::size_t i = 0; i < sprite.height; ++i) {
        const std::uint16_t* row = sprite.pixels.data() + i * sprite.width;
        const std::uint16_t* end = row + sprite.width;
        if (std::all_of(row, end, [](std::uint16_t p) { return p == nothing; })) continue;
        const std::int32_t v = project(top + static_cast<std::int64_t>(i), centre_y);
        // Because 5/7 < 1, consecutive source rows can share a shadow row. Projection never
        // decreases, so repeats are adjacent, and skipping them keeps canvas rows from passing
        // through the table twice.
        if (last_row == v) continue;
        last_row = v;
        // A shadow row spans the canvas rows from the rounded scaled v + fy up to v + 1 + fy,
        // clipped to the canvas.
        const std::int64_t y0 = std::max<std::int64_t>(0, canvas_at(v, fy, 0.0f));
        const std::int64_t y1 = std::min(height, canvas_at(v, fy, 1.0f));
        if (y0 >= y1) continue;
        for (std::size_t j = 0; j < sprite.width;) {
            if (row[j] == nothing) {
                ++j;
                continue;
            }
            // j..k-1 is one opaque run; only its ends are projected, and the span between them is
            // shaded whole.
            std::size_t k = j;
            while (k < sprite.width && row[k] != nothing) ++k;
            const std::int32_t first = project(left + static_cast<std::int64_t>(j), centre_x);
            const std::int32_t last = project(left + static_cast<std::int64_t>(k - 1), centre_x);
            const std::int64_t x0 = std::max<std::int64_t>(0, canvas_at(first, fx, 0.0f));
            const std::int64_t x1 = std::min(width, canvas_at(last, fx, 1.0f));
            for (std::int64_t cy = y0; cy < y1; ++cy) {
                auto line = canvas.row(static_cast<std::size_t>(cy));
                for (std::int64_t cx = x0; cx < x1; ++cx) {
                    std::uint16_t& p = line[static_cast<std::size_t>(cx)];
                    // Values above last_palette_index are left unchanged.
                    if (p <= last_palette_index) p = table[p];
                }
            }
            j = k;
        }
    }
}

}  // namespace render
