/*
 * Builds the frame key, a SHA-256 over everything that shapes a derived frame. It covers the
 * resampler tag, the PNG's content hash, the frame's source hash, logical size, origin,
 * transparency and crop. Optional sections for atlas cells, presentation cues, detail cells and
 * the palette constraint are hashed only when present, each behind its own tag. The disk cache
 * names files by this key, so frames with equal keys share a file.
 */
#include <array>
#include <string_view>

#include "hd/derivation.hpp"
#include "hd/frame_rules.hpp"
#include "hd/hd_assets.hpp"

namespace hd {

namespace {

// The disk cache finds derived frames by this key alone and records no
// resampler version of its own: any change to the output of core's
// Lanczos-3 resampler needs a new tag here, so old files are not taken for
// new ones.
constexpr std::string_view resampler_tag = "morvay-hd-lanczos3-rgba-v1";
constexpr std::string_view transparent_rounding_tag = "full-frame-transparent-rounding-v1";
constexpr std::string_view opaque_rounding_tag = "full-frame-opaque-rounding-v1";
// Likewise for the rational resampler of atlas cells (atlas_grid.cpp,
// selected_frame.cpp): a change to its output needs a new tag.
constexpr std::string_view atlas_tag = "morvay-hd-rational-atlas-grid-lanczos3-f32-v1";
constexpr std::string_view presentation_tag = "morvay-hd-frame-presentation-policy-v1";
constexpr std::string_view palette_constraint_tag = "morvay-hd-original-painted-ordinary-palette-v1";

// All fields feed one running hash. Numbers go in as four little-endian bytes and flags as one
// byte, so the key does not depend on the platform's integer layout.
class KeyWriter {
public:
    void text(std::string_view bytes) { hash_.update(bytes); }
    void bytes(std::span<const std::uint8_t> bytes) { hash_.update(bytes); }
    void flag(bool value) { byte(value ? 1 : 0); }
    void number(std::uint32_t value) {
        const std::uint8_t le[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                    static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
        hash_.update(le);
    }
    // The count comes before the cells, so cells cannot shift between a list and the fields that
    // follow without changing the hash.
    void cells(const std::vector<Cell>& list) {
        number(static_cast<std::uint32_t>(list.size()));
        for (const Cell cell : list) {
            number(cell.x);
            number(cell.y);
        }
    }
    FrameKey finish() { return hash_.finish(); }

private:
    void byte(std::uint8_t value) { hash_.update(std::span(&value, 1)); }

    core::Sha256 hash_;
};

// Indexed by detail_generation: 0 for up to 64 cells, 1 for up to 128, and 2 above that.
constexpr std::array<std::string_view, 3> detail_cells_tags{
    "morvay-retained-original-details-v2-painted0255",
    "morvay-retained-original-details-v3-max128-quarter-painted0255",
    "morvay-retained-original-details-v4-max256-quarter-painted0255",
};

}  // namespace

// Example: 64 gives 0, 65 gives 1, 128 gives 1 and 129 gives 2. check_detail_cells caps lists at
// 256 cells.
std::size_t detail_generation(std::size_t count) {
    if (count <= max_legacy_detail_cells) return 0;
    return count <= 128 ? 1 : 2;
}

FrameKey HdAssets::frame_key(const Frame& frame, const PngInfo& png, bool transparent) {
    KeyWriter key;
    key.text(resampler_tag);
    // The rounding tag is added only when aspect_rounded holds, and which tag is used follows
    // transparent.
    if (aspect_rounded(frame, png.width, png.height)) {
        key.text(transparent ? transparent_rounding_tag : opaque_rounding_tag);
    }
    key.bytes(png.sha256);
    key.text(frame.source_sha256);
    key.number(frame.logical_width);
    key.number(frame.logical_height);
    // Signed origins are hashed by their bit pattern: -1 becomes 0xFFFFFFFF.
    key.number(static_cast<std::uint32_t>(frame.origin[0]));
    key.number(static_cast<std::uint32_t>(frame.origin[1]));
    key.flag(transparent);
    // The presence flag separates a missing crop from a crop whose values could otherwise line up
    // with later fields.
    key.flag(frame.crop.has_value());
    if (frame.crop) {
        for (const std::uint32_t value : *frame.crop) key.number(value);
    }
    if (frame.atlas_grid) {
        const AtlasGrid& grid = *frame.atlas_grid;
        key.text(atlas_tag);
        // Outside this section, the PNG's width and height enter the key only through
        // aspect_rounded and the PNG hash.
        for (const std::uint32_t value : {grid.columns, grid.rows, grid.column, grid.row, png.width, png.height}) {
            key.number(value);
        }
    }
    // The section appears when either part is set, and both parts are hashed, so each one changes
    // the key.
    if (frame.preserve_reserved_coverage || !frame.native_nearest_cues.empty()) {
        key.text(presentation_tag);
        key.flag(frame.preserve_reserved_coverage);
        key.cells(frame.native_nearest_cues);
    }
    if (!frame.original_detail_cells.empty()) {
        key.text(detail_cells_tags[detail_generation(frame.original_detail_cells.size())]);
        key.cells(frame.original_detail_cells);
    }
    if (frame.palette_constraint) key.text(palette_constraint_tag);
    return key.finish();
}

}  // namespace hd
