#include "menu_art/menu_art.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <future>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "assets/png.hpp"
#include "core/error.hpp"
#include "core/lanczos.hpp"
#include "menu_art/bundled_picture.hpp"

namespace menu_art {

namespace {

using Rgb = std::array<std::uint8_t, 3>;

constexpr std::size_t channels = 4;
constexpr std::uint8_t opaque = 255;

// Codes 257 to 259: the artwork keeps `weight` percent, the rest is the
// target colour.
struct Tint {
    std::uint32_t weight;
    Rgb target;
};
constexpr std::array<Tint, 3> tints = {{{15, {12, 18, 29}}, {28, {10, 17, 23}}, {18, {49, 38, 27}}}};

// Codes 260 to 263.
constexpr std::array<Rgb, 4> fixed_colours = {{{221, 225, 224}, {147, 163, 171}, {237, 180, 105}, {65, 79, 85}}};

// What each artwork byte becomes under each tint, per channel.
using TintTable = std::array<std::array<std::uint8_t, 256>, 3>;
constexpr std::array<TintTable, 3> tint_tables = [] {
    std::array<TintTable, 3> tables{};
    for (std::size_t t = 0; t < tints.size(); ++t) {
        for (std::size_t c = 0; c < 3; ++c) {
            for (std::uint32_t v = 0; v < 256; ++v) {
                tables[t][c][v] =
                    static_cast<std::uint8_t>((v * tints[t].weight + (100 - tints[t].weight) * tints[t].target[c]) / 100);
            }
        }
    }
    return tables;
}();

// Side panels keep 23 % of the artwork's brightness.
constexpr std::uint32_t sidebar_percent = 23;
constexpr std::array<std::uint8_t, 256> sidebar_dimmed = [] {
    std::array<std::uint8_t, 256> table{};
    for (std::uint32_t v = 0; v < 256; ++v) table[v] = static_cast<std::uint8_t>(v * sidebar_percent / 100);
    return table;
}();

void check_art(const core::RgbaImage& art) {
    if (art.width == 0 || art.height == 0 ||
        art.pixels.size() != std::size_t{art.width} * art.height * channels) {
        throw core::Error("invalid menu artwork");
    }
}

// An opaque colour as the four bytes of an output pixel.
using Word = std::uint32_t;

Word word(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::array<std::uint8_t, channels> bytes = {r, g, b, opaque};
    Word w = 0;
    std::memcpy(&w, bytes.data(), channels);
    return w;
}

void store(std::uint8_t* pixel, Word w) { std::memcpy(pixel, &w, channels); }

void fill(std::uint8_t* pixels, std::size_t count, Word w) {
    for (std::size_t i = 0; i < count; ++i) store(pixels + i * channels, w);
}

// A run of artwork under tint t. With SSE2 four pixels at a time in 16-bit
// lanes: v x weight + (100 - weight) x target stays below 25500, where
// (x x 41944) >> 22 is exactly x / 100, so every byte is the table's.
void tint_run(std::uint8_t* out, const std::uint8_t* behind, std::size_t count, std::size_t t) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const Tint& tint = tints[t];
    const auto offset = [&](std::size_t c) { return static_cast<short>((100 - tint.weight) * tint.target[c]); };
    const __m128i zero = _mm_setzero_si128();
    const __m128i weight = _mm_set1_epi16(static_cast<short>(tint.weight));
    const __m128i add = _mm_setr_epi16(offset(0), offset(1), offset(2), 0, offset(0), offset(1), offset(2), 0);
    const __m128i hundredth = _mm_set1_epi16(static_cast<short>(41944));
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 4 <= count; i += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(behind + i * channels));
        const auto tinted = [&](__m128i lanes) {
            return _mm_srli_epi16(_mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(lanes, weight), add), hundredth), 6);
        };
        const __m128i low = tinted(_mm_unpacklo_epi8(four, zero));
        const __m128i high = tinted(_mm_unpackhi_epi8(four, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * channels),
                         _mm_or_si128(_mm_packus_epi16(low, high), alpha));
    }
#endif
    const TintTable& table = tint_tables[t];
    for (; i < count; ++i) {
        const std::uint8_t* b = behind + i * channels;
        store(out + i * channels, word(table[0][b[0]], table[1][b[1]], table[2][b[2]]));
    }
}

