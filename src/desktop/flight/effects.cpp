// Explosions, the short visual effects, and the player ship with its engine
// flames.
#include <algorithm>
#include <array>
#include <cmath>

#include "desktop/flight/drawing.hpp"
#include "render/scale.hpp"

namespace desktop {

namespace {

using namespace flight;

// An animation of consecutive catalog pictures.
struct Animation {
    // Catalog id of the animation's first picture.
    std::uint32_t first = 0;
    // Offset of the last picture from `first`; the animation has `last_offset + 1` pictures.
    std::uint32_t last_offset = 0;

    // Ages 0 and 1 both show the first picture; past the end the last stays.
    std::uint32_t picture(std::uint32_t age) const {
        // Testing for age 0 keeps `age - 1` from wrapping. With `last_offset` 41, age 5 shows
        // `first + 4` and age 100 shows `first + 41`.
        return first + std::min(age == 0 ? 0 : age - 1, last_offset);
    }
};

// By simulation::EffectKind.
constexpr std::array<Animation, simulation::effect_kind_count> explosions = {{
    {0x10164, 41},  // GroundBlast
    {0x1027D, 34},  // SmallGround
    {0x101E5, 11},  // LargeAir
    {0x101D8, 12},  // MediumAir
    {0x101FC, 13},  // SmallAir
    {0x102A0, 15},  // AirBlast
    {0x101AE, 11},  // Energy
    {0x101F5, 6},   // Person
    {0x10213, 9},   // Platoon
    {0x10252, 25},  // Flare
    {0x1026C, 16},  // Sparkle
}};

// Centred draws the picture around the point. TopLeft uses the point as its corner. Glow is
// centred and brightens the canvas through the picture instead of blitting it.
enum class Style : std::uint8_t { Centred, TopLeft, Glow };

// `layer` chooses which `secondary_effects` pass draws the kind; the scene calls passes 0, 1 and 2
// at different depths.
struct VisualKind {
    std::uint8_t layer = 0;
    Animation animation;
    Style style = Style::Centred;
};

// By visual effect kind 0 to 14.
constexpr std::array<VisualKind, 15> visual_kinds = {{
    {2, {0x10229, 3}, Style::Centred},
    {2, {0x101FC, 13}, Style::Centred},
    {0, {0x1027D, 34}, Style::Centred},
    {0, {0x1019C, 8}, Style::TopLeft},
    {0, {0x101A5, 8}, Style::TopLeft},
    {0, {0x1026C, 16}, Style::Centred},
    {0, {0x10252, 25}, Style::Centred},
    {1, {0x1020E, 4}, Style::Glow},
    {2, {0x1022D, 3}, Style::Glow},
    {1, {0x1019C, 8}, Style::Centred},
    {1, {0x101A5, 8}, Style::Centred},
    {2, {0x1018E, 13}, Style::Centred},
    {1, {0x101C7, 3}, Style::Centred},
    {0, {0x101C7, 3}, Style::Centred},
    {2, {0x10249, 3}, Style::Glow},
}};

// How far each engine flame sits from the ship's middle, by bank 0 to 6.
constexpr std::array<std::int32_t, 7> flame_offsets = {0, 1, 2, 3, 2, 1, 0};
// Each flame covers four logical columns.
constexpr std::int32_t flame_width = 4;
// Length in logical rows on even ticks; `long_flame` is used on odd ticks.
constexpr std::int32_t short_flame = 8;
constexpr std::int32_t long_flame = 12;
// The ramp's eight steps in 16-bit fixed point over the flame's rows.
constexpr std::int64_t ramp_span = 524288;
// `(i * step) >> 16` stays below 8 because `i < rows`. For example, 12 rows give a step of 43690,
// and row 11 reads ramp step 7.
constexpr int ramp_shift = 16;

// Uses the picture's decoded width and height.
FloatPoint centred_on(FloatPoint at, const assets::Sprite& picture) {
    return {at.x - static_cast<float>(picture.width) * 0.5f, at.y - static_cast<float>(picture.height) * 0.5f};
}

// Floors before saturating, so -0.5 becomes column -1, not 0.
std::int32_t floor_i32(float v) { return render::saturate_i32(std::floor(v)); }

// One engine flame: the rows below the ship brightened through the ramp,
// brightest at the top.
void flame(Host& host, render::Canvas& canvas, float fx, float fy, std::int32_t length) {
    // Clipping is done first in logical screen coordinates. A flame wholly off screen returns
    // before the ramp step is divided by the row count.
    const std::int64_t c0 = floor_i32(fx);
    const std::int64_t r0 = floor_i32(fy);
    const std::int64_t left = std::max<std::int64_t>(c0, 0);
    const std::int64_t right = std::min<std::int64_t>(c0 + flame_width, screen_width);
    const std::int64_t top = std::max<std::int64_t>(r0, 0);
    const std::int64_t bottom = std::min<std::int64_t>(r0 + length, screen_height);
    if (left >= right || top >= bottom) return;
    const std::int64_t rows = bottom - top;
    const std::int64_t step = ramp_span / rows;
    const std::size_t scale = canvas.scale();
    const auto s = static_cast<std::int64_t>(scale);
    // `fx - c0` keeps the sub-pixel part. For example, fx -1.5 gives c0 -2 and left 0, so the
    // first drawn column starts 0.5 logical pixels in.
    const std::int64_t x0 = canvas_at(fx - static_cast<float>(c0) + static_cast<float>(left), scale);
    const std::int64_t x1 = x0 + (right - left) * s;
    const std::int64_t y0 = canvas_at(fy - static_cast<float>(r0) + static_cast<float>(top), scale);
    const auto width = static_cast<std::int64_t>(canvas.width());
    const auto height = static_cast<std::int64_t>(canvas.height());
    // The scaled span is clipped again to the canvas itself.
    const std::int64_t from_x = std::max<std::int64_t>(x0, 0);
    const std::int64_t to_x = std::min(x1, width);
    for (std::int64_t i = 0; i < rows; ++i) {
        const render::ShadeTable& ramp = host.brighten_ramp[static_cast<std::size_t>((i * step) >> ramp_shift)];
        const std::int64_t row_top = std::max<std::int64_t>(y0 + i * s, 0);
        const std::int64_t row_bottom = std::min(y0 + (i + 1) * s, height);
        for (std::int64_t y = row_top; y < row_bottom; ++y) {
            auto line = canvas.row(static_cast<std::size_t>(y));
            for (std::int64_t x = from_x; x < to_x; ++x) {
                std::uint16_t& pixel = line[static_cast<std::size_t>(x)];
                // Only palette-indexed pixels are remapped; values above `last_palette_index` are
                // left as they are.
                if (pixel <= render::last_palette_index) pixel = ramp[pixel];
            }
        }
    }
}

}  // namespace

// Kinds outside the table are skipped. Centring uses the decoded picture's size even when an HD
// replacement is drawn.
void Host::effects(render::Canvas& canvas, const std::vector<simulation::Effect>& list, bool ground, float alpha) {
    for (const simulation::Effect& effect : list) {
        if (effect.ground != ground) continue;
        const auto kind = static_cast<std::size_t>(effect.kind);
        if (kind >= explosions.size()) continue;
        const std::uint32_t id = explosions[kind].picture(effect.age);
        const FloatPoint at = centred_on(interpolate(effect.px, effect.py, effect.x, effect.y, alpha), decoded(*this, id));
        native_blit(canvas, id, at.x, at.y);
    }
}

void Host::secondary_effects(render::Canvas& canvas, const std::vector<simulation::VisualEffect>& list,
                             std::uint8_t layer, float alpha) {
    for (const simulation::VisualEffect& effect : list) {
        if (effect.kind >= visual_kinds.size()) continue;
        const VisualKind& kind = visual_kinds[effect.kind];
        if (kind.layer != layer) continue;
        const std::uint32_t id = kind.animation.picture(effect.age);
        const assets::Sprite& picture = decoded(*this, id);
        FloatPoint at = interpolate(effect.previous.x, effect.previous.y, effect.position.x, effect.position.y, alpha);
        if (kind.style != Style::TopLeft) at = centred_on(at, picture);
        if (kind.style != Style::Glow) {
            native_blit(canvas, id, at.x, at.y);
            continue;
        }
        // A glow takes the HD replacement or a fresh nearest-neighbour enlargement, not the
        // `sprite_cache` copy, and shades with `brighten_9`.
        const std::size_t scale = canvas.scale();
        const auto replacement = hd_picture(*this, id, scale);
        canvas.shade(replacement ? *replacement : render::nearest(picture, scale), canvas_at(at.x, scale),
                     canvas_at(at.y, scale), brighten_9);
    }
}

void Host::player(render::Canvas& canvas, const simulation::World& world, float alpha) {
    if (!world.draw_player) return;
    const simulation::Player& craft = world.player;
    const FloatPoint at = interpolate(craft.px, craft.py, craft.x, craft.y, alpha);
    // The clamped bank indexes both `flame_offsets` and the banking picture, so banks outside 0 to
    // 6 cannot read past either.
    const std::int32_t bank = std::clamp(craft.bank, 0, 6);
    const auto offset = static_cast<float>(flame_offsets[static_cast<std::size_t>(bank)]);
    // Flames hang from `at + (16, 31)`. At bank 3 the left flame starts at x + 10 and the right
    // one at x + 17.
    const float middle = at.x + 16.0f;
    const float fy = at.y + 31.0f;
    const std::int32_t length = world.tick % 2 == 0 ? short_flame : long_flame;
    // Both flames are drawn before the ship, so the ship covers any overlap.
    flame(*this, canvas, middle - offset - 3.0f, fy, length);
    flame(*this, canvas, middle + offset - 2.0f, fy, length);
    const std::uint32_t ship = catalog.id(ship_pictures(world));
    native_blit(canvas, picture_id(ship, static_cast<std::uint32_t>(bank)), at.x, at.y);
}

}  // namespace desktop
