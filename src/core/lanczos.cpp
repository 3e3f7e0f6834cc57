#include "core/lanczos.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/error.hpp"
#include "core/ordered_jobs.hpp"
#include "core/wrapping.hpp"

namespace core {

namespace {

constexpr double lobes = 3.0;
constexpr std::size_t channels = 4;
// One pixel's four channels as a vector of floats. Vectors here compute
// each lane exactly as a lone float would be computed.
using Lanes = float __attribute__((vector_size(channels * sizeof(float))));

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
// indices from `first[i]`, their weights at i * count in `weights`. Every
// output has as many taps: shorter runs are padded with zero weights, and
// runs lose the zero weights at their ends. Either leaves every sum as it
// was: a sum starts at +0 and so is never -0, and adding a product with a
// zero weight (of a finite value) to it changes nothing.
struct AxisTaps {
    std::vector<std::uint32_t> first;
    std::uint32_t count = 0;
    std::vector<float> weights;
    bool identity = false;

    std::uint32_t lowest() const { return first.empty() ? 0 : *std::min_element(first.begin(), first.end()); }
    std::uint32_t end() const { return first.empty() ? 0 : *std::max_element(first.begin(), first.end()) + count; }
};

AxisTaps axis_taps(const AxisWindow& window, std::uint32_t outputs) {
    AxisTaps taps;
    taps.first.reserve(outputs);
    const auto n = static_cast<double>(outputs);
    taps.identity = window.length == n && window.start == std::floor(window.start);
    if (taps.identity) {
        const auto base = static_cast<std::uint32_t>(window.start);
        for (std::uint32_t i = 0; i < outputs; ++i) taps.first.push_back(base + i);
        taps.count = 1;
        taps.weights.assign(outputs, 1.0f);
        return taps;
    }
    const double ratio = window.length / n;
    const double support = std::max(ratio, 1.0);
    const auto low = static_cast<std::int64_t>(window.low);
    const auto last = static_cast<std::int64_t>(window.high) - 1;
    // Each output's weights, without the zero weights at either end.
    std::vector<std::uint32_t> counts;
    std::vector<float> trimmed;
    counts.reserve(outputs);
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
        const std::size_t from = trimmed.size();
        for (const double w : raw) trimmed.push_back(static_cast<float>(w / sum));
        std::size_t begin = from;
        std::size_t end = trimmed.size();
        while (end - begin > 1 && trimmed[begin] == 0.0f) ++begin;
        while (end - begin > 1 && trimmed[end - 1] == 0.0f) --end;
        trimmed.erase(trimmed.begin() + static_cast<std::ptrdiff_t>(end), trimmed.end());
        trimmed.erase(trimmed.begin() + static_cast<std::ptrdiff_t>(from),
                      trimmed.begin() + static_cast<std::ptrdiff_t>(begin));
        taps.first.push_back(static_cast<std::uint32_t>(kept0) + static_cast<std::uint32_t>(begin - from));
        counts.push_back(static_cast<std::uint32_t>(end - begin));
    }
    // Pad to the longest run, moving a run's start back where its padding
    // would pass the last pixel; no run is longer than the pixels read.
    taps.count = *std::max_element(counts.begin(), counts.end());
    taps.weights.assign(std::size_t{outputs} * taps.count, 0.0f);
    const float* run = trimmed.data();
    for (std::uint32_t i = 0; i < outputs; ++i) {
        const std::uint32_t start = std::min(taps.first[i], window.high - taps.count);
        std::copy_n(run, counts[i], taps.weights.begin() + std::size_t{i} * taps.count + (taps.first[i] - start));
        run += counts[i];
        taps.first[i] = start;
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

#if defined(__SSE2__)
// filtered_byte for four values at once: the same comparisons, truncation
// and rounding, lane by lane (a NaN fails `> 0` and so becomes 0 in both).
__m128i filtered_words(__m128 v) {
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    const __m128i whole = _mm_cvttps_epi32(v);
    const __m128 fraction = _mm_sub_ps(v, _mm_cvtepi32_ps(whole));
    // A true comparison is -1 in every bit.
    return _mm_sub_epi32(whole, _mm_castps_si128(_mm_cmpge_ps(fraction, _mm_set1_ps(0.5f))));
}
#endif

// The horizontal pass over one source row: `widened` holds its pixels from
// the first column any output reads, `weights` each output's weights made
// into lanes. Sums run over the taps in source order. A `fixed` count of
// taps lets the compiler unroll their loop; 0 takes the count at run time.
template <std::uint32_t fixed>
void filter_row_of(const Lanes* widened, const AxisTaps& columns, std::uint32_t column0, const Lanes* weights,
                   float* dst) {
    const std::uint32_t count = fixed != 0 ? fixed : columns.count;
    for (std::size_t x = 0; x < columns.first.size(); ++x, weights += count) {
        const Lanes* tap = widened + (columns.first[x] - column0);
        Lanes acc{};
        for (std::uint32_t k = 0; k < count; ++k) acc += weights[k] * tap[k];
        std::memcpy(dst + x * channels, &acc, sizeof acc);
    }
}

using RowFilter = void (*)(const Lanes*, const AxisTaps&, std::uint32_t, const Lanes*, float*);

// Tap counts up to this have their own unrolled loop: enlarging reads 6 or
// 7 taps, halving some 12.
constexpr std::uint32_t unrolled_taps = 16;

template <std::uint32_t... counts>
constexpr std::array<RowFilter, sizeof...(counts)> row_filters(std::integer_sequence<std::uint32_t, counts...>) {
    return {&filter_row_of<counts>...};
}

RowFilter row_filter(std::uint32_t count) {
    static constexpr auto filters = row_filters(std::make_integer_sequence<std::uint32_t, unrolled_taps + 1>{});
    return filters[count <= unrolled_taps ? count : 0];
}

// Widens a source row's pixels to floats.
void widen(const std::uint8_t* src, Lanes* dst, std::size_t pixels) {
    std::size_t j = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; j + 4 <= pixels; j += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j * channels));
        const __m128i low = _mm_unpacklo_epi8(bytes, zero);
        const __m128i high = _mm_unpackhi_epi8(bytes, zero);
        const __m128 p0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero));
        const __m128 p1 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero));
        const __m128 p2 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero));
        const __m128 p3 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero));
        std::memcpy(dst + j, &p0, sizeof p0);
        std::memcpy(dst + j + 1, &p1, sizeof p1);
        std::memcpy(dst + j + 2, &p2, sizeof p2);
        std::memcpy(dst + j + 3, &p3, sizeof p3);
    }
