#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/rgba_image.hpp"
#include "hd/manifest.hpp"
#include "hd/spare_pixels.hpp"

// Deriving an HD frame: which region of the PNG a frame names, the size it
// is reduced to, and the rational resampling of atlas cells whose bounds
// fall between pixels.
namespace hd {

// Largest temporary canvas of the rational resampler, in pixels.
inline constexpr std::uint64_t max_rational_canvas_pixels = 4194304;
// A derived frame is at most this many times its logical size per axis.
inline constexpr std::uint32_t max_derived_factor = 4;

// The size of the region a frame is taken from, before any reduction.
struct SourceSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend bool operator==(const SourceSize&, const SourceSize&) = default;
};

// Lists of detail cells come in three generations, which their cache tags
// name: up to 64 cells (0), 65 to 128 (1), more (2).
std::size_t detail_generation(std::size_t count);

// One cell of an atlas grid over a PNG of width a and height b.
struct CellViewport {
    // The whole pixels that hold the cell: [x0, x1) by [y0, y1).
    std::uint64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The cell's real bounds: a * column / columns and so on.
    double left = 0, top = 0, right = 0, bottom = 0;
    // The resident size: the logical size times `factor` (2 to 4).
    std::uint32_t width = 0, height = 0;
    std::uint32_t factor = 0;

    // Whether every real bound is a whole number, so the cell is cut out as is.
    bool whole() const;
};

// One tap of an axis of the rational resampler.
struct AxisWeight {
    std::uint32_t source = 0;
    float weight = 0;

    friend bool operator==(const AxisWeight&, const AxisWeight&) = default;
};

// The checks of a frame's source region against its PNG, and the region's
// size: an atlas cell's resident size, else the crop's or the PNG's size.
// Refusals: "HD atlas crop exceeds its PNG", "HD frame aspect must match the
// original canvas; only a full frame may use subpixel integer rounding", "HD
// artwork must supply at least twice the logical resolution" and those of
// grid_viewport.
SourceSize source_size(const Frame& frame, std::uint32_t png_width, std::uint32_t png_height);

// Whether a frame without an atlas grid has a region whose aspect differs
// from the logical canvas (a full frame rounded to whole pixels).
bool aspect_rounded(const Frame& frame, std::uint32_t png_width, std::uint32_t png_height);

// Whether a derived frame must be fully opaque: the frame is, and its aspect
// was rounded.
bool must_be_opaque(const Frame& frame, std::uint32_t png_width, std::uint32_t png_height, bool transparent);

// The size a region is reduced to: at most four times the logical size.
SourceSize target_size(const Frame& frame, SourceSize source);

// The atlas cell of a frame over a PNG of `png_width` x `png_height`.
CellViewport grid_viewport(const Frame& frame, std::uint32_t png_width, std::uint32_t png_height);

// For each of `outputs` pixels over the real span [start, end), its source
// pixels and weights: Lanczos-3 (widened when shrinking) times the part of
// each source pixel inside the span, normalised to sum 1. Fails with
// "invalid rational atlas filter weights" when a sum is not finite or about 0.
std::vector<std::vector<AxisWeight>> grid_axis_weights(double start, double end, std::uint32_t outputs);

// The frame's region of the decoded PNG: a crop clipped to the image, or the
// whole image, unresampled; an atlas cell cut out when its bounds are whole
// pixels, else resampled to tw x th.
// Refusals: "rational viewport resident mismatch" (a cell whose resident size
// is not tw x th), and for a cell between pixels, before resampling, those of
// validate_rgba on the pixels that hold it.
core::RgbaImage selected_frame(const core::RgbaImage& decoded, const Frame& frame, std::uint32_t tw, std::uint32_t th,
                               bool transparent);

// The same region with the same refusals, but none where it is the whole
// decoded PNG, which is then read in place rather than copied.
std::optional<core::RgbaImage> selected_region(const core::RgbaImage& decoded, const Frame& frame, std::uint32_t tw,
                                               std::uint32_t th, bool transparent);

// The rest of deriving a frame from its selected region: the checks of every
// derived frame (validate_rgba, and full opacity when `opaque`), then the
// reduction to `target` where the region is larger, checked again.
core::RgbaImage finished_frame(core::RgbaImage image, SourceSize target, bool transparent, bool opaque);

// The same frame from what selected_region gave: `region`, or where it gave
// none, the whole of `decoded`. New pixels are taken from `spare`, and the
// region's are given back to it.
core::RgbaImage finished_frame(std::optional<core::RgbaImage> region, const core::RgbaImage& decoded,
                               SourceSize target, bool transparent, bool opaque, SparePixels& spare);

}  // namespace hd
