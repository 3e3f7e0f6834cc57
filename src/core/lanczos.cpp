#include "core/lanczos.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "core/error.hpp"
#include "core/wrapping.hpp"

namespace core {

namespace {

constexpr double lobes = 3.0;
constexpr std::size_t channels = 4;
// One pixel's four channels as a vector of floats.
using Lanes = float __attribute__((vector_size(4 * sizeof(float))));

double sinc(double u) {
    const double x = std::numbers::pi * u;
    return std::sin(x) / x;
}

// The source window one output axis covers: [start, start + length) in
// source pixels, read within the whole pixels [low, high).
struct AxisWindow {
    double start = 0;
    double length = 0;
    std::uint32_t low = 0;
    std::uint32_t high = 0;
};

// For each output pixel of one axis, its taps: `count` consecutive source
// indices from `first`, with their weights at `offset` in `weights`.
struct AxisTaps {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> count;
    std::vector<std::size_t> offset;
    std::vector<float> weights;
    bool identity = false;

    std::uint32_t lowest() const { return first.empty() ? 0 : first.front(); }
    std::uint32_t end() const {
        std::uint32_t e = 0;
        for (std::size_t i = 0; i < first.size(); ++i) e = std::max(e, first[i] + count[i]);
        return e;
    }
};

AxisTaps axis_taps(const AxisWindow& window, std::uint32_t outputs) {
    AxisTaps taps;
    taps.first.reserve(outputs);
    taps.count.reserve(outputs);
    taps.offset.reserve(outputs);
    const auto n = static_cast<double>(outputs);
    taps.identity = window.length == n && window.start == std::floor(window.start);
    if (taps.identity) {
        const auto base = static_cast<std::uint32_t>(window.start);
        for (std::uint32_t i = 0; i < outputs; ++i) {
            taps.first.push_back(base + i);
            taps.count.push_back(1);
            taps.offset.push_back(taps.weights.size());
            taps.weights.push_back(1.0f);
        }
        return taps;
    }
    const double ratio = window.length / n;
    const double support = std::max(ratio, 1.0);
    const auto low = static_cast<std::int64_t>(window.low);
    const auto last = static_cast<std::int64_t>(window.high) - 1;
    std::vector<double> raw;
    for (std::uint32_t i = 0; i < outputs; ++i) {
        const double centre = window.start + (static_cast<double>(i) + 0.5) * ratio;
        const auto j0 = static_cast<std::int64_t>(std::floor(centre - lobes * support));
        const auto j1 = static_cast<std::int64_t>(std::ceil(centre + lobes * support));
        // Taps beyond the edges fold onto the edge pixels, so the kept range
        // is contiguous.
        const std::int64_t kept0 = std::clamp(j0, low, last);
        const std::int64_t kept1 = std::clamp(j1, low, last);
        raw.assign(static_cast<std::size_t>(kept1 - kept0 + 1), 0.0);
        double sum = 0.0;
        for (std::int64_t j = j0; j <= j1; ++j) {
            const double w = lanczos3_kernel((static_cast<double>(j) + 0.5 - centre) / support);
            raw[static_cast<std::size_t>(std::clamp(j, low, last) - kept0)] += w;
            sum += w;
        }
        taps.first.push_back(static_cast<std::uint32_t>(kept0));
        taps.count.push_back(static_cast<std::uint32_t>(raw.size()));
        taps.offset.push_back(taps.weights.size());
        for (const double w : raw) taps.weights.push_back(static_cast<float>(w / sum));
    }
    return taps;
}

void check_image(const RgbaImage& image) {
    const auto count = checked_mul<std::uint64_t>(std::uint64_t{image.width} * image.height, channels);
    if (!count || *count != image.pixels.size()) throw Error("invalid RGBA image");
}

void check_region(const RgbaImage& source, PixelRect region) {
    check_image(source);
    if (std::uint64_t{region.x} + region.width > source.width ||
        std::uint64_t{region.y} + region.height > source.height) {
        throw Error("resize region exceeds its image");
    }
}

RgbaImage resample(const RgbaImage& source, const AxisWindow& across, const AxisWindow& down, std::uint32_t width,
                   std::uint32_t height) {
    RgbaImage out{width, height, {}};
    if (width == 0 || height == 0) return out;
    if (across.high <= across.low || down.high <= down.low) throw Error("cannot resize an empty image");
    out.pixels.resize(std::size_t{width} * height * channels);

    const AxisTaps columns = axis_taps(across, width);
    const AxisTaps rows = axis_taps(down, height);
    const std::size_t source_stride = std::size_t{source.width} * channels;
    const std::size_t out_stride = std::size_t{width} * channels;

    if (columns.identity && rows.identity) {
        for (std::uint32_t y = 0; y < height; ++y) {
            std::memcpy(out.pixels.data() + y * out_stride,
                        source.pixels.data() + rows.first[y] * source_stride + columns.first[0] * channels, out_stride);
        }
        return out;
    }

    // Horizontal pass over the source rows the vertical taps read. Each source
    // row is widened to floats once; a pixel's four channels then move as
    // one vector, each lane computed exactly as a lone float would be.
    const std::uint32_t row0 = rows.lowest();
    const std::uint32_t row1 = rows.end();
    const std::uint32_t column0 = columns.lowest();
    const std::uint32_t column1 = columns.end();
    const std::size_t middle_size = std::size_t{row1 - row0} * out_stride;
    const auto middle = std::make_unique_for_overwrite<float[]>(middle_size);
    std::vector<Lanes> widened(column1 - column0);
    for (std::uint32_t r = row0; r < row1; ++r) {
        const std::uint8_t* src = source.pixels.data() + r * source_stride + std::size_t{column0} * channels;
        for (std::size_t j = 0; j < widened.size(); ++j, src += channels) {
            widened[j] = Lanes{static_cast<float>(src[0]), static_cast<float>(src[1]), static_cast<float>(src[2]),
                               static_cast<float>(src[3])};
        }
        float* dst = middle.get() + (r - row0) * out_stride;
        for (std::uint32_t x = 0; x < width; ++x) {
            Lanes acc{};
            const Lanes* tap = widened.data() + (columns.first[x] - column0);
            const float* w = columns.weights.data() + columns.offset[x];
            for (std::uint32_t k = 0; k < columns.count[x]; ++k) acc += w[k] * tap[k];
            std::memcpy(dst + x * channels, &acc, sizeof acc);
        }
    }

    // Vertical pass, a whole output row at a time.
    std::vector<float> acc(out_stride);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        const float* w = rows.weights.data() + rows.offset[y];
        for (std::uint32_t k = 0; k < rows.count[y]; ++k) {
            const float* line = middle.get() + std::size_t{rows.first[y] + k - row0} * out_stride;
            const float weight = w[k];
            for (std::size_t i = 0; i < out_stride; ++i) acc[i] += weight * line[i];
        }
        std::uint8_t* dst = out.pixels.data() + y * out_stride;
        for (std::size_t i = 0; i < out_stride; ++i) dst[i] = filtered_byte(acc[i]);
    }
    return out;
}

AxisWindow whole(std::uint32_t start, std::uint32_t length) {
    return {static_cast<double>(start), static_cast<double>(length), start, start + length};
}

}  // namespace

