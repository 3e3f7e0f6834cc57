// The head-up display: side strips with the shield bars, the score, the
// selected special weapon, super-shield and mega-bomb counts, the detector
// and the low-shield warning.
#include <algorithm>

#include <fmt/format.h>

#include "content/art_sprite.hpp"
#include "desktop/flight/drawing.hpp"

namespace desktop {

namespace {

using namespace flight;

// Colour of both side strips and of unlit bar rows.
constexpr std::uint16_t strip_colour = 0;
constexpr std::uint16_t bar_base_colour = 74;
constexpr std::uint16_t detector_colour = 68;
constexpr std::int32_t strip_width = 16;
// Each bar has 100 one-pixel rows, spaced two canvas rows apart.
constexpr std::int32_t bar_steps = 100;
// Colour steps down the bar in 16-bit fixed point: 74 at the bottom, 66 at the top.
constexpr std::int32_t bar_fade = 5898;

constexpr std::uint32_t score_label = 0x1000F;
constexpr std::uint32_t first_digit = 0x10005;
constexpr std::uint32_t super_shield_icon = 0x102E0;
constexpr std::uint32_t mega_bomb_icon = 0x102DF;
constexpr std::uint32_t shield_loss_warning = 0x10011;
constexpr std::uint32_t low_shield_warning = 0x10010;
constexpr std::int32_t low_shield = 10;
constexpr std::uint32_t shown_mega_bombs = 7;
constexpr std::int32_t icon_spacing = 13;
constexpr float special_icon_side = 18.0f;

// A missing item counts as 0.
std::uint32_t count_of(const simulation::Inventory& inventory, const content::ContentId& id) {
    const auto found = inventory.find(id);
    return found == inventory.end() ? 0 : found->second;
}

// Rows go upward from row 199 to row 1. Rows below `value` are lit, so a value of 0 or less leaves
// the bar dark and 100 or more lights it fully.
void bar(render::Canvas& canvas, std::int32_t left, std::int32_t value) {
    for (std::int32_t c = 0; c < bar_steps; ++c) {
        const auto colour = static_cast<std::uint16_t>(c < value ? bar_base_colour - (bar_fade * c) / 65536 : 0);
        canvas.rect(left, screen_height - 1 - 2 * c, 4, 1, colour);
    }
}

}  // namespace

namespace flight {

// Boss health is clamped at 0, and its maximum at 1 or more. Percentages are truncated before and
// after averaging. For example, 50/200 and 30/40 give (25 + 75) / 2 = 50.
std::optional<std::int64_t> detector_reading(const content::Registry& registry, const simulation::World& world) {
    std::int64_t sum = 0;
    std::int64_t count = 0;
    for (const simulation::Enemy& enemy : world.enemies) {
        const auto definition = registry.enemies.find(enemy.definition);
        if (definition == registry.enemies.end() || !definition->second.boss) continue;
        if (std::int64_t{enemy.y} + enemy.height / 2 < 0) continue;
        sum += std::int64_t{std::max(enemy.health, 0)} * 100 / std::max<std::int64_t>(definition->second.health, 1);
        ++count;
    }
    if (count == 0) return std::nullopt;
    return sum / count;
}

}  // namespace flight

// Coordinates are whole logical pixels multiplied exactly. The catalog fallback always scales with
// hard edges.
void Host::hud_asset(render::Canvas& canvas, std::uint32_t id, std::int32_t x, std::int32_t y) {
    ensure_hd();
    const std::size_t scale = canvas.scale();
    const std::int64_t cx = std::int64_t{x} * static_cast<std::int64_t>(scale);
    const std::int64_t cy = std::int64_t{y} * static_cast<std::int64_t>(scale);
    if (const auto replacement = hd_picture(*this, id, scale)) {
        canvas.blit(*replacement, cx, cy);
        return;
    }
    canvas.blit(sprite_cache.get(decoded(*this, id), scale, true), cx, cy);
}

void Host::hud(render::Canvas& canvas, const simulation::World& world) {
    const content::Registry& registry = active_mods.registry;
    const simulation::Player& craft = world.player;
    const std::size_t scale = canvas.scale();

    // The strips are drawn first so the bars at x 8 and 308 sit on them.
    canvas.rect(0, 0, strip_width, screen_height, strip_colour);
    canvas.rect(screen_width - strip_width, 0, strip_width, screen_height, strip_colour);
    bar(canvas, 8, craft.super_shield);
    bar(canvas, 308, craft.shield);

    hud_asset(canvas, score_label, 119, 2);
    // Padded to eight digits, with one catalog digit picture per character, 8 pixels apart.
    const std::string digits = fmt::format("{:08}", craft.credits);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        hud_asset(canvas, first_digit + static_cast<std::uint32_t>(digits[i] - '0'),
                  128 + 8 * static_cast<std::int32_t>(i), 2);
    }

