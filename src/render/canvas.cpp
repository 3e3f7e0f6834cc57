/*
 * Draws into a row-major buffer of 16-bit palette values and converts it to RGBA bytes. Logical
 * coordinates pass through to_canvas, which multiplies by the scale and saturates at far_away, so
 * fill and overlap can clip with plain 64-bit arithmetic. fill clips a rectangle, while blit and
 * shade go through each_overlap, which uses overlap to find the sprite's visible columns and rows
 * and skips malformed sprites. rgba_into looks each pixel up in two 256-entry tables built from
 * the palette, one at full brightness and one halved for scanline rows.
 */
#include "render/canvas.hpp"

#include <algorithm>
#include <cstring>

#include "core/wrapping.hpp"

namespace render {

namespace {

// Beyond this distance from the origin a position is off any canvas that can
// exist, so clipping may add sizes to it without overflow.
constexpr std::int64_t far_away = std::int64_t{1} << 62;

// The part of a sprite placed at (x, y) that lies on the canvas: sprite
// columns [c0, c1) and rows [r0, r1); empty when nothing shows.
struct Overlap {
    std::size_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    bool empty() const { return c0 >= c1 || r0 >= r1; }
};

Overlap overlap(const assets::Sprite& sprite, std::int64_t x, std::int64_t y, std::size_t width,
                std::size_t height) {
    if (!well_formed(sprite) || sprite.pixels.empty()) return {};
    const auto w = static_cast<std::int64_t>(width);
    const auto h = static_cast<std::int64_t>(height);
    // A position at or beyond -far_away is dropped, so that -x cannot overflow and w - x stays in
    // range.
    if (x >= w || y >= h || x <= -far_away || y <= -far_away) return {};
    const auto sw = static_cast<std::int64_t>(sprite.width);
    const auto sh = static_cast<std::int64_t>(sprite.height);
    // Example: a 16-wide sprite at x = -4 on a 320-wide canvas shows columns [4, 16); at x = 310
    // it shows [0, 10).
    const std::int64_t c0 = std::max<std::int64_t>(0, -x);
    const std::int64_t c1 = std::min(sw, w - x);
    const std::int64_t r0 = std::max<std::int64_t>(0, -y);
    const std::int64_t r1 = std::min(sh, h - y);
    if (c0 >= c1 || r0 >= r1) return {};
    return {static_cast<std::size_t>(c0), static_cast<std::size_t>(c1), static_cast<std::size_t>(r0),
            static_cast<std::size_t>(r1)};
}

}  // namespace

std::int64_t to_canvas(std::int64_t v, std::size_t scale) {
    // Capping the scale at far_away keeps the cast to signed 64 bits positive.
    const auto s = static_cast<std::int64_t>(std::min<std::size_t>(scale, far_away));
    const auto product = core::checked_mul(v, s);
    // When checked_mul yields no value the result saturates on the side of v's sign, so a huge
    // negative coordinate stays off the left or top.
    if (!product) return v < 0 ? -far_away : far_away;
    return std::clamp(*product, -far_away, far_away);
}

bool well_formed(const assets::Sprite& sprite) {
    // A width x height that overflows counts as malformed rather than wrapping to a small count
    // that could match the pixels.
    const auto count = core::checked_mul(sprite.width, sprite.height);
    return count && *count == sprite.pixels.size();
}

Canvas::Canvas(std::size_t scale) : Canvas(screen_width, screen_height, scale) {}

Canvas::Canvas(std::size_t logical_width, std::size_t logical_height, std::size_t scale)
    : Canvas(logical_width, logical_height, scale, 0) {}

Canvas::Canvas(std::size_t logical_width, std::size_t logical_height, std::size_t scale, std::uint16_t value)
    : width_(logical_width * scale), height_(logical_height * scale), scale_(scale) {
    pixels_.assign(width_ * height_, value);
}

void Canvas::clear(std::uint16_t value) { std::fill(pixels_.begin(), pixels_.end(), value); }

void Canvas::rect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t value) {
    // 64-bit sums: (y + h) x scale cannot overflow for any 32-bit input.
    fill(to_canvas(x, scale_), to_canvas(y, scale_), to_canvas(std::int64_t{x} + w, scale_),
         to_canvas(std::int64_t{y} + h, scale_), value);
}