// Whole pixels at a time: alpha set, colour kept.
void make_opaque(core::RgbaImage& image) {
    const Word alpha = word(0, 0, 0);
    for (std::size_t i = 0; i < image.pixels.size(); i += channels) {
        Word w;
        std::memcpy(&w, image.pixels.data() + i, channels);
        store(image.pixels.data() + i, w | alpha);
    }
}

// The first position from `from` below `end` whose value is (`equal`) or is
// not (!`equal`) `value`; `end` when there is none. Eight values at a time:
// a menu frame is long runs of one value.
std::size_t scan(const std::uint16_t* values, std::size_t from, std::size_t end, std::uint16_t value, bool equal) {
    std::size_t x = from;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(value));
    const int flip = equal ? 0 : 0xFFFF;
    for (; x + 8 <= end; x += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + x));
        // Two mask bits per 16-bit lane.
        const int hits = _mm_movemask_epi8(_mm_cmpeq_epi16(eight, wanted)) ^ flip;
        if (hits != 0) return x + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits))) / 2;
    }
#endif
    while (x < end && (values[x] == value) != equal) ++x;
    return x;
}

// The smallest column and the smallest row holding the briefing code, each
// taken on its own; nothing when the canvas has none. Once a column is known
// a row is searched only left of it.
std::optional<std::pair<std::size_t, std::size_t>> briefing_origin(const render::Canvas& canvas) {
    std::optional<std::pair<std::size_t, std::size_t>> origin;
    std::size_t limit = canvas.width();
    for (std::size_t y = 0; y < canvas.height() && limit > 0; ++y) {
        const std::size_t x = scan(canvas.row(y).data(), 0, limit, code_briefing, true);
        if (x == limit) continue;
        if (!origin) origin.emplace(x, y);
        origin->first = x;
        limit = x;
    }
    return origin;
}

}  // namespace

MenuArt MenuArt::bundled() {
    // Decoding is most of a menu's first frame; it runs beside whatever the
    // caller does before that frame (or, without a thread, at first use).
    auto decode = [] {
        try {
            core::RgbaImage art = assets::decode_png(bundled_png());
            check_art(art);
            return art;
        } catch (core::Error& error) {
            error.context("bundled menu artwork is a checked PNG");
            throw;
        }
    };
    return MenuArt(std::async(std::launch::async | std::launch::deferred, decode).share());
}

MenuArt::MenuArt(core::RgbaImage art) {
    check_art(art);
    std::promise<core::RgbaImage> ready;
    ready.set_value(std::move(art));
    art_ = ready.get_future().share();
}

MenuArt::MenuArt(std::shared_future<core::RgbaImage> art) : art_(std::move(art)) {}

const core::RgbaImage& MenuArt::resized_for(const render::Canvas& canvas) {
    const CanvasSize size{canvas.scale(), canvas.width(), canvas.height()};
    auto found = resized_.find(size);
    if (found == resized_.end()) {
        core::RgbaImage image = core::lanczos_fill(art(), static_cast<std::uint32_t>(canvas.width()),
                                                   static_cast<std::uint32_t>(canvas.height()));
        // Frames are opaque whatever the artwork's alpha; storing it so lets
        // the artwork's pixels be copied whole.
        make_opaque(image);
        found = resized_.emplace(size, std::move(image)).first;
    }
    return found->second;
}

std::vector<std::uint8_t> MenuArt::compose(const render::Canvas& canvas, const assets::Palette& palette,
                                           bool scanlines) {
    std::vector<std::uint8_t> out;
    compose_into(canvas, palette, scanlines, out);
    return out;
}