double lanczos3_kernel(double t) {
    if (t == 0.0) return 1.0;
    if (std::fabs(t) >= lobes) return 0.0;
    return sinc(t) * sinc(t / lobes);
}

RgbaImage lanczos_resize(const RgbaImage& source, std::uint32_t width, std::uint32_t height) {
    return lanczos_resize(source, PixelRect{0, 0, source.width, source.height}, width, height);
}

RgbaImage lanczos_resize(const RgbaImage& source, PixelRect region, std::uint32_t width, std::uint32_t height) {
    check_region(source, region);
    return resample(source, whole(region.x, region.width), whole(region.y, region.height), width, height);
}

RgbaImage lanczos_fill(const RgbaImage& source, std::uint32_t width, std::uint32_t height) {
    return lanczos_fill(source, PixelRect{0, 0, source.width, source.height}, width, height);
}

RgbaImage lanczos_fill(const RgbaImage& source, PixelRect region, std::uint32_t width, std::uint32_t height) {
    check_region(source, region);
    AxisWindow across = whole(region.x, region.width);
    AxisWindow down = whole(region.y, region.height);
    // The axis that limits the scale keeps the whole region; the other is cut
    // to the target's aspect, centred. Compared in integers so that equal
    // aspects take no fractional cut.
    const std::uint64_t wide = std::uint64_t{width} * region.height;
    const std::uint64_t tall = std::uint64_t{height} * region.width;
    if (width != 0 && height != 0 && wide != tall) {
        if (wide > tall) {
            down.length = static_cast<double>(height) * region.width / width;
            down.start = region.y + (region.height - down.length) / 2.0;
        } else {
            across.length = static_cast<double>(width) * region.height / height;
            across.start = region.x + (region.width - across.length) / 2.0;
        }
    }
    return resample(source, across, down, width, height);
}

}  // namespace core
