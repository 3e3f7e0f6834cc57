#include "menu_art/menu_art.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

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

void check_art(const core::RgbaImage& art) {
    if (art.width == 0 || art.height == 0 ||
        art.pixels.size() != std::size_t{art.width} * art.height * channels) {
        throw core::Error("invalid menu artwork");
    }
}

void make_opaque(core::RgbaImage& image) {
    for (std::size_t i = channels - 1; i < image.pixels.size(); i += channels) image.pixels[i] = opaque;
}

// The smallest column and the smallest row holding the briefing code, each
// taken on its own; nothing when the canvas has none.
std::optional<std::pair<std::size_t, std::size_t>> briefing_origin(const render::Canvas& canvas) {
    std::optional<std::pair<std::size_t, std::size_t>> origin;
    for (std::size_t y = 0; y < canvas.height(); ++y) {
        const auto row = canvas.row(y);
        // A branch-free test first: most rows hold no briefing at all.
        bool any = false;
        for (const std::uint16_t v : row) any |= v == code_briefing;
        if (!any) continue;
        const auto x = static_cast<std::size_t>(std::find(row.begin(), row.end(), code_briefing) - row.begin());
        if (!origin) {
            origin.emplace(x, y);
        } else {
            origin->first = std::min(origin->first, x);
        }
    }
    return origin;
}

}  // namespace

MenuArt MenuArt::bundled() {
    try {
        return MenuArt(assets::decode_png(bundled_png()));
    } catch (core::Error& error) {
        error.context("bundled menu artwork is a checked PNG");
        throw;
    }
}

MenuArt::MenuArt(core::RgbaImage art) : art_(std::move(art)) { check_art(art_); }

const core::RgbaImage& MenuArt::resized_for(const render::Canvas& canvas) {
    const CanvasSize size{canvas.scale(), canvas.width(), canvas.height()};
    auto found = resized_.find(size);
    if (found == resized_.end()) {
        core::RgbaImage image = core::lanczos_fill(art_, static_cast<std::uint32_t>(canvas.width()),
                                                   static_cast<std::uint32_t>(canvas.height()));
        // Frames are opaque whatever the artwork's alpha; storing it so lets
        // a frame start as a plain copy.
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
    out.assign(art.pixels.begin(), art.pixels.end());
    const std::size_t width = canvas.width();

    std::optional<std::pair<std::size_t, std::size_t>> origin;
    if (briefing_) origin = briefing_origin(canvas);

    auto put = [](std::uint8_t* pixel, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        pixel[0] = r;
        pixel[1] = g;
        pixel[2] = b;
    };
    for (std::size_t y = 0; y < canvas.height(); ++y) {
        const auto row = canvas.row(y);
        std::uint8_t* line = out.data() + y * width * channels;
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint16_t v = row[x];
            if (v == code_artwork) continue;
            std::uint8_t* pixel = line + x * channels;
            if (v < code_artwork || v > code_briefing) {
                const std::size_t entry = std::min<std::size_t>(v, render::last_palette_index);
                put(pixel, palette[3 * entry], palette[3 * entry + 1], palette[3 * entry + 2]);
            } else if (v <= code_tint_amber) {
                const TintTable& table = tint_tables[v - code_tint_night];
                put(pixel, table[0][pixel[0]], table[1][pixel[1]], table[2][pixel[2]]);
            } else if (v < code_briefing) {
                const Rgb& c = fixed_colours[v - code_pale];
                put(pixel, c[0], c[1], c[2]);
            } else {
                const core::RgbaImage* image = briefing_ && origin ? &briefing_->image : nullptr;
                // The origin is the smallest column and row, so both
                // differences are non-negative.
                const std::size_t bx = image ? x - origin->first : 0;
                const std::size_t by = image ? y - origin->second : 0;
                if (!image || bx >= image->width || by >= image->height) {
                    put(pixel, 0, 0, 0);
                    continue;
                }
                const std::uint8_t* b = image->pixels.data() + (by * image->width + bx) * channels;
                const std::uint32_t a = b[3];
                for (std::size_t c = 0; c < 3; ++c) {
                    pixel[c] = static_cast<std::uint8_t>((pixel[c] * (255 - a) + b[c] * a) / 255);
                }
            }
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
    core::RgbaImage panel = core::lanczos_fill(art_, sidebar_width, sidebar_height);
    for (std::size_t i = 0; i < panel.pixels.size(); i += channels) {
        for (std::size_t c = 0; c < 3; ++c) {
            panel.pixels[i + c] = static_cast<std::uint8_t>(panel.pixels[i + c] * sidebar_percent / 100);
        }
        panel.pixels[i + 3] = opaque;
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