    if (craft.selected && count_of(craft.inventory, *craft.selected) > 0) {
        ensure_hd();
        const auto definition = registry.items.find(*craft.selected);
        if (definition != registry.items.end() && definition->second.art) {
            const content::Art& artwork = *definition->second.art;
            const std::string_view owner = owner_of(registry, definition->first);
            std::optional<assets::Sprite> source;
            // Package artwork uses `art_sprite_variant`, HD PNG artwork with HD on uses its HD
            // variant, and catalog artwork uses the HD replacement if any, else the decoded
            // picture.
            if (!artwork.asset) {
                source = content::art_sprite_variant(catalog, registry, owner, artwork, 0, config.hd_mode);
            } else if (config.hd_mode && artwork.hd_png) {
                source = content::art_sprite_variant(catalog, registry, owner, artwork, 0, true);
            } else {
                source = hd_picture(*this, *artwork.asset, scale);
                if (!source) source = decoded(*this, *artwork.asset);
            }
            // Shrunk to fit 18 x 18, never enlarged.
            const auto width = static_cast<float>(artwork.logical_width);
            const auto height = static_cast<float>(artwork.logical_height);
            // Artwork of 36 x 24 gets fit 0.5 and is drawn 18 x 12. A 12 x 12 picture keeps fit 1.
            // Each side is at least one logical pixel, and the icon is drawn at (286, 2).
            const float fit = std::min({special_icon_side / width, special_icon_side / height, 1.0f});
            const auto side = [&](float logical) {
                return static_cast<std::size_t>(std::max(render::round_i32(logical * fit), 1)) * scale;
            };
            canvas.blit(resample(*source, side(width), side(height)), 286 * static_cast<std::int64_t>(scale),
                        2 * static_cast<std::int64_t>(scale));
        }
    }

    if (craft.inventory.contains(content::ContentId::make("base:super_shield"))) {
        // One icon more than there are reserves; those past the screen's edge are left out.
        for (std::size_t k = 0; k <= craft.super_shield_reserves.size(); ++k) {
            const std::int64_t x = 18 + icon_spacing * static_cast<std::int64_t>(k);
            if (x >= screen_width) break;
            hud_asset(canvas, super_shield_icon, static_cast<std::int32_t>(x), 1);
        }
    }

    const std::uint32_t bombs = count_of(craft.inventory, content::ContentId::make("base:mega_bomb"));
    // At most seven icons are drawn; any more bombs are shown as "+n" text.
    for (std::uint32_t k = 0; k < std::min(bombs, shown_mega_bombs); ++k) {
        hud_asset(canvas, mega_bomb_icon, 18 + icon_spacing * static_cast<std::int32_t>(k), 186);
    }
    if (bombs > shown_mega_bombs) font.text(canvas, 109, 189, fmt::format("+{}", bombs - shown_mega_bombs), detector_colour);

    if (count_of(craft.inventory, content::ContentId::make("base:detect")) > 0) {
        const auto reading = detector_reading(registry, world);
        // A reading of 1 or more fills a bar of up to 100 pixels inside a 102-wide frame.
        // Otherwise, two markers at `110 + hud_sweep` and `209 - hud_sweep` move toward each
        // other.
        if (reading && *reading >= 1) {
            canvas.rect(109, 191, 102, 8, bar_base_colour);
            canvas.rect(110, 192, static_cast<std::int32_t>(std::min<std::int64_t>(*reading, 100)), 6, detector_colour);
        } else {
            canvas.rect(110 + hud_sweep, 190, 1, 3, detector_colour);
            canvas.rect(209 - hud_sweep, 190, 1, 3, detector_colour);
        }
    }

    // Warnings are centred on their decoded widths, and the second line appears only while
    // `hud_warning` is positive.
    if (craft.shield <= low_shield && hud_blink) {
        const auto centred = [&](std::uint32_t id) {
            return static_cast<std::int32_t>((screen_width - static_cast<std::int64_t>(decoded(*this, id).width)) / 2);
        };
        if (hud_warning > 0) hud_asset(canvas, shield_loss_warning, centred(shield_loss_warning), 173);
        hud_asset(canvas, low_shield_warning, centred(low_shield_warning), 182);
    }
}

}  // namespace desktop
