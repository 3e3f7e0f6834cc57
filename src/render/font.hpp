#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "assets/sprite.hpp"
#include "render/canvas.hpp"

namespace render {

// A font entry: the height (signed 32-bit), 256 glyph offsets (16-bit,
// relative to the bitmaps), 256 widths (8-bit), then the bitmaps.
inline constexpr std::size_t font_glyph_count = 256;
inline constexpr std::size_t font_offsets_at = 4;
inline constexpr std::size_t font_widths_at = font_offsets_at + 2 * font_glyph_count;
inline constexpr std::size_t font_bitmaps_at = font_widths_at + font_glyph_count;
inline constexpr std::int32_t font_max_height = 64;
// An offset with this bit set marks an absent glyph.
inline constexpr std::uint16_t font_absent_bit = 0x8000;

// The glyph indices one character draws as: most characters one glyph, the
// ellipsis three full stops.
struct GlyphRun {
    std::array<std::uint8_t, 3> glyphs{};
    std::uint8_t count = 0;

    auto begin() const { return glyphs.begin(); }
    auto end() const { return glyphs.begin() + count; }
};

// Typographic dashes and quotes as their plain forms, control characters and
// the no-break space as a space, other characters below U+0100 as
// themselves, everything else as "?".
GlyphRun glyphs_of(char32_t c);

// One of the game's 256-glyph bitmap fonts, measured in logical pixels.
struct BitmapFont {
    // Glyph i: widths[i] x height, byte 0 transparent (256); empty if absent.
    std::array<std::optional<assets::Sprite>, font_glyph_count> glyphs;
    // Advance widths, kept for absent glyphs too.
    std::array<std::uint8_t, font_glyph_count> widths{};
    std::size_t height = 0;

    // Fails with "truncated 32-bit field", "invalid bitmap font" or
    // "truncated font glyph {}" (the first such glyph).
    static BitmapFont decode(std::span<const std::uint8_t> bytes);

    // Draws UTF-8 text with the top-left of its first glyph at logical (x, y).
    // Colour 0 or 1 keeps the glyphs' own indices, colour c up to 256 adds
    // c - 1 (capped at 255), a colour above 256 paints the glyph shapes in
    // that value. An invalid UTF-8 sequence draws as "?". Drawing stops after
    // the glyph that takes the pen past the canvas's logical width - 6.
    void text(Canvas& canvas, std::int32_t x, std::int32_t y, std::string_view text, std::uint16_t colour) const;

    // The advance `text` uses: widths[g] + 1 summed over the glyphs.
    std::size_t text_width(std::string_view text) const;
};

}  // namespace render
