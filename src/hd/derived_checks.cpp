/*
 * Checks the alpha channel of a derived RGBA frame. A frame whose game picture is transparent must
 * keep a fully transparent pixel, every frame needs a visible pixel, and an aspect-rounded frame
 * must be wholly opaque. Each check throws core::Error at the first rule broken.
 */
#include "hd/derived_checks.hpp"

#include "core/error.hpp"

namespace hd {

namespace {

constexpr std::uint8_t visible_alpha = 128;

template <typename Test>
bool any_alpha(const assets::RgbaImage& image, Test test) {
    // Alpha is the fourth byte of each RGBA pixel, so the scan starts at 3 and steps by 4. An
    // empty image returns false.
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
        if (test(image.pixels[i])) return true;
    }
    return false;
}

}  // namespace

void validate_rgba(const assets::RgbaImage& image, bool transparent) {
    if (transparent && !any_alpha(image, [](std::uint8_t alpha) { return alpha == 0; })) {
        throw core::Error("HD frame needs a transparent background matching its original");
    }
    if (!any_alpha(image, [](std::uint8_t alpha) { return alpha >= visible_alpha; })) {
        throw core::Error("HD frame has no visible pixels");
    }
}

void validate_opaque_rounding(const assets::RgbaImage& image, bool rounding) {
    if (rounding && any_alpha(image, [](std::uint8_t alpha) { return alpha != 255; })) {
        throw core::Error("HD integer-aspect rounding requires a fully opaque source and PNG");
    }
}

}  // namespace hd
