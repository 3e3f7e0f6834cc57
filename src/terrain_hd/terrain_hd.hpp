#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "assets/nearest_colour.hpp"
#include "assets/palette.hpp"
#include "assets/sprite.hpp"
#include "hd/hd_assets.hpp"

// The HD terrain compositor: HD tiles laid over the upscaled game terrain,
// each pixel kept in the colour group of the game's pixel below it, retained
// game details put back, per-tile palette constraints honoured and the seams
// between tiles blended. The last composed layer is kept under the caller's
// key.
namespace terrain_hd {

// The colour-transition memo: one entry per (a, b, c), at a * 4096 + b * 16 + c.
inline constexpr std::size_t memo_entries = 256 * 256 * 16;
inline constexpr std::uint16_t memo_unset = 65535;
// Transition steps run from 0 (the first colour) to 15 (the second).
inline constexpr std::uint8_t full_step = 15;

// The layer cache keeps keys and layers up to these sizes (a 320 x 268
// layer at scale 4).
inline constexpr std::size_t max_layer_key_bytes = 65536;
inline constexpr std::size_t max_layer_pixels = 1372160;

// The largest side `logical_sprite` makes.
inline constexpr std::size_t max_logical_side = 4096;

using TransitionMemo = std::vector<std::uint16_t>;

// One HD tile instance over the layer.
struct Replacement {
    assets::Sprite sprite;  // palette indices at the presentation scale
    std::int32_t x = 0;     // logical pixels of the layer
    std::int32_t y = 0;
    std::uint64_t width = 0;  // logical pixels
    std::uint64_t height = 0;
};

// Cells of a tile whose game pixels stay visible over the HD art.
struct RetainedOriginalPlacement {
    hd::OriginalDetailCells cells;
    std::size_t replacement = 0;  // index into the replacement list
};

// A tile whose colours must stay within the indices its game picture uses.
struct PaletteConstraintPlacement {
    hd::OriginalPalette palette;
    std::size_t replacement = 0;
};

enum class OverlayResult : std::uint8_t { Applied = 0, InvalidCanvas = 1, NonOpaque = 2, InvalidOriginalDetails = 3 };

// "Applied", "InvalidCanvas", "NonOpaque", "InvalidOriginalDetails".
std::string_view name(OverlayResult result);

struct Composition {
    assets::Sprite layer;
    std::vector<OverlayResult> results;  // one per replacement, in order
};

// A tile's place: (x, y, width, height), ordered field by field.
using PlacementKey = std::tuple<std::int32_t, std::int32_t, std::uint64_t, std::uint64_t>;

// ---- Seam blending -------------------------------------------------------------

// The band along a drawn tile's borders: its width s (1 to 8 layer pixels)
// and the transition step at each distance from the border, 0 on the border
// rising along 15 * (3t^2 - 2t^3) to 15 at distance s.
struct SeamBand {
    std::size_t width = 1;
    std::array<std::uint8_t, 8> steps{};
};
SeamBand seam_band(std::size_t tile_width, std::size_t tile_height, std::size_t scale);

// Edges and corners of a tile, in the order their tables use.
enum Edge : std::size_t { left_edge = 0, right_edge = 1, top_edge = 2, bottom_edge = 3 };
enum Corner : std::size_t { top_left = 0, top_right = 1, bottom_left = 2, bottom_right = 3 };

// The colour a band pixel fades from, and the original index it was taken
// over: a pixel whose original is not that index or compatible with it keeps
// its own colour.
struct SeamTarget {
    std::uint16_t target = 0;
    std::uint16_t reference = 0;

    friend bool operator==(const SeamTarget&, const SeamTarget&) = default;
};

struct EdgeTargets {
    std::array<bool, 4> present{};
    std::size_t band = 1;
    // Per present edge, s entries per position along it: (position p,
    // distance d) at d + p * s.
    std::array<std::vector<std::optional<SeamTarget>>, 4> grids;

