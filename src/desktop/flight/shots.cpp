// Shots: content projectiles with their artwork, bars and tracers, the game's
// laser and column beams, and the game's enemy shots.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/error.hpp"
#include "desktop/flight/drawing.hpp"
#include "legacy_tables/legacy_tables.hpp"

namespace desktop {

namespace {

using namespace flight;

// The drawing styles that `projectiles` checks for on a game weapon's table row. Any other style,
// including the 0 that `drawing_style` returns for a weapon with no row, falls through to a single
// asset blit at the end of the loop.
constexpr std::uint32_t laser_style = 1;
constexpr std::uint32_t column_beam_style = 2;
constexpr std::uint16_t laser_outer_colour = 69;
constexpr std::uint16_t laser_centre_colour = 64;
constexpr std::uint16_t bar_colour = 255;  // blinks through the mission palette
constexpr std::uint16_t hostile_tracer_colour = 34;
constexpr std::uint16_t player_tracer_colour = 255;
// An enemy shot of this kind takes the enemy column-beam branch in `projectiles`. Any other kind
// gets a single picture.
constexpr std::int16_t enemy_column_beam_kind = 5;
// A player beam whose game weapon index equals this value uses the first four head pictures,
// shifted 4 pixels left. Every other column beam uses the next four.
constexpr std::uint32_t death_ray = 14;
// Base picture ids. A phase or frame is added to each, so each base is followed by its animation
// pictures.
constexpr std::uint32_t beam_heads = 0x10239;
constexpr std::uint32_t enemy_beam_heads = 0x10245;
constexpr std::uint32_t beam_feet = 0x101F1;
// Beam pictures repeat every 3 logical pixels down a column. A foot is drawn 8 pixels above the
// beam's `ty`.
constexpr std::int32_t beam_spacing = 3;
constexpr std::int32_t foot_rise = 8;
// An enemy beam's foot is drawn only while its `ty` lies in 9..207.
constexpr std::int32_t lowest_enemy_foot = 207;

// Coordinates in scaled canvas pixels, kept at 64 bits so a logical point times the scale cannot
// wrap.
struct IntPoint64 {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// The drawing style of the game weapon with this index: 0 a picture.
std::uint32_t drawing_style(std::optional<std::uint32_t> game_weapon) {
    // No game weapon, or an index with no table row, gives style 0. The first matching row wins.
    if (!game_weapon) return 0;
    for (const auto& row : legacy_tables::weapon_rows) {
        if (row.index == *game_weapon) return row.draw_style;
    }
    return 0;
}

// The first v of the sequence start, start + 3, ... that is at least
// -height: the pictures above it lie wholly above the canvas.
std::int64_t first_visible(std::int64_t start, std::int64_t height) {
    // Integer ceiling division, valid because `-height - start` is positive here. For start -20
    // and height 5: skipped = (15 + 2) / 3 = 5, so the result is -20 + 15 = -5, the first step not
    // below -5.
    if (start >= -height) return start;
    const std::int64_t skipped = (-height - start + beam_spacing - 1) / beam_spacing;
    return start + skipped * beam_spacing;
}
// Float form of the same step. For start -20.5 and height 5: ceil(15.5 / 3) = 6, giving -2.5. The
// negated comparison returns a NaN start unchanged.
float first_visible(float start, std::int64_t height) {
    const auto top = static_cast<double>(-height);
    if (!(static_cast<double>(start) < top)) return start;
    const double skipped = std::ceil((top - static_cast<double>(start)) / beam_spacing);
    return static_cast<float>(static_cast<double>(start) + skipped * beam_spacing);
}

// A column of beam pictures every 3 pixels from `from` down to (not
// including) `to`, starting at the first that can reach the canvas and
// stopping at its bottom.
template <typename V, typename Limit>
void beam_column(Host& host, render::Canvas& canvas, std::uint32_t picture, float x, V from, Limit to) {
    // The bottom is the logical height, because `v` and `to` are logical coordinates.
    const auto bottom = static_cast<double>(canvas.logical_height());
    V v = from;
    // The picture is decoded for its height only when the column starts above the canvas and still
    // has pictures to draw before `to`.
    if (static_cast<double>(v) < 0 && static_cast<double>(v) < static_cast<double>(to)) {
        v = first_visible(v, static_cast<std::int64_t>(decoded(host, picture).height));
    }
    // Comparisons are made in double so that `from` and `to` may be any mix of int64 and float.
    // The loop stops at whichever of `to` and the canvas bottom comes first.
    for (; static_cast<double>(v) < static_cast<double>(to) && static_cast<double>(v) < bottom; v += beam_spacing) {
        host.native_blit(canvas, picture, x, static_cast<float>(v));
    }
}

// A beam's foot: the picture's width is read even when the foot is not drawn.
void beam_foot(Host& host, render::Canvas& canvas, std::uint32_t picture, float x, std::int32_t ty, bool drawn) {
    // The foot is shifted left by a quarter of its width, using integer division (width 10 gives
    // 2), and raised 8 pixels above `ty`.
    const auto width = static_cast<std::int64_t>(decoded(host, picture).width);
    if (!drawn) return;
    host.native_blit(canvas, picture, x - static_cast<float>(width / 4),
                     static_cast<float>(std::int64_t{ty} - foot_rise));
}

}  // namespace

// Draws a one-pixel-wide line, in logical units, from a float start to an integer end. Each
// visited point is filled as a scale-by-scale square on the canvas. Points are computed directly
// rather than stepped, so only the visible run of steps is visited.
void tracer_line(render::Canvas& canvas, FloatPoint from, IntPoint to, std::uint16_t colour) {
    const auto scale = static_cast<std::int64_t>(canvas.scale());
    // A zero scale leaves nothing to draw and would make every square empty.
    if (scale == 0) return;
    const std::int64_t x0 = canvas_at(from.x, canvas.scale());
    const std::int64_t y0 = canvas_at(from.y, canvas.scale());
    const std::int64_t x1 = std::int64_t{to.x} * scale;
    const std::int64_t y1 = std::int64_t{to.y} * scale;
    const std::int64_t sx = x0 < x1 ? 1 : -1;
    const std::int64_t sy = y0 < y1 ? 1 : -1;
    // The lengths are kept as 128-bit values, so `2 * shorter * k` cannot overflow for any int64
    // distance.
    const auto a = static_cast<unsigned __int128>(std::llabs(x1 - x0));
    const auto b = static_cast<unsigned __int128>(std::llabs(y1 - y0));
    const bool x_major = a >= b;
    const unsigned __int128 steps = x_major ? a : b;

    // The error-term line visits, at step k, k along its longer axis and
    // (2 x shorter x k + longer) / (2 x longer) along the other: one closed
    // form of the usual loop, so the steps off the canvas are skipped.
    const auto point = [&](unsigned __int128 k) {
        // Rounds the shorter-axis offset to nearest. For a line from (0,0) to (4,2): steps = 4,
        // and k = 1..4 give 8/8, 12/8, 16/8, 20/8, which truncate to 1, 1, 2, 2. The points are
        // (1,1), (2,1), (3,2), (4,2). A zero-length line visits only its start.
        const unsigned __int128 minor =
            steps == 0 ? 0 : (2 * (x_major ? b : a) * k + steps) / (2 * steps);
        const auto along = static_cast<std::int64_t>(k);
        const auto across = static_cast<std::int64_t>(minor);
        return x_major ? IntPoint64{x0 + sx * along, y0 + sy * across} : IntPoint64{x0 + sx * across, y0 + sy * along};
    };
    // The canvas extent is in scaled pixels, the same units as the scaled line coordinates.
    const auto width = static_cast<std::int64_t>(canvas.width());
    const auto height = static_cast<std::int64_t>(canvas.height());
    // Each coordinate moves one way only, so the steps whose square touches
    // the canvas form one run; find where it starts and ends.
    const auto first_step = [&](auto&& reached) {
        unsigned __int128 low = 0;
        unsigned __int128 high = steps + 1;
        while (low < high) {
            const unsigned __int128 middle = low + (high - low) / 2;
            if (reached(point(middle))) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        return low;
    };
    // A square at v covers [v, v + scale). Moving forward, it first touches the canvas once v >
    // -scale; moving backward, once v < extent. `leave` tests the opposite edge.
    const auto enter = [&](std::int64_t v, std::int64_t d, std::int64_t extent) {
        return d > 0 ? v > -scale : v < extent;
    };
    const auto leave = [&](std::int64_t v, std::int64_t d, std::int64_t extent) {
        return d > 0 ? v >= extent : v <= -scale;
    };
    // Drawing begins at the later of the two axes' entry steps and ends at the earlier of their
    // exit steps. A line that never meets the canvas gets begin >= end and draws nothing.
    const unsigned __int128 begin = std::max(first_step([&](IntPoint64 p) { return enter(p.x, sx, width); }),
                                             first_step([&](IntPoint64 p) { return enter(p.y, sy, height); }));
    const unsigned __int128 end = std::min(first_step([&](IntPoint64 p) { return leave(p.x, sx, width); }),
                                           first_step([&](IntPoint64 p) { return leave(p.y, sy, height); }));
    for (unsigned __int128 k = begin; k < end; ++k) {
        const IntPoint64 p = point(k);
        canvas.fill(p.x, p.y, p.x + scale, p.y + scale, colour);
    }
}

// Draws the shots whose side matches `hostile`, each placed between its previous and current
// position by `alpha`. Each shot takes exactly one branch: a laser, a player column beam, a
// content shot without legacy state, an enemy column beam, or a single asset picture.
void Host::projectiles(render::Canvas& canvas, const simulation::World& world, bool hostile, float alpha) {
    const content::Registry& registry = active_mods.registry;
    const auto scale = static_cast<std::int64_t>(canvas.scale());
    for (const simulation::Projectile& shot : world.projectiles) {
        if (shot.hostile != hostile) continue;
        const auto weapon = registry.weapons.find(shot.weapon);
        if (weapon == registry.weapons.end()) continue;  // the registry holds every weapon of a world
        const content::WeaponDef& definition = weapon->second;
        const FloatPoint at = interpolate(shot.px, shot.py, shot.x, shot.y, alpha);

        if (shot.legacy) {
            const simulation::LegacyProjectile& state = *shot.legacy;
            const std::uint32_t style = drawing_style(definition.legacy);
            // A laser is three lines from the craft's centre (its position + 16) to the movement
            // target. The two outer lines are offset one pixel each way, and the centre line is
            // drawn last so it lies on top.
            if (style == laser_style) {
                const FloatPoint craft = interpolate(world.player.px, world.player.py, world.player.x,
                                                     world.player.y, alpha);
                const float cx = craft.x + 16.0f;
                const float cy = craft.y + 16.0f;
                const IntPoint end{state.movement.x, state.movement.y};
                tracer_line(canvas, {cx + 1.0f, cy}, end, laser_outer_colour);
                tracer_line(canvas, {cx - 1.0f, cy}, end, laser_outer_colour);
                tracer_line(canvas, {cx, cy}, end, laser_centre_colour);
                continue;
            }
            if (style == column_beam_style) {
                // A player column beam without artwork throws. The final branch instead skips a
                // shot that has no asset.
                const auto asset = simulation::World::projectile_asset(shot, registry);
                if (!asset) throw core::Error("native beam has no artwork");
                const std::int32_t ty = state.movement.ty;
                // The player's beam column runs from its target `ty` down to the shot's own y.
                beam_column(*this, canvas, picture_id(*asset, state.art_frame), at.x, std::int64_t{ty}, at.y);
                // The low two bits of the age cycle the head and foot through four pictures.
                const std::uint32_t phase = shot.age & 3;
                if (definition.legacy == death_ray) {
                    native_blit(canvas, beam_heads + phase, at.x - 4.0f, at.y);
                } else {
                    native_blit(canvas, beam_heads + 4 + phase, at.x, at.y);
                }
                // The foot is drawn only when ty - 8 > 0, that is ty >= 9, matching the enemy
                // beam's lower bound.
                beam_foot(*this, canvas, beam_feet + phase, at.x, ty, std::int64_t{ty} - foot_rise > 0);
                continue;
            }
        } else if (!shot.legacy_enemy) {
            // A Beam-behaviour content shot is a bar 2 logical pixels wide, running from the
            // canvas top down to the player's y at the shot's x.
            if (definition.behavior == content::WeaponBehavior::Beam) {
                const std::int64_t left = std::int64_t{render::saturate_i32(at.x)} * scale;
                canvas.fill(left, 0, left + 2 * scale, std::int64_t{world.player.y} * scale, bar_colour);
            } else if (definition.art) {
                const content::Art& artwork = *definition.art;
                // The artwork is centred on the shot, and its frame advances every second tick of
                // age.
                art(canvas, artwork, owner_of(registry, definition.id), shot.age / 2,
                    at.x - static_cast<float>(artwork.logical_width) * 0.5f,
                    at.y - static_cast<float>(artwork.logical_height) * 0.5f);
            } else {
                // A shot with no artwork is a 2-by-4 logical block, coloured by side.
                const std::int64_t left = std::int64_t{render::saturate_i32(at.x)} * scale;
                const std::int64_t top = std::int64_t{render::saturate_i32(at.y)} * scale;
                canvas.fill(left, top, left + 2 * scale, top + 4 * scale,
                            hostile ? hostile_tracer_colour : player_tracer_colour);
            }
            continue;
        }

        // An enemy column beam runs from the shot's y down to `ty`, the opposite direction from
        // the player's beam. Taking the larger of `frames` and 1 keeps the modulo from dividing by
        // zero.
        if (shot.legacy_enemy && shot.legacy_enemy->kind == enemy_column_beam_kind) {
            const simulation::EnemyProjectile& state = *shot.legacy_enemy;
            const std::uint32_t frame = state.art_frame % std::max<std::uint32_t>(state.frames, 1);
            const std::int32_t ty = state.movement.ty;
            beam_column(*this, canvas, picture_id(state.asset, frame), at.x, at.y, ty);
            native_blit(canvas, picture_id(enemy_beam_heads, frame), at.x, at.y);
            beam_foot(*this, canvas, picture_id(beam_feet, frame), at.x, ty, ty >= 9 && ty <= lowest_enemy_foot);
            continue;
        }

        // The remaining legacy shots, meaning player weapons of other styles and enemy shots of
        // other kinds, draw one picture. Those with no asset are skipped.
        const auto asset = simulation::World::projectile_asset(shot, registry);
        if (!asset) continue;
        std::uint32_t frame = 0;
        if (shot.legacy_enemy) {
            frame = shot.legacy_enemy->art_frame % std::max<std::uint32_t>(shot.legacy_enemy->frames, 1);
        } else if (shot.legacy) {
            // The player legacy frame is used as stored, without a modulo.
            frame = shot.legacy->art_frame;
        }
        native_blit(canvas, picture_id(*asset, frame), at.x, at.y);
    }
}

}  // namespace desktop
