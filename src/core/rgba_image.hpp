#pragma once

#include <cstdint>
#include <vector>

namespace core {

// 8-bit RGBA with straight (not premultiplied) alpha, rows from the top.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4

    friend bool operator==(const RgbaImage&, const RgbaImage&) = default;
};

// A rectangle of whole pixels of an image.
struct PixelRect {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

}  // namespace core
