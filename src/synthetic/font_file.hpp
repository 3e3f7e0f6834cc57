#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "synthetic/bytes.hpp"

// Writer of the game's 256-glyph bitmap font entries.
namespace synthetic {

struct FontFile {
    std::int32_t height = 5;
    // Offsets into the bitmaps; 0xFFFF marks an absent glyph.
    std::array<std::uint16_t, 256> offsets;
    std::array<std::uint8_t, 256> widths{};
    Bytes bitmaps;

    FontFile();
    // Appends the glyph's width x height bitmap (row-major, 0 transparent)
    // and points glyph `index` at it.
    FontFile& glyph(std::uint8_t index, std::uint8_t width, const std::vector<std::uint8_t>& bitmap);
    // An absent glyph that still advances the pen.
    FontFile& absent(std::uint8_t index, std::uint8_t width);
    Bytes bytes() const;
};

// A legible 3 x 5 font for pictures: A to Z (lower case too), 0 to 9 and
// some punctuation; row r of every glyph uses palette index 1 + r, so
// recolouring shows. The space is absent, 3 wide.
FontFile small_font();

}  // namespace synthetic
