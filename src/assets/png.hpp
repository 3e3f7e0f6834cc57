#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "core/error.hpp"
#include "core/rgba_image.hpp"

namespace assets {

// Limits on PNG artwork: the codec refuses sides above 4096 and more than
// 64 MiB of allocations; a decoded image may hold at most 4194304 pixels.
inline constexpr std::uint32_t png_max_side = 4096;
inline constexpr std::size_t png_max_alloc = 67108864;
inline constexpr std::uint64_t png_max_pixels = 4194304;

// 8-bit RGBA, rows from the top; the same image type as the resampler's.
using RgbaImage = core::RgbaImage;

struct PngSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Decodes a PNG file (already confined by the caller) to RGBA. The format is
// chosen by the extension alone ("png" in any case, else "mod artwork must be
// PNG"); a file larger than png_max_alloc fails with the codec's text for its
// limits; codec failures keep the codec's text; an image of more pixels than
// allowed fails with "PNG exceeds 4096px". The image data's zlib stream is
// read to its end and its checksum checked, wherever the rows end: a damaged
// one fails with the codec's "IDAT stream error".
RgbaImage checked_png(const std::filesystem::path& path);

// Exactly the decoding and the checks of checked_png, with the same errors,
// but no pixel is kept: rows pass through one scratch row. For callers that
// only prove a file decodes and need its size.
PngSize checked_png_size(const std::filesystem::path& path);

// The same decoding and size check for PNG bytes held in memory.
RgbaImage decode_png(std::span<const std::uint8_t> bytes);

// The same into `pixels`, whose memory serves again: a large picture decoded
// after another needs no fresh pages from the system. What it held is
// replaced.
RgbaImage decode_png(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t> pixels);

// The width and height from a PNG's header alone, within the codec's limits
// (its errors keep their text); no pixel is decoded.
PngSize png_size(std::span<const std::uint8_t> bytes);

// Whether bytes begin with the PNG signature.
bool has_png_signature(std::span<const std::uint8_t> bytes);

// Encodes RGBA as an 8-bit RGBA PNG.
std::vector<std::uint8_t> encode_png(const RgbaImage& image);

}  // namespace assets
