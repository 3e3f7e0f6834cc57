/*
 * Blends the band along each edge of a pasted tile where a winner of the same logical size sits
 * next to it. seam_tile finds those neighbours and sizes the band. tile_edges computes, for every
 * band position and distance, a target colour from the composed pixels mirrored across the border,
 * using 2 points for an edge and 4 for a corner. It does so only where the game pixels there are
 * compatible colours. blend_seams then moves each band pixel between its target and its composed
 * colour, using a step that grows with distance from the border. Targets are read from the
 * composed layer and results are written to a separate output layer.
 */
#include "terrain_hd/seams.hpp"

#include "terrain_hd/colour_groups.hpp"
#include "terrain_hd/transition_inline.hpp"

namespace terrain_hd {

namespace {

// Within 24 of each other in red, green and blue.
constexpr int compatible_difference = 24;
// Targets are midway colours: step 8 of 15.
constexpr std::uint8_t midway = 8;
constexpr std::size_t max_band = 8;

// The two layers blending reads, as plain pixel rows.
struct SeamLayers {
    const std::uint16_t* composed;
    const std::uint16_t* original;
    std::int64_t width;
    std::int64_t height;

    SeamLayers(const assets::Sprite& composed_layer, const assets::Sprite& original_layer)
        : composed(composed_layer.pixels.data()),
          original(original_layer.pixels.data()),
          width(static_cast<std::int64_t>(original_layer.width)),
          height(static_cast<std::int64_t>(original_layer.height)) {}

