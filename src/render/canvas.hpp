#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "assets/palette.hpp"
#include "assets/sprite.hpp"

namespace render {

// What each palette index becomes under a shadow or a glow.
using ShadeTable = std::array<std::uint8_t, 256>;

// The game's logical screen.
inline constexpr std::size_t screen_width = 320;
inline constexpr std::size_t screen_height = 200;

// Pixel values beside the palette indices 0 to 255: 256 is nothing
// (transparent in sprites, the menu artwork on menu frames); 257 to 264 are
// codes for the menu compositor; any value above 255 converts as entry 255.
inline constexpr std::uint16_t nothing = assets::transparent;
inline constexpr std::uint16_t last_palette_index = 255;

// A logical coordinate in canvas pixels: v x scale, saturated far beyond any
// canvas so that clipping sees absurd input as off the canvas.
std::int64_t to_canvas(std::int64_t v, std::size_t scale);

// Whether the sprite holds exactly width x height pixels; drawing skips one
// that does not rather than read past its pixels.
bool well_formed(const assets::Sprite& sprite);

// One frame of palette values, row-major: a logical picture of any size, each
// logical pixel `scale` x `scale` canvas pixels. Positions handed to `rect`
// are logical; those handed to `blit` and `shade` are canvas pixels.
class Canvas {
public:
    // The 320 x 200 screen at `scale`, every pixel 0; scale 0 is empty.
    explicit Canvas(std::size_t scale);
    Canvas(std::size_t logical_width, std::size_t logical_height, std::size_t scale);
    // The same, every pixel `value`: one pass over the pixels instead of two.
    Canvas(std::size_t logical_width, std::size_t logical_height, std::size_t scale, std::uint16_t value);

    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }
    std::size_t scale() const { return scale_; }
    std::size_t logical_width() const { return scale_ == 0 ? 0 : width_ / scale_; }
    std::size_t logical_height() const { return scale_ == 0 ? 0 : height_ / scale_; }

    std::span<std::uint16_t> pixels() { return pixels_; }
    std::span<const std::uint16_t> pixels() const { return pixels_; }
    std::uint16_t at(std::size_t x, std::size_t y) const { return pixels_[y * width_ + x]; }
    std::span<std::uint16_t> row(std::size_t y) { return std::span(pixels_).subspan(y * width_, width_); }
    std::span<const std::uint16_t> row(std::size_t y) const {
        return std::span(pixels_).subspan(y * width_, width_);
    }

    void clear(std::uint16_t value);

    // Fills the logical rectangle, clipped; a negative or zero size draws
    // nothing.
    void rect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t value);

    // Fills canvas columns [left, right) of rows [top, bottom), clipped.
    void fill(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, std::uint16_t value);

    // Copies every sprite pixel other than 256 with the sprite's top-left at
    // canvas pixel (x, y), clipped per pixel. A sprite whose pixel count is
    // not width x height draws nothing.
    void blit(const assets::Sprite& sprite, std::int64_t x, std::int64_t y);

    // Under every sprite pixel other than 256, a canvas value of 255 or less
    // becomes table[value]; the sprite's own values only shape the area.
    void shade(const assets::Sprite& sprite, std::int64_t x, std::int64_t y, const ShadeTable& table);

    // Four bytes per pixel (red, green, blue, 255) through the palette, values
    // above 255 as entry 255. With scanlines, the row r with
    // r mod (3 x scale) = 2 x scale of every 3 x scale rows is halved.
    std::vector<std::uint8_t> rgba(const assets::Palette& palette, bool scanlines) const;
    // The same into `out`, resized to fit, so a frame loop reuses its storage.
    void rgba_into(const assets::Palette& palette, bool scanlines, std::vector<std::uint8_t>& out) const;
    // The same into rows `pitch` bytes apart (at least 4 x width) from `out`,
    // such as a locked texture's.
    void rgba_into(const assets::Palette& palette, bool scanlines, std::uint8_t* out, std::size_t pitch) const;

    friend bool operator==(const Canvas&, const Canvas&) = default;

private:
    // Calls apply(canvas pixel, sprite value) for every pixel of the sprite
    // placed at (x, y) that lies on the canvas, row by row.
    template <typename Apply>
    void each_overlap(const assets::Sprite& sprite, std::int64_t x, std::int64_t y, Apply&& apply);

    std::vector<std::uint16_t> pixels_;
    std::size_t width_ = 0;
    std::size_t height_ = 0;
    std::size_t scale_ = 0;
};

}  // namespace render