#endif
    for (; j < pixels; ++j) {
        const std::uint8_t* p = src + j * channels;
        dst[j] = Lanes{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]),
                       static_cast<float>(p[3])};
    }
}

// The vertical pass for one output row from the `count` rows of filtered
// floats it reads, each sum in source order.
void filter_column(const float* const* lines, const float* weights, std::uint32_t count, std::size_t length,
                   std::uint8_t* dst) {
    std::size_t i = 0;
#if defined(__SSE2__)
    constexpr std::size_t block = 16;
    for (; i + block <= length; i += block) {
        __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
        for (std::uint32_t k = 0; k < count; ++k) {
            const __m128 w = _mm_set1_ps(weights[k]);
            const float* line = lines[k] + i;
            a0 = _mm_add_ps(a0, _mm_mul_ps(w, _mm_loadu_ps(line)));
            a1 = _mm_add_ps(a1, _mm_mul_ps(w, _mm_loadu_ps(line + 4)));
            a2 = _mm_add_ps(a2, _mm_mul_ps(w, _mm_loadu_ps(line + 8)));
            a3 = _mm_add_ps(a3, _mm_mul_ps(w, _mm_loadu_ps(line + 12)));
        }
        // Every value is within 0..255, so the saturating packs keep it.
        const __m128i words = _mm_packs_epi32(filtered_words(a0), filtered_words(a1));
        const __m128i more = _mm_packs_epi32(filtered_words(a2), filtered_words(a3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(words, more));
    }
#endif
    for (; i < length; ++i) {
        float acc = 0.0f;
        for (std::uint32_t k = 0; k < count; ++k) acc += weights[k] * lines[k][i];
        dst[i] = filtered_byte(acc);
    }
}

// Both passes for a band of output rows, into `out`. Source rows filtered
// horizontally are kept in a ring of as many rows as an output row reads;
// the rows read move forwards from one output row to the next, so each is
// filtered once.
struct RowPass {
    const RgbaImage& source;
    const AxisTaps& columns;
    const AxisTaps& rows;
    std::uint8_t* out;

    void run(std::uint32_t y0, std::uint32_t y1) const {
        const std::size_t source_stride = std::size_t{source.width} * channels;
        const std::size_t out_stride = columns.first.size() * channels;
        const std::uint32_t column0 = columns.lowest();
        std::vector<Lanes> widened(columns.end() - column0);
        std::vector<Lanes> column_weights(columns.weights.size());
        for (std::size_t i = 0; i < column_weights.size(); ++i) column_weights[i] = Lanes{} + columns.weights[i];
        const std::uint32_t ring = rows.count;
        const auto middle = std::make_unique_for_overwrite<float[]>(std::size_t{ring} * out_stride);
        std::vector<std::int64_t> held(ring, -1);
        const RowFilter filter_row = row_filter(columns.count);
        auto filtered = [&](std::uint32_t r) -> const float* {
            float* line = middle.get() + std::size_t{r % ring} * out_stride;
            if (held[r % ring] == std::int64_t{r}) return line;
            // Each source row is widened to floats once; a pixel's four
            // channels then move as one vector.
            widen(source.pixels.data() + r * source_stride + std::size_t{column0} * channels, widened.data(),
                  widened.size());
            filter_row(widened.data(), columns, column0, column_weights.data(), line);
            held[r % ring] = r;
            return line;
        };
        std::vector<const float*> lines(ring);
        for (std::uint32_t y = y0; y < y1; ++y) {
            for (std::uint32_t k = 0; k < ring; ++k) lines[k] = filtered(rows.first[y] + k);
            filter_column(lines.data(), rows.weights.data() + std::size_t{y} * ring, ring, out_stride,
                          out + y * out_stride);
        }
    }
};

// Output pixels per band, and the most bands (threads) one resize uses.
constexpr std::uint64_t band_pixels = 256 * 1024;
constexpr std::size_t max_bands = 4;

// Every output byte is written, so `pixels` keeps what it held where it is
// large enough: memory that held a picture before is not cleared again.
RgbaImage resample(const RgbaImage& source, const AxisWindow& across, const AxisWindow& down, std::uint32_t width,
                   std::uint32_t height, std::vector<std::uint8_t> pixels = {}) {
    RgbaImage out{width, height, std::move(pixels)};
    if (width == 0 || height == 0) {
        out.pixels.clear();
        return out;
    }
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

    // Bands of output rows are independent: a large picture is shared among
    // a few threads, each band computed exactly as one thread would.
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, max_bands);
    const auto bands = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(std::uint64_t{width} * height / band_pixels, 1, std::min<std::size_t>(threads, height)));
    const RowPass pass{source, columns, rows, out.pixels.data()};
    if (bands == 1) {
        pass.run(0, height);
        return out;
    }
    OrderedJobs<bool> jobs(bands, bands, [&](std::size_t band) {
        pass.run(static_cast<std::uint32_t>(height * band / bands), static_cast<std::uint32_t>(height * (band + 1) / bands));
        return true;
    });
    for (std::size_t band = 0; band < bands; ++band) jobs.next();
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

RgbaImage lanczos_resize(const RgbaImage& source, std::uint32_t width, std::uint32_t height,
                         std::vector<std::uint8_t> pixels) {
    check_image(source);
    return resample(source, whole(0, source.width), whole(0, source.height), width, height, std::move(pixels));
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