    bool inside(LayerPoint p) const { return p.x >= 0 && p.y >= 0 && p.x < width && p.y < height; }
    std::size_t at(LayerPoint p) const { return static_cast<std::size_t>(p.y * width + p.x); }
};

// The target of 2 points mirrored across a border or 4 around a corner.
template <std::size_t N>
std::optional<SeamTarget> target_of(TransitionMemo& memo, const SeamLayers& layers,
                                    const std::array<LayerPoint, N>& points, const assets::Palette& palette,
                                    const hd::OriginalPalette* allowed, assets::ColourCells* ordinary) {
    // Returns nothing if any point lies off the layer, is not painted in either layer, or has a
    // game colour neither equal nor compatible to the first point's.
    static_assert(N == 2 || N == 4);
    std::array<std::uint8_t, N> colours{};
    std::uint16_t reference = 0;
    for (std::size_t k = 0; k < N; ++k) {
        if (!layers.inside(points[k])) return std::nullopt;
        const std::size_t at = layers.at(points[k]);
        const std::uint16_t c = layers.composed[at], o = layers.original[at];
        if (c > 255 || o > 255) return std::nullopt;
        if (k == 0) {
            reference = o;
        } else if (o != reference && !compatible(o, reference, palette)) {
            return std::nullopt;
        }
        colours[k] = static_cast<std::uint8_t>(c);
    }
    const auto towards = [&](std::uint8_t a, std::uint8_t b) {
        return inline_steps::transition_with_palette(memo, a, b, midway, palette, allowed, ordinary);
    };
    if constexpr (N == 2) {
        return SeamTarget{towards(colours[0], colours[1]), reference};
    } else {
        // A corner combines its four colours in pairs: top pair, bottom pair, then the two
        // results, each time at the midway step.
        return SeamTarget{towards(towards(colours[0], colours[1]), towards(colours[2], colours[3])), reference};
    }
}

// The target of a band pixel from a table entry: the entry's colour where
// the original runs on from the entry's reference, else the pixel's own.
std::uint16_t from_entry(const std::optional<SeamTarget>& entry, std::uint16_t o, std::uint16_t c,
                         const assets::Palette& palette) {
    // Without an entry, the composed colour is kept. A game colour outside the entry's reference
    // also keeps the pixel's composed colour.
    if (!entry) return c;
    return o == entry->reference || compatible(o, entry->reference, palette) ? entry->target : c;
}

}  // namespace

bool compatible(std::uint16_t u, std::uint16_t v, const assets::Palette& palette) {
    // Colours must be painted and in the same group. Each fixed colour forms its own group, so two
    // different fixed colours never match.
    if (u > 255 || v > 255 || group_id(u) != group_id(v)) return false;
    for (std::size_t k = 0; k < 3; ++k) {
        // Each red, green and blue component must differ by at most 24.
        if (std::abs(int{palette[3 * u + k]} - int{palette[3 * v + k]}) > compatible_difference) return false;
    }
    return true;
}

SeamBand seam_band(std::size_t tile_width, std::size_t tile_height, std::size_t scale) {
    // The band reaches at most half the tile in each direction and at most twice the scale. It is
    // clamped to 1 to 8 pixels, so a 1-pixel tile still gets one band column.
    const std::size_t reach = std::min({tile_width / 2, tile_height / 2, 2 * scale});
    SeamBand band;
    band.width = std::clamp<std::size_t>(reach, 1, max_band);
    band.steps.fill(full_step);
    band.steps[0] = 0;
    const std::size_t s = band.width, cube = s * s * s;
    // For a 16 by 16 tile at scale 2, s = 4 and steps[1..3] come out as 2, 8 and 13. Entries at
    // and beyond the band width stay at full_step.
    for (std::size_t i = 1; i < std::min(reach, max_band); ++i) {
        // 15 * (3t^2 - 2t^3) at t = i / s, rounded to nearest.
        band.steps[i] = static_cast<std::uint8_t>((cube / 2 + 45 * i * i * s - 30 * i * i * i) / cube);
    }
    return band;
}

std::uint16_t EdgeTargets::color(std::size_t edge, std::size_t position, std::size_t distance, std::uint16_t o,
                                 std::uint16_t c, const assets::Palette& palette) const {
    // An edge with no neighbour keeps the game colour. Grids are stored distance-major within each
    // position.
    if (!present[edge]) return o;
    return from_entry(grids[edge][distance + position * band], o, c, palette);
}

std::optional<SeamTarget> TerrainHd::shared_target(TransitionMemo& memo, const assets::Sprite& composed,
                                                   const assets::Sprite& original, std::span<const LayerPoint> points,
                                                   const assets::Palette& palette,
                                                   const hd::OriginalPalette* allowed, assets::ColourCells* ordinary) {
    const SeamLayers layers(composed, original);
    // Only 2 or 4 points form a target. Any other count gives none.
    if (points.size() == 2) return target_of<2>(memo, layers, {points[0], points[1]}, palette, allowed, ordinary);
    if (points.size() == 4) {
        return target_of<4>(memo, layers, {points[0], points[1], points[2], points[3]}, palette, allowed, ordinary);
    }
    return std::nullopt;
}

TileTargets TerrainHd::tile_edges(TransitionMemo& memo, const assets::Sprite& composed,
                                  const assets::Sprite& original, const SeamTile& tile,
                                  const assets::Palette& palette, assets::ColourCells* ordinary) {
    const SeamLayers layers(composed, original);
    const std::size_t s = tile.band.width;
    const std::int64_t X = tile.x, Y = tile.y;
    const auto W = static_cast<std::int64_t>(tile.width), H = static_cast<std::int64_t>(tile.height);
    TileTargets out;
    out.edges.band = s;
    out.edges.present = tile.edges;
    for (std::size_t edge = 0; edge < 4; ++edge) {
        if (!tile.edges[edge]) continue;
        const bool vertical = edge == left_edge || edge == right_edge;
        // Left and right edges run along the tile's height, top and bottom edges along its width.
        const std::int64_t positions = vertical ? H : W;
        auto& grid = out.edges.grids[edge];
        grid.resize(static_cast<std::size_t>(positions) * s);
        for (std::int64_t p = 0; p < positions; ++p) {
            for (std::size_t d = 0; d < s; ++d) {
                const auto di = static_cast<std::int64_t>(d);
                std::array<LayerPoint, 2> points;
                switch (edge) {
                    // At distance d the pair mirrors across the border. On the left edge, d = 0
                    // pairs column X − 1 outside with column X inside, and d = 1 pairs X − 2 with
                    // X + 1.
                    case left_edge: points = {{{X - 1 - di, Y + p}, {X + di, Y + p}}}; break;
                    case right_edge: points = {{{X + W - 1 - di, Y + p}, {X + W + di, Y + p}}}; break;
                    case top_edge: points = {{{X + p, Y - 1 - di}, {X + p, Y + di}}}; break;
                    default: points = {{{X + p, Y + H - 1 - di}, {X + p, Y + H + di}}}; break;
                }
                grid[d + static_cast<std::size_t>(p) * s] =
                    target_of(memo, layers, points, palette, tile.allowed, ordinary);
            }
        }
    }
    for (std::size_t corner = 0; corner < 4; ++corner) {
        if (!tile.corners[corner]) continue;
        // The corner point is the layer position where the four tiles meet.
        const std::int64_t cx = corner == top_right || corner == bottom_right ? X + W : X;
        const std::int64_t cy = corner == bottom_left || corner == bottom_right ? Y + H : Y;
        CornerTarget& target = out.corners[corner];
        target.present = true;
        target.grid.resize(s * s);
        for (std::size_t dv = 0; dv < s; ++dv) {
            for (std::size_t dh = 0; dh < s; ++dh) {
                const auto h = static_cast<std::int64_t>(dh), v = static_cast<std::int64_t>(dv);
                // The four points sit diagonally around the corner, h columns and v rows out from
                // it in every direction.
                const std::array<LayerPoint, 4> points{{{cx - 1 - h, cy - 1 - v},
                                                        {cx + h, cy - 1 - v},
                                                        {cx - 1 - h, cy + v},
                                                        {cx + h, cy + v}}};
                target.grid[dh + dv * s] = target_of(memo, layers, points, palette, tile.allowed, ordinary);
            }
        }
    }
    return out;
}

SeamTile seam_tile(const std::map<PlacementKey, std::size_t>& placements, const Replacement& replacement,
                   std::size_t scale, const hd::OriginalPalette* allowed) {
    SeamTile tile;
    // Products are formed in 128 bits before being saturated, so large coordinates cannot
    // overflow.
    const auto s = static_cast<__int128>(scale);
    tile.x = saturate_i32(replacement.x * s);
    tile.y = saturate_i32(replacement.y * s);
    tile.width = replacement.sprite.width;
    tile.height = replacement.sprite.height;
    tile.band = seam_band(tile.width, tile.height, scale);
    tile.allowed = allowed;
    const auto w = static_cast<__int128>(replacement.width), h = static_cast<__int128>(replacement.height);
    // Neighbours count only when they are exactly one logical tile away with the same logical
    // width and height.
    const std::int32_t left = saturate_i32(replacement.x - w), right = saturate_i32(replacement.x + w);
    const std::int32_t up = saturate_i32(replacement.y - h), down = saturate_i32(replacement.y + h);
    const auto placed = [&](std::int32_t x, std::int32_t y) {
        return placements.contains(PlacementKey{x, y, replacement.width, replacement.height});
    };
    tile.edges = {placed(left, replacement.y), placed(right, replacement.y), placed(replacement.x, up),
                  placed(replacement.x, down)};
    // A corner is blended only when both adjacent edges and the diagonal tile are all placed.
    tile.corners = {tile.edges[left_edge] && tile.edges[top_edge] && placed(left, up),
                    tile.edges[right_edge] && tile.edges[top_edge] && placed(right, up),
                    tile.edges[left_edge] && tile.edges[bottom_edge] && placed(left, down),
                    tile.edges[right_edge] && tile.edges[bottom_edge] && placed(right, down)};
    return tile;
}

void blend_seams(TransitionMemo& memo, assets::ColourCells& ordinary, const assets::Sprite& composed,
                 const assets::Sprite& original, const std::vector<SeamTile>& tiles, const assets::Palette& palette,
                 assets::Sprite& out) {
    for (const SeamTile& tile : tiles) {
        const TileTargets targets = TerrainHd::tile_edges(memo, composed, original, tile, palette, &ordinary);
        const std::size_t s = tile.band.width, W = tile.width, H = tile.height;
        for (std::size_t j = 0; j < H; ++j) {
            const std::int64_t row = tile.y + static_cast<std::int64_t>(j);
            if (row < 0 || row >= static_cast<std::int64_t>(original.height)) continue;
            // Band rows at the top and bottom are scanned in full. min(s, H) keeps the bound valid
            // when the band is as wide as the tile.
            const bool full_row = j < s || j >= H - std::min(s, H);
            for (std::size_t i = 0; i < W; ++i) {
                if (!full_row && i >= s && i < W - std::min(s, W)) {
                    // Jumps to one before the right band, and the loop's increment lands on it.
                    // This skips the tile's interior.
                    i = W - std::min(s, W) - 1;  // on to the right band
                    continue;
                }
                const std::int64_t column = tile.x + static_cast<std::int64_t>(i);
                if (column < 0 || column >= static_cast<std::int64_t>(original.width)) continue;
                const std::size_t at = static_cast<std::size_t>(row) * original.width + static_cast<std::size_t>(column);
                const std::uint16_t o = original.pixels[at], c = composed.pixels[at];
                // Only painted terrain is blended.
                if (o > 255 || c > 255) continue;

                std::optional<std::size_t> horizontal, vertical;  // edge
                std::size_t dh = 0, dv = 0;
                if (i < s) {
                    horizontal = left_edge, dh = i;
                } else if (W - 1 - i < s) {
                    horizontal = right_edge, dh = W - 1 - i;
                }
                if (j < s) {
                    vertical = top_edge, dv = j;
                } else if (H - 1 - j < s) {
                    vertical = bottom_edge, dv = H - 1 - j;
                }
                std::uint16_t target = c;
                std::size_t distance = 0;
                if (horizontal && vertical) {
                    // Corner indices are top-left 0, top-right 1, bottom-left 2 and bottom-right
                    // 3, matching the order seam_tile fills them.
                    const std::size_t corner = (*vertical == bottom_edge ? 2 : 0) + (*horizontal == right_edge ? 1 : 0);
                    const CornerTarget& entry = targets.corners[corner];
                    // A band corner without all its neighbours keeps the game colour. Its step
                    // uses the smaller of the two distances to the borders.
                    target = entry.present ? from_entry(entry.grid[dh + dv * s], o, c, palette) : o;
                    distance = std::min(dh, dv);
                } else if (horizontal) {
                    target = targets.edges.color(*horizontal, j, dh, o, c, palette);
                    distance = dh;
                } else if (vertical) {
                    target = targets.edges.color(*vertical, i, dv, o, c, palette);
                    distance = dv;
                } else {
                    continue;  // not in the band
                }
                // The step comes from the band's table, so pixels on the border use step 0 and
                // pixels at the band's inner limit use larger steps.
                out.pixels[at] = inline_steps::transition_with_palette(memo, static_cast<std::uint8_t>(target),
                                                                       static_cast<std::uint8_t>(c),
                                                                       tile.band.steps[distance], palette, tile.allowed,
                                                                       &ordinary);
            }
        }
    }
}

}  // namespace terrain_hd
