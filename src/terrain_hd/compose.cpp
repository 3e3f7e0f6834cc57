/*
 * Builds an HD terrain layer by laying checked, scaled replacement tiles over the game layer. Each
 * replacement is checked on its own first. Among those that pass, the last one at each placement
 * key wins. The palette constraints and retained-detail placements of the winners are then
 * planned, and any inconsistency there returns the game layer unchanged with every result set to
 * InvalidOriginalDetails. Otherwise the winners are pasted over a copy of the game layer and the
 * retained pixels are restored. Seams between neighbouring winners are blended, and the retained
 * pixels are restored once more. The transition memo and ordinary-colour cells live in TerrainHd
 * and are rebuilt only when the palette changes.
 */
#include <algorithm>
#include <limits>
#include <map>

#include "core/wrapping.hpp"
#include "hd/palette_mapping.hpp"
#include "terrain_hd/seams.hpp"
#include "terrain_hd/terrain_hd.hpp"
#include "terrain_hd/transition_inline.hpp"

namespace terrain_hd {

namespace {

// Scale must be 1 to 4 for a replacement to be applied.
constexpr std::size_t max_scale = 4;

PlacementKey key_of(const Replacement& replacement) {
    return {replacement.x, replacement.y, replacement.width, replacement.height};
}

bool consistent(const assets::Sprite& sprite) { return sprite.pixels.size() == sprite.width * sprite.height; }

OverlayResult check(const Replacement& replacement, std::size_t scale, bool layer_consistent) {
    // Both products are tested before they are dereferenced, so a multiplication that yields
    // nothing fails the canvas check.
    const auto width = core::checked_mul<std::uint64_t>(replacement.width, scale);
    const auto height = core::checked_mul<std::uint64_t>(replacement.height, scale);
    // The sprite must be exactly the logical size times the scale: an 8 by 6 replacement at scale
    // 2 needs a 16 by 12 sprite. An inconsistent game layer fails every replacement.
    const bool canvas = scale >= 1 && scale <= max_scale && replacement.width != 0 && replacement.height != 0 &&
                        width && height && replacement.sprite.width == *width &&
                        replacement.sprite.height == *height && consistent(replacement.sprite) && layer_consistent;
    if (!canvas) return OverlayResult::InvalidCanvas;
    const auto& pixels = replacement.sprite.pixels;
    // Values above 255 are not palette colours, so a tile with any of them is rejected as
    // NonOpaque.
    if (std::any_of(pixels.begin(), pixels.end(), [](std::uint16_t v) { return v > 255; })) {
        return OverlayResult::NonOpaque;
    }
    return OverlayResult::Applied;
}

// The tiles that are drawn, the constraints that apply and the layer pixels
// that keep their game values, once the placements have been checked.
struct Plan {
    // When keys collide, a later index overwrites an earlier one, so the last applied replacement
    // wins.
    std::map<PlacementKey, std::size_t> placements;  // each key's winner
    std::map<std::size_t, const hd::OriginalPalette*> constraints;
    std::vector<std::size_t> retained;  // layer pixel indices, ascending, each once

