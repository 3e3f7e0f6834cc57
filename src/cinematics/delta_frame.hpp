#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assets/sprite.hpp"

// AGX animations: every frame is a catalog entry of spans that overwrite runs
// of a 320 x 200 picture of palette indices; the first frame of an animation
// starts with a byte that fills the whole picture.
namespace cinematics {

inline constexpr std::size_t picture_width = 320;
inline constexpr std::size_t picture_height = 200;
inline constexpr std::size_t picture_pixels = picture_width * picture_height;
// A frame may carry at most this many spans.
inline constexpr std::size_t max_spans = 64000;
// Marker, an unread word, offset and length: four 16-bit fields.
inline constexpr std::size_t span_header_size = 8;

struct Span {
    std::uint64_t offset = 0;  // first pixel, row-major: 320 x row + column
    std::vector<std::uint8_t> pixels;

    friend bool operator==(const Span&, const Span&) = default;
};

struct DeltaFrame {
    std::vector<Span> spans;          // in file order
    std::optional<std::uint8_t> fill;  // the first frame's fill byte

    // Parses one frame; `has_fill` for the first frame of an animation.
    // Throws "missing cinematic fill byte", "truncated AGX span header",
    // "AGX span exceeds 320x200 canvas", "truncated AGX span pixels" or "too
    // many AGX spans". Bytes after the terminating header are ignored.
    static DeltaFrame decode(std::span<const std::uint8_t> bytes, bool has_fill);

    // Paints the frame: the fill first, then every span in order. Throws
    // "AGX requires original 320x200 canvas", touching nothing, unless the
    // picture is 320 x 200 with 64000 pixels, and "AGX span exceeds 320x200
    // canvas", touching nothing, for a span built by hand that runs past it.
    void apply(assets::Sprite& picture) const;

    friend bool operator==(const DeltaFrame&, const DeltaFrame&) = default;
};

}  // namespace cinematics
