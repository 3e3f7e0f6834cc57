#pragma once

#include <cstdint>
#include <vector>

#include "core/rgba_image.hpp"

// Lanczos-3 resampling of RGBA images. Every resized picture of the engine
// (menu artwork, briefing pictures, HD frames) goes through these, so one
// convention holds everywhere and results can be cached and compared:
//
// - Separable: a horizontal pass writes a single-precision intermediate, a
//   vertical pass reads it.
// - Centre-aligned: source pixel j covers [j, j + 1); output pixel i of n over
//   a source window [x0, x0 + w) samples the point c = x0 + (i + 0.5) * w / n.
// - Kernel L(t) = sinc(t) * sinc(t / 3) for |t| < 3, L(0) = 1, sinc(u) =
//   sin(pi u) / (pi u). When shrinking (w > n) it is widened by f = w / n:
//   tap j weighs L((j + 0.5 - c) / f).
// - Clamped edges: a tap outside the image (or the region given) takes the
//   nearest edge pixel of it.
// - Weights are computed and summed in double, normalised to sum 1 and then
//   stored as float; sums run over the taps in ascending source order.
// - The four channels are filtered independently, alpha included (straight
//   alpha, as decoded).
// - Each result is clamped to 0..255 and rounded to nearest, halves away
//   from zero.
// - An axis whose window is whole pixels of the output's own length is copied
//   unchanged; an equal-size resize is an exact copy.
namespace core {

// The kernel: L(0) = 1, L(t) = sinc(t) * sinc(t / 3) for 0 < |t| < 3, else 0.
double lanczos3_kernel(double t);

// A filtered channel value as a byte: clamped to 0..255, rounded to nearest
// with halves away from zero; NaN gives 0.
inline std::uint8_t filtered_byte(float v) {
    v = v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f;
    const auto whole = static_cast<std::uint32_t>(v);
    return static_cast<std::uint8_t>(whole + static_cast<std::uint32_t>(v - static_cast<float>(whole) >= 0.5f));
}

// The whole image resampled to width x height. Fails with "invalid RGBA
// image" when the pixel count is not width x height x 4 and with "cannot
// resize an empty image" for a source without pixels and a target with them.
RgbaImage lanczos_resize(const RgbaImage& source, std::uint32_t width, std::uint32_t height);

// The same into `pixels`, whose memory serves again: a large picture
// resampled after another needs no fresh pages from the system. What it
// held is replaced.
RgbaImage lanczos_resize(const RgbaImage& source, std::uint32_t width, std::uint32_t height,
                         std::vector<std::uint8_t> pixels);

// The region of the source resampled to width x height; taps beyond the
// region take its edge pixels, so nothing outside it bleeds in. Fails as
// above and with "resize region exceeds its image".
RgbaImage lanczos_resize(const RgbaImage& source, PixelRect region, std::uint32_t width, std::uint32_t height);

// Resize to fill: the picture scaled by one factor, the smallest that covers
// width x height, and its centre cut out. Taps beyond the cut-out read the
// picture around it.
RgbaImage lanczos_fill(const RgbaImage& source, std::uint32_t width, std::uint32_t height);

// The same for a region of the source, which alone is read.
RgbaImage lanczos_fill(const RgbaImage& source, PixelRect region, std::uint32_t width, std::uint32_t height);

}  // namespace core
