/*
 * Draws the world's lightning in two passes. First, each live arc's ends are placed, a jagged main
 * path and its branches are built from the arc's seed, and every segment raises a per-pixel
 * intensity buffer. Then apply_lightning maps each lit value to a palette entry. The buffer is
 * zeroed on each call and keeps only its storage; the colours persist until the palette changes.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "render/lightning.hpp"
#include "render/rounding.hpp"
#include "simulation/world.hpp"

namespace render {

namespace {

// An attached end is kept within this distance of the origin on each axis.
constexpr float end_bound = 32768.0f;

constexpr float segment_length = 2.5f;
constexpr std::int64_t min_depth = 2;
constexpr std::int64_t max_depth = 7;
constexpr float min_amplitude = 1.5f;
constexpr float max_amplitude = 18.0f;
constexpr float amplitude_per_length = 0.17f;
constexpr float min_branching_length = 4.0f;
constexpr float length_per_branch = 30.0f;
constexpr std::int64_t max_branches = 5;

// Glow radii in logical pixels. Each branch has branch_depth halvings (8 segments) and a reach
// clamped to min_branch..max_branch.
constexpr float main_radius = 1.0f;
constexpr float branch_radius = 0.45f;
constexpr std::uint32_t branch_depth = 3;
constexpr float min_branch = 4.0f;
constexpr float max_branch = 28.0f;

// Buffer values above this light their pixel at level value / 8.
constexpr std::uint8_t unlit = 7;
constexpr int level_shift = 3;

// Where an end of an arc is drawn: attached to the player (0) or to an enemy
// that still exists, `alpha` of the way from its previous to its current
// position plus the offset; otherwise at its fixed position.
LightPoint resolve(const simulation::World& world, std::optional<simulation::EntityId> anchor,
                   simulation::Point offset, std::int32_t x, std::int32_t y, float alpha) {
    // Computes before + (now - before) x alpha + shift, subtracting in 64 bits so extreme
    // positions cannot overflow. For example, before 10, now 14, alpha 0.5 and shift 2 give 14.
    const auto between = [alpha](std::int32_t now, std::int32_t before, std::int32_t shift) {
        const auto moved = static_cast<float>(std::int64_t{now} - before);
        return std::clamp(moved * alpha + static_cast<float>(before) + static_cast<float>(shift), -end_bound,
                          end_bound);
    };
    if (anchor) {
        if (*anchor == simulation::player_entity) {
            const auto& p = world.player;
            return {between(p.x, p.px, offset.x), between(p.y, p.py, offset.y)};
        }
        const auto& enemies = world.enemies;
        const auto found =
            std::find_if(enemies.begin(), enemies.end(), [&](const auto& e) { return e.entity == *anchor; });
        if (found != enemies.end()) {
            return {between(found->x, found->px, offset.x), between(found->y, found->py, offset.y)};
        }
    }
    // An enemy no longer listed falls back to the fixed position, without the offset.
    return {static_cast<float>(x), static_cast<float>(y)};
}

// How bright an arc burns: fading with age, flickering by the tick.
float arc_strength(const simulation::LightningArc& arc) {
    constexpr std::array<float, 3> flicker{1.0f, 0.74f, 0.92f};
    // Fades linearly to 0.78 at the end of the lifetime, with a flicker cycling every three ticks.
    // For example, age 4 of 10 gives 0.912 x 0.74, about 0.675.
    const float fade = 1.0f - 0.22f * static_cast<float>(arc.age) / static_cast<float>(arc.lifetime);
    return fade * flicker[arc.age % 3];
}

// Paths kept across bolts so a frame allocates them once.
struct Paths {
    LightPath main;
    LightPath branch;
};

void draw_bolt(const Canvas& canvas, IntensityBuffer& buffer, const Falloff& falloff, LightPoint from, LightPoint to,
               std::uint32_t seed, float strength, Paths& paths) {
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    const BoltShape shape = bolt_shape(length);

    LightPath& main = paths.main;
    main.assign(1, from);
    // from is pushed first because lightning_path appends only the points after it; depth at least
    // 2 means at least 5 points.
    lightning_path(from, to, shape.amplitude, shape.depth, seed, main);
    float start = strength;
    for (std::size_t i = 0; i + 1 < main.size(); ++i) {
        float end = strength;
        // Each inner joint takes 86 to 100 percent strength and one golden_step of the seed; the
        // last point keeps full strength.
        if (i + 2 < main.size()) {
            seed += golden_step;
            end = (0.86f + 0.14f * unit_hash(seed)) * strength;
        }
        lightning_channel(canvas, buffer, falloff, main[i], main[i + 1], start, end, main_radius);
        start = end;
    }

    const float ux = dx / length;
    const float uy = dy / length;
    const float peak = 0.9f * strength;
    for (std::uint32_t b = 0; b < shape.branches; ++b) {
        const std::uint32_t s = seed;
        // The hash is below 1, so pick lies in 0..size-3 and the origin is never an endpoint; the
        // clamp also absorbs float rounding.
        const auto inner = static_cast<float>(main.size() - 2);
        const auto pick = std::clamp<std::int64_t>(saturate_i32(std::floor(unit_hash(s + golden_step) * inner)), 0,
                                                   static_cast<std::int64_t>(main.size()) - 3);
        const LightPoint origin = main[static_cast<std::size_t>(pick) + 1];
        seed = s + 4 * golden_step;
        // Hashes at s plus 1, 2, 3 and 4 golden steps pick, in turn, the origin, the sign, the
        // side (0.45 to 1.25) and the reach.
        float side = unit_hash(s + 3 * golden_step) * 0.8f + 0.45f;
        if (unit_hash(s + 2 * golden_step) < 0.5f) side = -side;
        const float reach =
            std::clamp((unit_hash(s + 4 * golden_step) * 0.3f + 0.2f) * length, min_branch, max_branch);
        // tip = origin + reach x (u + side x n), where n = (-uy, ux) is perpendicular to the bolt.
        const LightPoint tip{origin.x + reach * (ux - side * uy), origin.y + reach * (ux * side + uy)};

        LightPath& branch = paths.branch;
        branch.assign(1, origin);
        lightning_path(origin, tip, reach * 0.2f, branch_depth, seed, branch);
        // Fades to nothing at the tip.
        const auto segments = static_cast<float>(branch.size() - 1);
        for (std::size_t k = 0; k + 1 < branch.size(); ++k) {
            // Over 8 segments, the strength runs from 0.9 x strength at the origin to zero at the
            // tip.
            const float a = peak * std::sqrt(1.0f - static_cast<float>(k) / segments);
            const float z = peak * std::sqrt(1.0f - static_cast<float>(k + 1) / segments);
            lightning_channel(canvas, buffer, falloff, branch[k], branch[k + 1], a, z, branch_radius);
        }
    }
}

}  // namespace

BoltShape bolt_shape(float length) {
    // For example, length 100 gives ceil(log2 40) = 6 halvings, amplitude 17 and floor(100/30) = 3
    // branches. Length 3 gets depth 2, amplitude 1.5 and no branch.
    const float halvings = std::ceil(std::log2(std::max(length / segment_length, 1.0f)));
    BoltShape shape;
    shape.depth = static_cast<std::uint32_t>(std::clamp<std::int64_t>(saturate_i32(halvings), min_depth, max_depth));
    shape.amplitude = std::min(max_amplitude, std::max(min_amplitude, length * amplitude_per_length));
    if (length > min_branching_length) {
        shape.branches = static_cast<std::uint32_t>(
            std::clamp<std::int64_t>(saturate_i32(std::floor(length / length_per_branch)), 1, max_branches));
    }
    return shape;
}

std::uint32_t arc_seed(const simulation::LightningArc& arc) {
    // The age changes every tick, so the bolt reshapes each tick while a paused world redraws
    // identically.
    const auto bits = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    const std::uint32_t to_y = bits(arc.to_y);
    return (bits(arc.x) * 0x9E3779B9u) ^ (bits(arc.y) * 0x85EBCA6Bu) ^ (bits(arc.to_x) * 0xC2B2AE35u) ^
           (arc.age * 0x27D4EB2Du) ^ ((to_y << 11) | (to_y >> 21)) ^ arc.seed;
}

void apply_lightning(Canvas& canvas, const IntensityBuffer& buffer, LightningColors& colors) {
    auto pixels = canvas.pixels();
    const std::size_t n = std::min(pixels.size(), buffer.size());
    // Most of the buffer stays dark: eight values are passed over at once
    // while none of them is above 7.
    constexpr std::uint64_t lit_bits = 0xF8F8F8F8F8F8F8F8;
    std::size_t i = 0;
    while (i < n) {
        if (n - i >= 8) {
            std::uint64_t eight = 0;
            std::memcpy(&eight, buffer.data() + i, sizeof eight);
            // A byte exceeds 7 exactly when one of its top five bits is set, which lit_bits tests
            // in all eight bytes. memcpy reads them at any alignment.
            if ((eight & lit_bits) == 0) {
                i += 8;
                continue;
            }
        }
        for (const std::size_t end = std::min(i + 8, n); i < end; ++i) {
            if (buffer[i] > unlit) pixels[i] = colors.add_light(pixels[i], buffer[i] >> level_shift);
        }
    }
}

void draw_world_lightning_arcs(Canvas& canvas, const simulation::World& world, const assets::Palette& palette,
                               float alpha, LightningCache& cache) {
    const auto live = [](const simulation::LightningArc& arc) { return arc.age < arc.lifetime; };
    const auto& arcs = world.lightning_arcs;
    if (canvas.scale() == 0 || std::none_of(arcs.begin(), arcs.end(), live)) return;

    IntensityBuffer& buffer = cache.buffer;
    buffer.assign(canvas.pixels().size(), 0);
    const Falloff falloff = lightning_falloff();
    Paths paths;
    for (const auto& arc : arcs) {
        if (!live(arc)) continue;
        const LightPoint from = resolve(world, arc.anchor, arc.offset, arc.x, arc.y, alpha);
        const LightPoint to = resolve(world, arc.to_anchor, arc.to_offset, arc.to_x, arc.to_y, alpha);
        draw_bolt(canvas, buffer, falloff, from, to, arc_seed(arc), arc_strength(arc), paths);
    }

    // The colours are rebuilt only when the palette differs, so their memoized lookups survive
    // across frames.
    if (!cache.colors || cache.colors->palette != palette) cache.colors.emplace(palette);
    apply_lightning(canvas, buffer, *cache.colors);
}

}  // namespace render
