// The flight view, bottom to top: terrain, shadows, enemies, effects, shots,
// pickups, the ship, lightning and the HUD.
#include <algorithm>

#include <fmt/format.h>

#include "content/art_sprite.hpp"
#include "desktop/flight/drawing.hpp"
#include "render/scale.hpp"
#include "render/shadow.hpp"

namespace desktop {

namespace {

using namespace flight;

// Caps on shadows drawn per pass.
constexpr std::size_t ground_shadow_limit = 25;
constexpr std::size_t air_shadow_limit = 50;
// A game enemy record casts no shadow when this value is 0.
constexpr std::size_t shadow_value = 11;
constexpr std::uint32_t first_glow = 0x10225;
// Pickup glows cycle through four consecutive catalog pictures.
constexpr std::uint8_t glow_steps = 4;

std::uint32_t picture_frame(const simulation::Enemy& enemy, const content::EnemyDef& definition) {
    // Legacy enemies use their own art frame; others use the pinned frame when set.
    if (definition.legacy) return enemy.art_frame;
    return enemy.pinned_art_frame.value_or(enemy.frame);
}

// The enemy's picture at its logical size, for its shadow; never HD. A
// package picture is kept in the art cache once made, rather than read and
// decoded again on every frame.
const assets::Sprite& shadow_picture(Host& host, const content::EnemyDef& definition, std::uint32_t frame,
                                     assets::Sprite& scratch) {
    // The returned reference may be `scratch`, so it stays valid only until the next call with
    // that scratch.
    const content::Art& artwork = *definition.art;
    const auto logical = [&](assets::Sprite picture) {
        if (picture.width != artwork.logical_width || picture.height != artwork.logical_height) {
            picture = resample(picture, artwork.logical_width, artwork.logical_height);
        }
        return picture;
    };
    // Catalog pictures of the right size are returned straight from the decode cache; other sizes
    // are resampled into `scratch` on every call and not stored.
    if (artwork.asset) {
        const assets::Sprite& picture = decoded(host, art_frame_id(artwork, frame));
        if (picture.width == artwork.logical_width && picture.height == artwork.logical_height) return picture;
        scratch = logical(picture);
        return scratch;
    }
    const content::Registry& registry = host.active_mods.registry;
    const std::string_view owner = owner_of(registry, definition.id);
    // The frame is reduced modulo frames (0 treated as 1), so looping frames share one entry.
    std::string key = fmt::format("shadow-sd:{}:{}:{}", owner, artwork.to_json(), frame % std::max(artwork.frames, 1u));
    if (const auto held = host.art_cache.find(key); held != host.art_cache.end()) return held->second;
    scratch = logical(content::art_sprite_variant(host.catalog, registry, owner, artwork, frame, false));
    // `store_art` may clear the cache, so `scratch` is returned rather than a cache reference.
    store_art(host, std::move(key), scratch);
    return scratch;
}

}  // namespace

void Host::scene(render::Canvas& canvas) {
    ensure_hd();
    if (!world) return;
    // Drawing fills host caches; it works on this frame's copy of the world.
    const simulation::World frame = *world;
    const float alpha = interpolation_factor(tick_accumulator);
    const content::Registry& registry = active_mods.registry;
    const std::size_t scale = canvas.scale();

    terrain_layer(canvas, frame, alpha);
    // The ship's picture id is needed here for its shadow.
    const std::uint32_t ship = picture_id(catalog.id(ship_pictures(frame)),
                                          static_cast<std::uint32_t>(std::clamp(frame.player.bank, 0, 6)));

    assets::Sprite scratch;
    // The ground pass draws ground shadows, then ground enemies. The air pass draws air shadows,
    // the player's shadow, ground effects and layer 0, and only then air enemies, which therefore
    // cover ground effects.
    for (const bool ground : {true, false}) {
        const std::size_t limit = ground ? ground_shadow_limit : air_shadow_limit;
        std::size_t shadows = 0;
        for (const simulation::Enemy& enemy : frame.enemies) {
            const auto definition = registry.enemies.find(enemy.definition);
            if (definition == registry.enemies.end() || definition->second.ground != ground) continue;
            const content::EnemyDef& kind = definition->second;
            // Legacy enemies without a shadow are skipped before the limit check, and art-less
            // ones after it, so neither counts toward the limit.
            if (kind.legacy && kind.legacy->values[shadow_value] == 0) continue;
            if (shadows >= limit) break;
            if (!kind.art) continue;
            const assets::Sprite& picture = shadow_picture(*this, kind, picture_frame(enemy, kind), scratch);
            const FloatPoint at = interpolate(enemy.px, enemy.py, enemy.x, enemy.y, alpha);
            if (ground) {
                render::shade_ground_shadow(canvas, picture, at.x, at.y, darken_9);
            } else {
                render::shade_air_shadow(canvas, picture, at.x, at.y, darken_6);
            }
            ++shadows;
        }
        if (!ground) {
            // The player's shadow is left out once 50 air shadows are drawn.
            if (shadows < air_shadow_limit && frame.draw_player) {
                const FloatPoint at = interpolate(frame.player.px, frame.player.py, frame.player.x, frame.player.y, alpha);
                render::shade_air_shadow(canvas, decoded(*this, ship), at.x, at.y, darken_6);
            }
            effects(canvas, frame.effects, true, alpha);
            secondary_effects(canvas, frame.visual_effects, 0, alpha);
        }
        for (const simulation::Enemy& enemy : frame.enemies) {
            const auto definition = registry.enemies.find(enemy.definition);
            if (definition == registry.enemies.end() || definition->second.ground != ground) continue;
            const content::EnemyDef& kind = definition->second;
            if (!kind.art) continue;
            const FloatPoint at = interpolate(enemy.px, enemy.py, enemy.x, enemy.y, alpha);
            art(canvas, *kind.art, owner_of(registry, kind.id), picture_frame(enemy, kind), at.x, at.y);
        }
    }

    projectiles(canvas, frame, false, alpha);

    for (const simulation::Pickup& pickup : frame.pickups) {
        FloatPoint at{static_cast<float>(pickup.x), static_cast<float>(pickup.y)};
        // Legacy pickups interpolate from their previous point, or from their current one when
        // none is recorded. Other pickups stay at whole positions.
        const simulation::LegacyPickup* state = pickup.legacy ? &*pickup.legacy : nullptr;
        if (state) {
            const simulation::Point previous = state->previous.value_or(simulation::Point{pickup.x, pickup.y});
            at = interpolate(previous.x, previous.y, pickup.x, pickup.y, alpha);
            if (state->countdown) {
                std::uint32_t id = 0;
                try {
                    id = catalog.id(assets::names::pickup_countdown_picture);
                } catch (const core::Error&) {
                    continue;  // game data without the picture: the pickup is not shown
                }
                const assets::Sprite& picture = decoded(*this, id);
                const auto replacement = hd_picture(*this, id, scale);
                canvas.blit(replacement ? *replacement : sprite_cache.get(picture, scale, false),
                            canvas_at(at.x, scale), canvas_at(at.y, scale));
                continue;
            }
        }
        const auto item = registry.items.find(pickup.item);
        if (item != registry.items.end() && item->second.art) {
            // Non-legacy pickups advance one art frame every three ticks.
            const std::uint32_t art_frame = state ? state->art_frame : static_cast<std::uint32_t>(frame.tick / 3);
            art(canvas, *item->second.art, owner_of(registry, item->first), art_frame, at.x, at.y);
        }
        if (!state) continue;
        // The glow is centred on `at + (8, 8)` using its decoded size, and shaded over the
        // pickup's art.
        const std::uint32_t glow = first_glow + state->cycle % glow_steps;
        const assets::Sprite& picture = decoded(*this, glow);
        const auto replacement = hd_picture(*this, glow, scale);
        canvas.shade(replacement ? *replacement : render::nearest(picture, scale),
                     canvas_at(at.x + 8.0f - static_cast<float>(picture.width) * 0.5f, scale),
                     canvas_at(at.y + 8.0f - static_cast<float>(picture.height) * 0.5f, scale), brighten_9);
    }

    // The remaining layers go upward: layer 1, the ship, air effects, layer 2, the projectiles
    // drawn with `true`, lightning and then the HUD.
    secondary_effects(canvas, frame.visual_effects, 1, alpha);
    player(canvas, frame, alpha);
    effects(canvas, frame.effects, false, alpha);
    secondary_effects(canvas, frame.visual_effects, 2, alpha);
    projectiles(canvas, frame, true, alpha);
    render::draw_world_lightning_arcs(canvas, frame, palette, alpha, lightning_cache);
    hud(canvas, frame);
}

}  // namespace desktop