    bool winner(const std::vector<Replacement>& replacements, std::size_t index) const {
        const auto found = placements.find(key_of(replacements[index]));
        return found != placements.end() && found->second == index;
    }
    const hd::OriginalPalette* allowed(std::size_t index) const {
        const auto found = constraints.find(index);
        return found == constraints.end() ? nullptr : found->second;
    }
};

// Checks the constraint placements; false on an inconsistency.
bool plan_constraints(Plan& plan, const std::vector<Replacement>& replacements,
                      const std::vector<PaletteConstraintPlacement>& constraints) {
    for (const PaletteConstraintPlacement& placement : constraints) {
        // An index past the replacements fails the whole plan. Constraints on replacements that
        // did not win are ignored.
        if (placement.replacement >= replacements.size()) return false;
        if (!plan.winner(replacements, placement.replacement)) continue;
        const Replacement& replacement = replacements[placement.replacement];
        // Fails on a second constraint for the same winner or on a palette whose logical size
        // differs from the tile's.
        if (plan.constraints.contains(placement.replacement) || placement.palette.width != replacement.width ||
            placement.palette.height != replacement.height) {
            return false;
        }
        for (const std::uint16_t value : replacement.sprite.pixels) {
            // Every tile pixel must be an ordinary colour, below the first animated group, and
            // must be allowed by the constraint palette.
            if (value >= hd::first_animated_group || !placement.palette.contains(value)) return false;
        }
        plan.constraints.emplace(placement.replacement, &placement.palette);
    }
    return true;
}

// Checks the retained placements and collects the layer pixels they claim;
// false on an inconsistency or a pixel claimed by two tiles.
bool plan_retained(Plan& plan, const std::vector<Replacement>& replacements,
                   const std::vector<RetainedOriginalPlacement>& retained, const assets::Sprite& layer,
                   std::size_t scale) {
    // Claims are collected as (layer pixel, replacement) pairs, so that sorting later brings
    // claims on the same pixel together.
    std::vector<std::pair<std::size_t, std::size_t>> claims;  // (layer pixel, replacement)
    const auto s = static_cast<std::int64_t>(scale);
    for (const RetainedOriginalPlacement& placement : retained) {
        if (placement.replacement >= replacements.size()) return false;
        if (!plan.winner(replacements, placement.replacement)) continue;
        const Replacement& replacement = replacements[placement.replacement];
        const hd::OriginalDetailCells& cells = placement.cells;
        if (cells.logical_width != replacement.width || cells.logical_height != replacement.height) return false;
        for (const hd::Cell cell : cells.cells) {
            if (cell.x >= replacement.width || cell.y >= replacement.height) return false;
            for (std::int64_t j = 0; j < s; ++j) {
                // Each logical cell covers scale × scale layer pixels. At scale 2, replacement.y =
                // 3 and cell.y = 1, the cell covers rows 8 and 9. Pixels that fall off the layer
                // are dropped rather than rejected.
                const std::int64_t row = s * (replacement.y + std::int64_t{cell.y}) + j;
                if (row < 0 || row >= static_cast<std::int64_t>(layer.height)) continue;
                for (std::int64_t i = 0; i < s; ++i) {
                    const std::int64_t column = s * (replacement.x + std::int64_t{cell.x}) + i;
                    if (column < 0 || column >= static_cast<std::int64_t>(layer.width)) continue;
                    claims.emplace_back(static_cast<std::size_t>(row) * layer.width + static_cast<std::size_t>(column),
                                        placement.replacement);
                }
            }
        }
    }
    // After sorting, repeated claims by one replacement collapse into one entry, while two
    // replacements claiming one pixel fail the plan. The list that remains is ascending and free
    // of duplicates.
    std::sort(claims.begin(), claims.end());
    for (std::size_t k = 0; k < claims.size(); ++k) {
        if (k > 0 && claims[k].first == claims[k - 1].first) {
            if (claims[k].second != claims[k - 1].second) return false;
            continue;
        }
        plan.retained.push_back(claims[k].first);
    }
    return true;
}

// Lays one tile over the layer, every pixel kept in its game pixel's group.
void paste(TransitionMemo& memo, assets::ColourCells& ordinary, assets::Sprite& layer, const Replacement& replacement,
           std::size_t scale, const assets::Palette& palette) {
    // Origin of the tile in layer pixels. The tile is then clipped to the layer on all four sides.
    const std::int64_t x0 = saturate_i32(std::int64_t{replacement.x} * static_cast<std::int64_t>(scale));
    const std::int64_t y0 = saturate_i32(std::int64_t{replacement.y} * static_cast<std::int64_t>(scale));
    const auto& sprite = replacement.sprite;
    const std::int64_t left = std::max<std::int64_t>(x0, 0);
    const std::int64_t right = std::min<std::int64_t>(x0 + static_cast<std::int64_t>(sprite.width), layer.width);
    const std::int64_t top = std::max<std::int64_t>(y0, 0);
    const std::int64_t bottom = std::min<std::int64_t>(y0 + static_cast<std::int64_t>(sprite.height), layer.height);
    // A tile lying wholly off the layer changes nothing.
    if (left >= right || top >= bottom) return;
    const auto count = static_cast<std::size_t>(right - left);
    for (std::int64_t y = top; y < bottom; ++y) {
        std::uint16_t* out = layer.pixels.data() + static_cast<std::size_t>(y) * layer.width + static_cast<std::size_t>(left);
        const std::uint16_t* tile =
            sprite.pixels.data() + static_cast<std::size_t>(y - y0) * sprite.width + static_cast<std::size_t>(left - x0);
        const auto plain = [](std::uint16_t v) { return v < hd::first_animated_group; };
        // When a row segment holds only ordinary colours in both layers, the tile pixels are
        // copied directly. Any other row goes through the per-pixel group-keeping transition
        // below.
        if (std::all_of(out, out + count, plain) && std::all_of(tile, tile + count, plain)) {
            std::copy_n(tile, count, out);
            continue;
        }
        for (std::size_t i = 0; i < count; ++i) {
            // A transparent (or marker) game pixel stays: tiles show only over painted terrain.
            if (out[i] > 255) continue;
            // Moves the game colour fully to the tile colour while keeping the game pixel's colour
            // group, using the shared memo.
            out[i] = inline_steps::transition(memo, static_cast<std::uint8_t>(out[i]), static_cast<std::uint8_t>(tile[i]),
                                              full_step, palette, &ordinary);
        }
    }
}

// Restores the claimed pixels from the game layer. The indices come from plan_retained, so they
// lie within the layer.
void put_back(assets::Sprite& layer, const assets::Sprite& original, const std::vector<std::size_t>& pixels) {
    for (const std::size_t i : pixels) layer.pixels[i] = original.pixels[i];
}

}  // namespace

Composition TerrainHd::compose_with_palette_constraints(const assets::Sprite& original,
                                                        const std::vector<Replacement>& replacements,
                                                        const std::vector<RetainedOriginalPlacement>& retained,
                                                        const std::vector<PaletteConstraintPlacement>& constraints,
                                                        std::size_t scale, const assets::Palette& palette) {
    Composition out;
    // One result per replacement, in input order, whatever happens later.
    out.results.reserve(replacements.size());
    Plan plan;
    const bool layer_consistent = consistent(original);
    for (std::size_t i = 0; i < replacements.size(); ++i) {
        out.results.push_back(check(replacements[i], scale, layer_consistent));
        if (out.results.back() == OverlayResult::Applied) plan.placements[key_of(replacements[i])] = i;
    }
    // When nothing was applied, the game layer is returned with the per-replacement results as
    // checked.
    if (plan.placements.empty()) {
        out.layer = original;
        return out;
    }
    if (!plan_constraints(plan, replacements, constraints) ||
        !plan_retained(plan, replacements, retained, original, scale)) {
        out.layer = original;
        out.results.assign(replacements.size(), OverlayResult::InvalidOriginalDetails);
        return out;
    }

    // Memo entries depend on the palette, so a new palette discards them and rebuilds the
    // ordinary-colour cells.
    if (memo_palette_ != palette) {
        memo_palette_ = palette;
        memo_.assign(memo_entries, memo_unset);
        ordinary_.emplace(palette);
    }
    // The pasted layer, which seam blending reads, lives in a buffer kept
    // between calls: a fresh one of this size would be paged in every time.
    assets::Sprite& layer = pasted_;
    layer.width = original.width;
    layer.height = original.height;
    layer.pixels.assign(original.pixels.begin(), original.pixels.end());
    for (std::size_t i = 0; i < replacements.size(); ++i) {
        // Winners are pasted in index order. Different keys can overlap, and a later winner then
        // overwrites an earlier one where they meet.
        if (plan.winner(replacements, i)) paste(memo_, *ordinary_, layer, replacements[i], scale, palette);
    }
    // Retained pixels are restored before seam targets are read, so blending sees the game colours
    // there.
    put_back(layer, original, plan.retained);

    std::vector<SeamTile> tiles;
    for (std::size_t i = 0; i < replacements.size(); ++i) {
        // Only winners get seam tiles. Each tile finds its neighbours through the winning
        // placement keys.
        if (plan.winner(replacements, i)) tiles.push_back(seam_tile(plan.placements, replacements[i], scale, plan.allowed(i)));
    }
    out.layer = layer;
    // Blending reads the pasted layer and writes into a separate copy, so pixels already written
    // never feed later targets.
    blend_seams(memo_, *ordinary_, layer, original, tiles, palette, out.layer);
    // Blending may have changed retained pixels inside a band, so they are restored again.
    put_back(out.layer, original, plan.retained);
    return out;
}

}  // namespace terrain_hd