void MenuArt::compose_into(const render::Canvas& canvas, const assets::Palette& palette, bool scanlines,
                           std::vector<std::uint8_t>& out) {
    const core::RgbaImage& art = resized_for(canvas);
    out.resize(art.pixels.size());
    const std::size_t width = canvas.width();

    // Whole opaque pixels, written four bytes at a time.
    std::array<Word, 256> colours;
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = word(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
    std::array<Word, fixed_colours.size()> fixed;
    for (std::size_t i = 0; i < fixed.size(); ++i) fixed[i] = word(fixed_colours[i][0], fixed_colours[i][1], fixed_colours[i][2]);
    const Word black_word = word(0, 0, 0);

    std::optional<std::pair<std::size_t, std::size_t>> origin;
    if (briefing_) origin = briefing_origin(canvas);
    const core::RgbaImage* strip = briefing_ && origin ? &briefing_->image : nullptr;
    // A run of the briefing code: the briefing over the artwork, placed at
    // the origin; black elsewhere and without a briefing. An opaque briefing
    // pixel is copied, which is what the blend gives it.
    auto briefing_run = [&](std::uint8_t* pixel, const std::uint8_t* behind, std::size_t x, std::size_t y,
                            std::size_t count) {
        std::size_t shown = 0;
        const std::uint8_t* b = nullptr;
        if (strip) {
            // The origin is the smallest column and row, so both differences
            // are non-negative.
            const std::size_t bx = x - origin->first;
            const std::size_t by = y - origin->second;
            if (bx < strip->width && by < strip->height) {
                shown = std::min(count, strip->width - bx);
                b = strip->pixels.data() + (by * strip->width + bx) * channels;
            }
        }
        for (std::size_t i = 0; i < shown * channels; i += channels) {
            const std::uint32_t a = b[i + 3];
            if (a == opaque) {
                std::memcpy(pixel + i, b + i, channels);
                continue;
            }
            for (std::size_t c = 0; c < 3; ++c) {
                pixel[i + c] = static_cast<std::uint8_t>((behind[i + c] * (255 - a) + b[i + c] * a) / 255);
            }
            pixel[i + 3] = opaque;
        }
        fill(pixel + shown * channels, count - shown, black_word);
    };

    for (std::size_t y = 0; y < canvas.height(); ++y) {
        const std::uint16_t* row = canvas.row(y).data();
        const std::uint8_t* art_line = art.pixels.data() + y * width * channels;
        std::uint8_t* line = out.data() + y * width * channels;
        // Menus paint in runs of one value: each run is filled by its kind.
        for (std::size_t x = 0; x < width;) {
            const std::uint16_t v = row[x];
            const std::size_t end = scan(row, x + 1, width, v, false);
            std::uint8_t* pixel = line + x * channels;
            const std::uint8_t* behind = art_line + x * channels;
            const std::size_t count = end - x;
            if (v == code_artwork) {
                std::memcpy(pixel, behind, count * channels);
            } else if (v < code_artwork || v > code_briefing) {
                fill(pixel, count, colours[std::min<std::uint16_t>(v, render::last_palette_index)]);
            } else if (v <= code_tint_amber) {
                tint_run(pixel, behind, count, v - code_tint_night);
            } else if (v < code_briefing) {
                fill(pixel, count, fixed[v - code_pale]);
            } else {
                briefing_run(pixel, behind, x, y, count);
            }
            x = end;
        }
        if (scanlines && y % (3 * canvas.scale()) == 2 * canvas.scale()) {
            for (std::size_t i = 0; i < width * channels; i += channels) {
                line[i] >>= 1;
                line[i + 1] >>= 1;
                line[i + 2] >>= 1;
            }
        }
    }
}

core::RgbaImage MenuArt::sidebars() const {
    core::RgbaImage panel = core::lanczos_fill(art(), sidebar_width, sidebar_height);
    for (std::size_t i = 0; i < panel.pixels.size(); i += channels) {
        std::uint8_t* pixel = panel.pixels.data() + i;
        store(pixel, word(sidebar_dimmed[pixel[0]], sidebar_dimmed[pixel[1]], sidebar_dimmed[pixel[2]]));
    }
    return panel;
}

void MenuArt::set_briefing(std::string key, const core::RgbaImage& strip, std::uint32_t cells,
                           std::size_t display_scale) {
    if (cells == 0 || strip.width % cells != 0) throw core::Error("invalid briefing strip");
    if (display_scale < 1 || display_scale > max_briefing_scale) throw core::Error("invalid briefing display scale");
    if (strip.width == 0 || strip.height == 0) throw core::Error("empty briefing image");
    const auto s = static_cast<std::uint32_t>(display_scale);
    core::RgbaImage image = core::lanczos_fill(strip, core::PixelRect{0, 0, strip.width / cells, strip.height},
                                               briefing_width * s, briefing_height * s);
    briefing_ = Briefing{std::move(key), std::move(image)};
}

}  // namespace menu_art