    // The target of a band pixel at `position` along `edge` and `distance`
    // from it, whose original value is `o` and composed value `c`.
    std::uint16_t color(std::size_t edge, std::size_t position, std::size_t distance, std::uint16_t o,
                        std::uint16_t c, const assets::Palette& palette) const;
};

struct CornerTarget {
    bool present = false;
    // s x s entries: (horizontal distance dh, vertical dv) at dh + dv * s.
    std::vector<std::optional<SeamTarget>> grid;
};

// A drawn tile as seam blending sees it, in layer pixels.
struct SeamTile {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::size_t width = 0;
    std::size_t height = 0;
    SeamBand band;
    std::array<bool, 4> edges{};    // a same-sized tile across the edge
    std::array<bool, 4> corners{};  // both edges and the diagonal tile
    const hd::OriginalPalette* allowed = nullptr;
};

struct TileTargets {
    EdgeTargets edges;
    std::array<CornerTarget, 4> corners;
};

// A point of the layer (possibly outside it).
struct LayerPoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// Whether two indices are of one colour group (250 to 255 each alone) and
// within 24 of each other in red, green and blue.
bool compatible(std::uint16_t u, std::uint16_t v, const assets::Palette& palette);

class TerrainHd {
public:
    // Lays the tiles over `original` (the upscaled game layer). Never fails:
    // a tile that cannot be used is reported in the results and the game
    // terrain shows there; inconsistent retained or constraint placements
    // drop the whole composition (every result InvalidOriginalDetails).
    Composition compose_with_palette_constraints(const assets::Sprite& original,
                                                 const std::vector<Replacement>& replacements,
                                                 const std::vector<RetainedOriginalPlacement>& retained,
                                                 const std::vector<PaletteConstraintPlacement>& constraints,
                                                 std::size_t scale, const assets::Palette& palette);

    // The stored layer when its key is `key`, else none.
    const assets::Sprite* cached_layer(std::string_view key) const;
    // Stores the layer under `key`, replacing the stored one; a key over 64
    // KiB or a layer over the pixel limit (or not width x height) is not
    // kept, and the stored one is dropped all the same.
    void retain_layer(std::string key, assets::Sprite layer);

    // The index c/15 of the way from colour a to colour b, inside a's colour
    // group: 0 to 239, 240 to 244, 245 to 249; 250 to 255 never change.
    // `ordinary`, when given, finds the nearest of 0 to 239 in the palette
    // faster, with the same answers.
    static std::uint8_t transition(TransitionMemo& memo, std::uint8_t a, std::uint8_t b, std::uint8_t c,
                                   const assets::Palette& palette, assets::ColourCells* ordinary = nullptr);
    // The same for a tile whose colours are limited to `allowed` (none: no limit).
    static std::uint8_t transition_with_palette(TransitionMemo& memo, std::uint8_t a, std::uint8_t b, std::uint8_t c,
                                                const assets::Palette& palette, const hd::OriginalPalette* allowed,
                                                assets::ColourCells* ordinary = nullptr);

    // The target two points mirrored across a border (the midway colour of
    // the two), or four around a corner (midway of the two midways): none
    // unless every point lies in the layer, is painted and not special in
    // both layers, and every original there runs on smoothly from the first
    // (and none for any other number of points).
    static std::optional<SeamTarget> shared_target(TransitionMemo& memo, const assets::Sprite& composed,
                                                   const assets::Sprite& original,
                                                   std::span<const LayerPoint> points,
                                                   const assets::Palette& palette,
                                                   const hd::OriginalPalette* allowed,
                                                   assets::ColourCells* ordinary = nullptr);
    // The targets of every present edge and corner of one tile.
    static TileTargets tile_edges(TransitionMemo& memo, const assets::Sprite& composed,
                                  const assets::Sprite& original, const SeamTile& tile,
                                  const assets::Palette& palette, assets::ColourCells* ordinary = nullptr);

    const TransitionMemo& memo() const { return memo_; }

private:
    TransitionMemo memo_;
    std::optional<assets::ColourCells> ordinary_;  // of the memo's palette
    assets::Sprite pasted_;  // scratch of a composition: the tiles pasted, before seam blending
    std::optional<assets::Palette> memo_palette_;
    std::optional<std::pair<std::string, assets::Sprite>> layer_;
};

// Nearest-neighbour resample to width x height: output (x, y) takes source
// (x * source width / width, y * source height / height). Fails with
// "invalid terrain canvas" for an empty or inconsistent source or a target
// side of 0 or above 4096.
assets::Sprite logical_sprite(const assets::Sprite& sprite, std::size_t width, std::size_t height);

}  // namespace terrain_hd