void Canvas::fill(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, std::uint16_t value) {
    top = std::max<std::int64_t>(0, top);
    bottom = std::min(static_cast<std::int64_t>(height_), bottom);
    // A range that is empty after clamping, such as a rectangle wholly above the canvas, returns
    // before any row is touched.
    if (top >= bottom) return;
    left = std::max<std::int64_t>(0, left);
    right = std::min(static_cast<std::int64_t>(width_), right);
    if (left >= right) return;
    for (auto y = static_cast<std::size_t>(top); y < static_cast<std::size_t>(bottom); ++y) {
        std::uint16_t* line = pixels_.data() + y * width_;
        std::fill(line + left, line + right, value);
    }
}

template <typename Apply>
void Canvas::each_overlap(const assets::Sprite& sprite, std::int64_t x, std::int64_t y, Apply&& apply) {
    const Overlap o = overlap(sprite, x, y, width_, height_);
    if (o.empty()) return;
    for (std::size_t r = o.r0; r < o.r1; ++r) {
        const std::uint16_t* src = sprite.pixels.data() + r * sprite.width;
        std::uint16_t* dst = pixels_.data() + static_cast<std::size_t>(y + static_cast<std::int64_t>(r)) * width_ +
                             static_cast<std::size_t>(x);
        for (std::size_t c = o.c0; c < o.c1; ++c) apply(dst[c], src[c]);
    }
}

void Canvas::blit(const assets::Sprite& sprite, std::int64_t x, std::int64_t y) {
    // A select rather than a branch, so the copy vectorises.
    each_overlap(sprite, x, y, [](std::uint16_t& canvas, std::uint16_t value) {
        canvas = value == nothing ? canvas : value;
    });
}

void Canvas::shade(const assets::Sprite& sprite, std::int64_t x, std::int64_t y, const ShadeTable& table) {
    each_overlap(sprite, x, y, [&table](std::uint16_t& canvas, std::uint16_t value) {
        // Canvas values above 255, such as compositor codes, are left alone, since the table has
        // only 256 entries.
        if (value != nothing && canvas <= last_palette_index) canvas = table[canvas];
    });
}

std::vector<std::uint8_t> Canvas::rgba(const assets::Palette& palette, bool scanlines) const {
    std::vector<std::uint8_t> out;
    rgba_into(palette, scanlines, out);
    return out;
}

void Canvas::rgba_into(const assets::Palette& palette, bool scanlines, std::vector<std::uint8_t>& out) const {
    // The vector holds exactly width x height pixels of four bytes each, so its pitch is 4 x
    // width.
    out.resize(pixels_.size() * 4);
    rgba_into(palette, scanlines, out.data(), 4 * width_);
}

void Canvas::rgba_into(const assets::Palette& palette, bool scanlines, std::uint8_t* out, std::size_t pitch) const {
    // Each colour as the four bytes it is stored as.
    std::array<std::uint32_t, 256> plain{};
    std::array<std::uint32_t, 256> dark{};
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const std::uint8_t r = palette[3 * i], g = palette[3 * i + 1], b = palette[3 * i + 2];
        const std::array<std::uint8_t, 4> bright{r, g, b, 255};
        const std::array<std::uint8_t, 4> dim{static_cast<std::uint8_t>(r >> 1), static_cast<std::uint8_t>(g >> 1),
                                              static_cast<std::uint8_t>(b >> 1), 255};
        // Copying the bytes into a 32-bit word keeps red, green, blue, alpha in that memory order
        // whatever the byte order of the machine.
        std::memcpy(&plain[i], bright.data(), 4);
        std::memcpy(&dark[i], dim.data(), 4);
    }
    // Held in locals: the byte stores could otherwise change the members as
    // far as the compiler knows, and it would reload them for every pixel.
    const std::size_t width = width_;
    const std::size_t height = height_;
    // Example: at scale 2 the period is 6 rows and the darkened rows are 4, 10, 16 and so on.
    const std::size_t period = 3 * scale_;
    const std::size_t dark_row = 2 * scale_;
    const std::uint16_t* src = pixels_.data();
    for (std::size_t y = 0; y < height; ++y, src += width) {
        const std::uint32_t* colours = scanlines && y % period == dark_row ? dark.data() : plain.data();
        std::uint8_t* dst = out + y * pitch;
        for (std::size_t x = 0; x < width; ++x) {
            // Clamping to 255 before the lookup keeps every index inside the 256-entry tables.
            const std::uint32_t colour = colours[std::min<std::uint16_t>(src[x], last_palette_index)];
            std::memcpy(dst + 4 * x, &colour, 4);
        }
    }
}

}  // namespace render
