/*
 * Takes the pixels of one frame from a decoded HD PNG: the whole image, a crop rectangle, or an
 * atlas grid cell. source_size and target_size check the sides against the frame's logical size
 * and set the output size, capped at max_derived_factor times the logical size. A grid cell with
 * fractional edges is resampled by separable weights: rows are filtered into a float canvas, then
 * columns. finished_frame validates the pixels and shrinks them with Lanczos when the target is
 * smaller, taking its output buffer from SparePixels and giving the cut-out's buffer back.
 */
#include <algorithm>

#include "core/error.hpp"
#include "core/lanczos.hpp"
#include "hd/derivation.hpp"
#include "hd/derived_checks.hpp"

namespace hd {

namespace {

using u128 = unsigned __int128;

// RGBA, one byte each, with alpha at offset 3.
constexpr std::size_t channels = 4;

// The rectangle as an image of its own; none where it is the whole image.
std::optional<core::RgbaImage> cut_out(const core::RgbaImage& image, std::uint64_t x, std::uint64_t y,
                                       std::uint64_t width, std::uint64_t height) {
    // Returning none lets the caller use the decoded image instead of copying it.
    if (x == 0 && y == 0 && width == image.width && height == image.height) return std::nullopt;
    core::RgbaImage out{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
    const std::size_t row_bytes = width * channels;
    // Rows are appended, so the memory is written once, not cleared first.
    out.pixels.reserve(height * row_bytes);
    for (std::uint64_t row = 0; row < height; ++row) {
        // For example, x 2, y 1 and row 0 in a 10-wide image give byte offset ((1 + 0) * 10 + 2) *
        // 4 = 48.
        const std::uint8_t* from = image.pixels.data() + ((y + row) * image.width + x) * channels;
        out.pixels.insert(out.pixels.end(), from, from + row_bytes);
    }
    return out;
}

// The checks of a derived frame on the whole pixels that hold a cell,
// before they are resampled.
void check_cell_pixels(const core::RgbaImage& image, const CellViewport& cell, bool transparent) {
    // `clear` records any fully transparent pixel and `visible` any pixel of alpha 128 or more.
    // The scan covers the whole pixels from x0 to x1 and y0 to y1.
    bool clear = false, visible = false;
    for (std::uint64_t y = cell.y0; y < cell.y1; ++y) {
        const std::uint8_t* row = image.pixels.data() + (y * image.width) * channels;
        for (std::uint64_t x = cell.x0; x < cell.x1; ++x) {
            const std::uint8_t alpha = row[x * channels + 3];
            clear = clear || alpha == 0;
            visible = visible || alpha >= 128;
        }
    }
    if (transparent && !clear) throw core::Error("HD frame needs a transparent background matching its original");
    if (!visible) throw core::Error("HD frame has no visible pixels");
}

// The cell resampled to tw x th through a single-precision canvas of tw
// columns by the cell's source rows; sums run over the taps in list order.
core::RgbaImage resample_cell(const core::RgbaImage& image, const CellViewport& cell, std::uint32_t tw,
                              std::uint32_t th) {
    // Column taps hold absolute image columns, because `source` points at the row start. Row taps
    // are absolute rows, made relative to y0 to index the canvas, so they must lie inside the
    // band.
    const auto columns = grid_axis_weights(cell.left, cell.right, tw);
    const auto rows = grid_axis_weights(cell.top, cell.bottom, th);
    const std::uint64_t band = cell.y1 - cell.y0;
    // The limit is checked before the canvas is allocated, and the product is taken in 64 bits.
    if (std::uint64_t{tw} * band > max_rational_canvas_pixels) {
        throw core::Error("rational atlas temporary canvas exceeds limit");
    }
    const std::size_t stride = std::size_t{tw} * channels;
    std::vector<float> canvas(band * stride, 0.0f);
    for (std::uint64_t y = 0; y < band; ++y) {
        const std::uint8_t* source = image.pixels.data() + ((cell.y0 + y) * image.width) * channels;
        float* line = canvas.data() + y * stride;
        for (std::uint32_t x = 0; x < tw; ++x) {
            float* out = line + std::size_t{x} * channels;
            for (const AxisWeight& tap : columns[x]) {
                const std::uint8_t* pixel = source + std::size_t{tap.source} * channels;
                for (std::size_t ch = 0; ch < channels; ++ch) out[ch] += tap.weight * static_cast<float>(pixel[ch]);
            }
        }
    }
    // Every channel, alpha included, goes through core::filtered_byte to become a byte.
    core::RgbaImage out{tw, th, std::vector<std::uint8_t>(std::size_t{th} * stride)};
    for (std::uint32_t y = 0; y < th; ++y) {
        for (std::size_t i = 0; i < stride; ++i) {
            float sum = 0.0f;
            for (const AxisWeight& tap : rows[y]) sum += tap.weight * canvas[(tap.source - cell.y0) * stride + i];
            out.pixels[y * stride + i] = core::filtered_byte(sum);
        }
    }
    return out;
}

bool differs_in_aspect(std::uint64_t sw, std::uint64_t sh, const Frame& frame) {
    // The ratios are compared by cross-multiplying, with no division. For example, 640x480 against
    // a logical 320x240 gives 640 * 240 = 480 * 320 = 153600, so the aspects match.
    return sw * frame.logical_height != sh * frame.logical_width;
}

}  // namespace

SourceSize source_size(const Frame& frame, std::uint32_t png_width, std::uint32_t png_height) {
    if (frame.atlas_grid) {
        const CellViewport cell = grid_viewport(frame, png_width, png_height);
        return {cell.width, cell.height};
    }
    SourceSize size{png_width, png_height};
    if (frame.crop) {
        const auto [x, y, width, height] = *frame.crop;
        if (width == 0 || height == 0 || std::uint64_t{x} + width > png_width ||
            std::uint64_t{y} + height > png_height) {
            throw core::Error("HD atlas crop exceeds its PNG");
        }
        size = {width, height};
    }
    const std::uint64_t lw = frame.logical_width, lh = frame.logical_height;
    if (differs_in_aspect(size.width, size.height, frame)) {
        const bool full = size.width == png_width && size.height == png_height;
        const std::uint64_t a = size.width * lh, b = size.height * lw;
        const std::uint64_t miss = a > b ? a - b : b - a;
        // Only an uncropped PNG may be off, and only by less than half of lw + lh. For example,
        // 641x480 against 320x240 gives a miss of 153840 - 153600 = 240, and 480 < 560 passes. The
        // 128-bit product keeps 2 * miss from overflowing.
        if (!full || png_width == 0 || png_height == 0 || lw == 0 || lh == 0 || 2 * u128{miss} >= lw + lh) {
            throw core::Error(
                "HD frame aspect must match the original canvas; only a full frame may use subpixel integer rounding");
        }
    }
    // For example, a logical width of 320 needs at least 640 source columns.
    if (2 * lw > size.width || 2 * lh > size.height) {
        throw core::Error("HD artwork must supply at least twice the logical resolution");
    }
    return size;
}

bool aspect_rounded(const Frame& frame, std::uint32_t png_width, std::uint32_t png_height) {
    // This repeats the aspect test of source_size without throwing; a grid frame never counts as
    // rounded.
    if (frame.atlas_grid) return false;
    const std::uint32_t sw = frame.crop ? (*frame.crop)[2] : png_width;
    const std::uint32_t sh = frame.crop ? (*frame.crop)[3] : png_height;
    return differs_in_aspect(sw, sh, frame);
}

bool must_be_opaque(const Frame& frame, std::uint32_t png_width, std::uint32_t png_height, bool transparent) {
    return !transparent && aspect_rounded(frame, png_width, png_height);
}

SourceSize target_size(const Frame& frame, SourceSize source) {
    const auto limit = [](std::uint32_t source_side, std::uint32_t logical) {
        // Each side is the source side, capped at the logical side times max_derived_factor, so a
        // frame is only ever reduced.
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(source_side, std::uint64_t{logical} * max_derived_factor));
    };
    return {limit(source.width, frame.logical_width), limit(source.height, frame.logical_height)};
}

std::optional<core::RgbaImage> selected_region(const core::RgbaImage& decoded, const Frame& frame, std::uint32_t tw,
                                               std::uint32_t th, bool transparent) {
    if (decoded.pixels.size() != std::uint64_t{decoded.width} * decoded.height * channels) {
        throw core::Error("invalid RGBA image");
    }
    if (!frame.atlas_grid) {
        if (!frame.crop) return std::nullopt;
        const auto [x, y, width, height] = *frame.crop;
        // The crop is clamped to the image here rather than rejected.
        const std::uint64_t left = std::min(x, decoded.width), top = std::min(y, decoded.height);
        return cut_out(decoded, left, top, std::min<std::uint64_t>(width, decoded.width - left),
                       std::min<std::uint64_t>(height, decoded.height - top));
    }
    const CellViewport cell = grid_viewport(frame, decoded.width, decoded.height);
    // tw and th must be the cell's own size, as source_size returns it for a grid frame.
    if (cell.width != tw || cell.height != th) throw core::Error("rational viewport resident mismatch");
    // A cell with whole-pixel edges is copied as it is and skips the pixel checks and the
    // resampling.
    if (cell.whole()) return cut_out(decoded, cell.x0, cell.y0, cell.x1 - cell.x0, cell.y1 - cell.y0);
    check_cell_pixels(decoded, cell, transparent);
    return resample_cell(decoded, cell, tw, th);
}

core::RgbaImage selected_frame(const core::RgbaImage& decoded, const Frame& frame, std::uint32_t tw, std::uint32_t th,
                               bool transparent) {
    std::optional<core::RgbaImage> region = selected_region(decoded, frame, tw, th, transparent);
    // With no region, the decoded image itself is copied out.
    return region ? std::move(*region) : decoded;
}

core::RgbaImage finished_frame(core::RgbaImage image, SourceSize target, bool transparent, bool opaque) {
    validate_rgba(image, transparent);
    validate_opaque_rounding(image, opaque);
    // Lanczos runs only when the target is smaller on some side, and the result is validated
    // again.
    if (target.width < image.width || target.height < image.height) {
        image = core::lanczos_resize(image, target.width, target.height);
        validate_rgba(image, transparent);
    }
    return image;
}

core::RgbaImage finished_frame(std::optional<core::RgbaImage> region, const core::RgbaImage& decoded,
                               SourceSize target, bool transparent, bool opaque, SparePixels& spare) {
    const core::RgbaImage& source = region ? *region : decoded;
    validate_rgba(source, transparent);
    validate_opaque_rounding(source, opaque);
    const bool reduced = target.width < source.width || target.height < source.height;
    // When nothing is reduced, the cut-out is handed over as it is and no spare buffer is used.
    if (!reduced && region) return std::move(*region);
    // Any kept buffer comes back with its old contents; both branches below overwrite them.
    std::vector<std::uint8_t> pixels = spare.take(std::size_t{target.width} * target.height * channels);
    core::RgbaImage image;
    if (reduced) {
        image = core::lanczos_resize(source, target.width, target.height, std::move(pixels));
    } else {
        // The whole decoded PNG stays with its cache: the frame is a copy.
        pixels.assign(source.pixels.begin(), source.pixels.end());
        image = {source.width, source.height, std::move(pixels)};
    }
    // The region's buffer can only be given back after the resize, because `source` refers to it
    // until then.
    if (region) spare.give(std::move(region->pixels));
    // A copied frame is not validated again; its source already passed the checks above.
    if (reduced) validate_rgba(image, transparent);
    return image;
}

}  // namespace hd
