/*
 * Validates a manifest frame against the decoded game picture it replaces. Pixels are palette
 * indices: 240 and up are reserved, and assets::transparent marks unpainted pixels. check_frame
 * runs the rules in a fixed order and throws core::Error at the first failure. The logical-size
 * rule runs before the cue and detail checks, whose pixel lookups rely on it.
 */
#include "hd/frame_rules.hpp"

#include <algorithm>

#include "core/error.hpp"
#include "core/sha256.hpp"
#include "hd/hd_assets.hpp"

namespace hd {

namespace {

bool ordinary(std::uint16_t index) { return index < first_reserved_index; }
bool painted(std::uint16_t index) { return index != assets::transparent; }

bool strictly_ascending(const std::vector<Cell>& cells) {
    // Finds the first neighbouring pair that is not strictly increasing by Cell's comparison.
    // Finding none means the list is sorted without duplicates.
    return std::adjacent_find(cells.begin(), cells.end(), std::greater_equal<>()) == cells.end();
}

bool inside(const Frame& frame, Cell cell) {
    // Bounds against the logical size, which check_frame has already made equal to the picture's
    // size.
    return cell.x < frame.logical_width && cell.y < frame.logical_height;
}

// The picture's pixel at a cell inside the logical canvas, which equals the
// picture's size once that rule has passed.
std::uint16_t pixel_at(const assets::Sprite& picture, Cell cell) {
    // Row-major lookup: cell (3, 2) in a 10-wide picture reads index 2 * 10 + 3 = 23. The row is
    // widened to std::size_t before multiplying.
    return picture.pixels[std::size_t{cell.y} * picture.width + cell.x];
}

void check_native_cues(const Frame& frame, const assets::Sprite& picture) {
    const auto& cues = frame.native_nearest_cues;
    if (cues.size() > max_native_cues) throw core::Error("native nearest cue list exceeds64 cells");
    if (!strictly_ascending(cues)) throw core::Error("native nearest cues must be sorted and unique");
    // An empty list passes even on a transparent picture. A non-empty list needs every pixel
    // painted and each cue on an ordinary index.
    if (cues.empty()) return;
    if (!std::all_of(picture.pixels.begin(), picture.pixels.end(), painted)) {
        throw core::Error("native nearest cues are limited to opaque original gameplay canvases");
    }
    for (const Cell cue : cues) {
        if (!inside(frame, cue)) throw core::Error("native nearest cue outside original logical canvas");
        if (!ordinary(pixel_at(picture, cue))) {
            throw core::Error("native nearest cue must be an ordinary original source cell");
        }
    }
}

void check_detail_cells(const Frame& frame, const assets::Sprite& picture) {
    const auto& cells = frame.original_detail_cells;
    const auto painted_count =
        static_cast<std::uint64_t>(std::count_if(picture.pixels.begin(), picture.pixels.end(), painted));
    // Example: 100 cells need at least 400 painted pixels. 64 or fewer pass regardless, and more
    // than 256 never pass.
    const bool allowed = cells.size() <= max_legacy_detail_cells ||
                         (cells.size() <= max_detail_cells &&
                          painted_count >= painted_pixels_per_detail_cell * cells.size());
    if (!allowed) {
        throw core::Error("Original details need<=64 legacy cells or65..256 cells within one quarter of painted Source");
    }
    if (!strictly_ascending(cells)) throw core::Error("Original details sorted and unique");
    const auto& cues = frame.native_nearest_cues;
    for (const Cell cell : cells) {
        if (!inside(frame, cell)) throw core::Error("Original detail outside logical canvas");
        if (!painted(pixel_at(picture, cell))) {
            throw core::Error("retained Original detail must be a painted Source index0–255");
        }
        // binary_search is valid here because check_native_cues has already run and proved the
        // cues strictly ascending.
        if (std::binary_search(cues.begin(), cues.end(), cell)) {
            throw core::Error("Original detail and PNG-nearest policies may not overlap");
        }
    }
}

}  // namespace

void check_atlas_grid(const Frame& frame) {
    // atlas_grid is dereferenced without a check, so callers may only pass a frame that has one,
    // as check_frame does.
    const AtlasGrid& grid = *frame.atlas_grid;
    if (frame.crop) throw core::Error("atlas_grid and crop are mutually exclusive");
    if (grid.columns == 0 || grid.rows == 0) throw core::Error("atlas grid axes must be nonzero");
    // The product is taken in 64 bits so large axes cannot wrap below the limit. Example: 128 x
    // 128 = 16384 passes, while 128 x 129 fails.
    if (std::uint64_t{grid.columns} * grid.rows > max_atlas_cells) throw core::Error("atlas grid exceeds cell limit");
    if (grid.column >= grid.columns || grid.row >= grid.rows) {
        throw core::Error("atlas grid cell is outside its declared axes");
    }
}

void check_frame(const Frame& frame, const assets::Sprite& picture, std::span<const std::uint8_t> entry_bytes) {
    if (frame.atlas_grid) check_atlas_grid(frame);
    if (frame.palette_constraint) {
        // A zero-sized picture is refused explicitly, since all_of over no pixels would be true.
        const bool opaque_ordinary = picture.width != 0 && picture.height != 0 &&
                                     std::all_of(picture.pixels.begin(), picture.pixels.end(), ordinary);
        if (!opaque_ordinary) throw core::Error("Original palette constraint needs an opaque ordinary Source canvas");
    }
    if (frame.logical_width != picture.width || frame.logical_height != picture.height) {
        throw core::Error::format("HD logical dimensions must equal original {}x{}", picture.width, picture.height);
    }
    check_native_cues(frame, picture);
    check_detail_cells(frame, picture);
    if (frame.origin != std::array<std::int32_t, 2>{0, 0}) {
        throw core::Error("HD format 1 preserves the original top-left anchor [0, 0]");
    }
    // Compares the recorded hash with a fresh hex SHA-256 of the catalog entry. A changed game
    // file fails here even when every structural rule has passed.
    if (frame.source_sha256 != core::sha256_hex(entry_bytes)) {
        throw core::Error("original source hash changed; regenerate or review this frame");
    }
}

}  // namespace hd
