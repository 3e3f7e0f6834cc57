/*
 * Locates one cell of an atlas grid inside a PNG and builds the per-axis weights for resampling a
 * cell whose bounds fall between pixels. grid_viewport first checks, in exact integer arithmetic,
 * that the cell has the logical canvas's aspect and at least twice its resolution. It then returns
 * the whole-pixel rectangle that covers the cell, its real bounds and its resident size.
 * grid_axis_weights maps a real span onto a number of output pixels with an area-weighted
 * Lanczos-3 filter.
 */
#include <algorithm>
#include <cmath>

#include "core/error.hpp"
#include "core/lanczos.hpp"
#include "hd/derivation.hpp"
#include "hd/frame_rules.hpp"

namespace hd {

namespace {

using u128 = unsigned __int128;

// Lanczos-3 reaches three lobes each side, so each output's window is centre ± 3 × support.
constexpr double lobes = 3.0;
constexpr double min_weight_sum = 1e-12;
// Largest 32-bit unsigned value, so a clamped index casts to std::uint32_t without loss.
constexpr double max_source_index = 4294967295.0;

// Rounds up, e.g. ceil_div(7, 2) = 3 + 1 = 4.
std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

// A source index bound as a double, clamped to the unsigned 32-bit range.
double clamp_index(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, max_source_index); }

}  // namespace

// Example: a = 100 and columns = 3 put column 1's left bound at 33.33…, so that cell is not whole.
bool CellViewport::whole() const {
    return left == std::floor(left) && top == std::floor(top) && right == std::floor(right) &&
           bottom == std::floor(bottom);
}

CellViewport grid_viewport(const Frame& frame, std::uint32_t png_width, std::uint32_t png_height) {
    if (!frame.atlas_grid) throw core::Error("missing atlas grid");
    check_atlas_grid(frame);
    const AtlasGrid& grid = *frame.atlas_grid;
    const std::uint64_t a = png_width, b = png_height;
    const std::uint64_t lw = frame.logical_width, lh = frame.logical_height;
    if (a == 0 || b == 0 || lw == 0 || lh == 0) throw core::Error("invalid atlas or logical dimensions");
    // Cross-multiplies (a / columns) / (b / rows) = lw / lh in 128 bits so no product overflows.
    // Example: a 1200×600 PNG, 3×2 grid, logical 200×150: 1200·2·150 = 600·3·200 = 360000.
    if (u128{a} * grid.rows * lh != u128{b} * grid.columns * lw) {
        throw core::Error("rational atlas cell aspect differs from original canvas");
    }
    const std::uint64_t cell_w = grid.columns * lw, cell_h = grid.rows * lh;
    // Same as a / columns ≥ 2·lw and b / rows ≥ 2·lh. In the example each cell is 400×300 against
    // 200×150, which passes.
    if (a < 2 * cell_w || b < 2 * cell_h) {
        throw core::Error("rational atlas cell needs at least twice the logical resolution");
    }

    CellViewport viewport;
    // x0 and y0 round down and x1 and y1 round up, so the rectangle covers the real bounds.
    // Example: a = 100, column 1 of 3 gives x0 = 33 and x1 = ceil(200/3) = 67.
    viewport.x0 = a * grid.column / grid.columns;
    viewport.y0 = b * grid.row / grid.rows;
    viewport.x1 = ceil_div(a * (grid.column + std::uint64_t{1}), grid.columns);
    viewport.y1 = ceil_div(b * (grid.row + std::uint64_t{1}), grid.rows);
    // The products are below 2^53, so each bound is the correctly rounded
    // quotient, whole exactly when the division is.
    viewport.left = static_cast<double>(a * grid.column) / grid.columns;
    viewport.top = static_cast<double>(b * grid.row) / grid.rows;
    viewport.right = static_cast<double>(a * (grid.column + std::uint64_t{1})) / grid.columns;
    viewport.bottom = static_cast<double>(b * (grid.row + std::uint64_t{1})) / grid.rows;
    // The checks above make the factor at least 2, and the cap holds it at 4. In the example
    // min(1200/600, 600/300, 4) = 2, giving 400×300.
    viewport.factor = static_cast<std::uint32_t>(std::min({a / cell_w, b / cell_h, std::uint64_t{max_derived_factor}}));
    // At most a / columns and b / rows, which fit.
    viewport.width = static_cast<std::uint32_t>(lw * viewport.factor);
    viewport.height = static_cast<std::uint32_t>(lh * viewport.factor);
    return viewport;
}

// Every output gets its own tap list. Source indices lie within the pixels the span touches.
std::vector<std::vector<AxisWeight>> grid_axis_weights(double start, double end, std::uint32_t outputs) {
    const double n = outputs;
    // When shrinking, the kernel widens by the reduction ratio. Example: 33.33 source pixels onto
    // 20 outputs gives support 1.67. When enlarging, it stays one pixel wide.
    const double support = std::max((end - start) / n, 1.0);
    std::vector<std::vector<AxisWeight>> axis(outputs);
    std::vector<double> raw;
    for (std::uint32_t i = 0; i < outputs; ++i) {
        // The output pixel's centre, mapped into the real span.
        const double centre = start + (end - start) * (static_cast<double>(i) + 0.5) / n;
        const double low = clamp_index(std::max(std::floor(centre - lobes * support), std::floor(start)));
        // `high` is inclusive, hence the −1. Both ends are clamped so the uint64 loop below is
        // bounded. An inverted window runs no taps and then fails the sum check.
        const double high = clamp_index(std::min(std::ceil(centre + lobes * support), std::ceil(end)) - 1.0);
        std::vector<AxisWeight>& taps = axis[i];
        raw.clear();
        double sum = 0.0;
        for (auto j = static_cast<std::uint64_t>(low); j <= static_cast<std::uint64_t>(high); ++j) {
            const double pixel = static_cast<double>(j);
            // Edge pixels count only for their part inside the span. Example: start 33.33 leaves
            // pixel 33 a coverage of 0.67.
            const double coverage = std::max(0.0, std::min(pixel + 1.0, end) - std::max(pixel, start));
            const double weight = coverage * core::lanczos3_kernel((pixel + 0.5 - centre) / support);
            // Pixels the kernel or coverage zeroes out add no tap.
            if (weight == 0.0) continue;
            taps.push_back({static_cast<std::uint32_t>(j), 0.0f});
            raw.push_back(weight);
            sum += weight;
        }
        if (!std::isfinite(sum) || std::fabs(sum) <= min_weight_sum) {
            throw core::Error("invalid rational atlas filter weights");
        }
        // Divides by the sum, so each output's weights add up to 1 before narrowing to float.
        for (std::size_t k = 0; k < taps.size(); ++k) taps[k].weight = static_cast<float>(raw[k] / sum);
    }
    return axis;
}

}  // namespace hd
