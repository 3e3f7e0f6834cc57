// A frame's region of a decoded PNG, as a pack's manifest may describe it
// (whole, crop or atlas cell, any numbers), derived the way the pack derives
// it: either a refusal (core::Error) or a frame of exactly the target size,
// between twice and four times the logical size on each axis. The pack's own
// way, which reads a whole-PNG region in place and makes new pixels in memory
// that held other pictures, gives the same frame or the same refusal.
//
// Input: PNG width and height (1 to 64), logical width and height (1 to 24),
// a mode byte (whole, crop, atlas), four region bytes (crop x, y, width,
// height or grid columns, rows, column, row), the transparency flag, then
// the pixels (RGBA, repeated to fill the image).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "check.hpp"
#include "core/error.hpp"
#include "hd/derivation.hpp"

namespace {

constexpr std::size_t header_bytes = 10;

// The frame, or the refusal's text.
using Derived = std::variant<core::RgbaImage, std::string>;

template <typename Derive>
Derived derived(Derive derive) {
    try {
        return derive();
    } catch (const core::Error& error) {
        return error.what();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < header_bytes) return 0;
    const std::span<const std::uint8_t> bytes(data, size);
    const std::uint32_t png_width = 1 + bytes[0] % 64, png_height = 1 + bytes[1] % 64;
    hd::Frame frame;
    frame.logical_width = 1 + bytes[2] % 24;
    frame.logical_height = 1 + bytes[3] % 24;
    const std::uint8_t mode = bytes[4] % 3;
    if (mode == 1) frame.crop = {{bytes[5], bytes[6], bytes[7], bytes[8]}};
    if (mode == 2) frame.atlas_grid = hd::AtlasGrid{bytes[5], bytes[6], bytes[7], bytes[8]};
    const bool transparent = bytes[9] % 2 == 1;

    core::RgbaImage png{png_width, png_height, std::vector<std::uint8_t>(std::size_t{png_width} * png_height * 4)};
    const auto pixels = bytes.subspan(header_bytes);
    for (std::size_t i = 0; i < png.pixels.size() && !pixels.empty(); ++i) png.pixels[i] = pixels[i % pixels.size()];

    try {
        const hd::SourceSize source = hd::source_size(frame, png_width, png_height);
        const hd::SourceSize target = hd::target_size(frame, source);
        const bool opaque = hd::must_be_opaque(frame, png_width, png_height, transparent);
        const Derived plain = derived([&] {
            return hd::finished_frame(hd::selected_frame(png, frame, target.width, target.height, transparent), target,
                                      transparent, opaque);
        });
        hd::SparePixels spare;
        for (const std::size_t held : {std::size_t{target.width} * target.height * 4, png.pixels.size(), std::size_t{7}}) {
            spare.give(std::vector<std::uint8_t>(held, 0xA5));
        }
        const Derived packed = derived([&] {
            return hd::finished_frame(hd::selected_region(png, frame, target.width, target.height, transparent), png,
                                      target, transparent, opaque, spare);
        });
        check(packed == plain);
        if (!std::holds_alternative<core::RgbaImage>(plain)) return 0;
        const core::RgbaImage& image = std::get<core::RgbaImage>(plain);
        const std::uint64_t lw = frame.logical_width, lh = frame.logical_height;
        check(image.width == target.width && image.height == target.height &&
              image.pixels.size() == std::size_t{image.width} * image.height * 4 && image.width >= 2 * lw &&
              image.height >= 2 * lh && image.width <= 4 * lw && image.height <= 4 * lh);
    } catch (const core::Error&) {
    }
    return 0;
}
