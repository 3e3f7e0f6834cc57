#pragma once

#include <vector>

#include "synthetic/writers.hpp"

namespace fuzz_seeds {

// Small PNGs of every colour type and bit depth, with palettes, keyed
// transparency and interlacing.
inline std::vector<synthetic::Bytes> png_images() {
    using synthetic::PngImage;
    auto png = [](std::uint8_t type, std::uint8_t depth, synthetic::Bytes data) {
        PngImage p;
        p.width = 2;
        p.height = 2;
        p.color_type = type;
        p.bit_depth = depth;
        p.data = std::move(data);
        return p;
    };
    PngImage palette = png(3, 8, {1, 0, 0, 1});
    palette.plte = {{10, 20, 30}, {40, 50, 60}};
    palette.trns = {255, 7};
    // Palettes with an entry for every index of their depth, which a PNG
    // proof takes without the codec.
    auto full_palette = [&](std::uint8_t depth, synthetic::Bytes data) {
        PngImage p = png(3, depth, std::move(data));
        for (std::size_t i = 0; i < std::size_t{1} << depth; ++i) {
            p.plte.push_back({static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i), 90});
        }
        return p.bytes();
    };
    PngImage keyed = png(2, 8, {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6});
    keyed.trns = {0, 4, 0, 5, 0, 6};
    PngImage interlaced = png(6, 8, synthetic::Bytes(16, 0x80));
    interlaced.interlaced = true;
    return {
        png(0, 1, {0x80, 0x40}).bytes(),
        png(0, 8, {0, 200, 9, 1}).bytes(),
        png(0, 16, synthetic::Bytes(8, 0x34)).bytes(),
        png(4, 8, {7, 127, 8, 128, 9, 200, 1, 0}).bytes(),
        png(2, 16, synthetic::Bytes(24, 0x12)).bytes(),
        palette.bytes(),
        full_palette(1, {0x40, 0x80}),
        full_palette(4, {0x1F, 0xE2}),
        full_palette(8, {0, 255, 17, 200}),
        keyed.bytes(),
        interlaced.bytes(),
        synthetic::solid_png(3, 3, {9, 8, 7, 255}),
        synthetic::rgba_png(2, 1, {255, 0, 0, 255, 0, 0, 0, 0}),
    };
}

}  // namespace fuzz_seeds
