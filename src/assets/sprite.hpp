#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "assets/palette.hpp"
#include "core/error.hpp"
#include "core/rgba_image.hpp"

namespace assets {

using RgbaImage = core::RgbaImage;

// The pixel value of a transparent pixel; 0 to 255 are palette indices.
inline constexpr std::uint16_t transparent = 256;

// Largest game picture: at most 4096 on a side and 1048576 pixels.
inline constexpr std::int32_t max_picture_side = 4096;
inline constexpr std::int64_t max_picture_pixels = 1048576;

// A palette-index picture, row-major from the top.
struct Sprite {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<std::uint16_t> pixels;

    // Decodes a game picture, raw (kind 1) or span-coded (kind 0).
    static Sprite decode(std::span<const std::uint8_t> bytes);
    // width x height transparent pixels; checks nothing.
    static Sprite blank(std::size_t width, std::size_t height);
    // A PNG file (see checked_png) mapped onto the first 240 palette colours.
    static Sprite png(const std::filesystem::path& path, const Palette& palette);
    // An RGBA image mapped as `png` does.
    static Sprite from_rgba(const RgbaImage& image, const Palette& palette);

    friend bool operator==(const Sprite&, const Sprite&) = default;
};

}  // namespace assets
