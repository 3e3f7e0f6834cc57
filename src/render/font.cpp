/*
 * Maps Unicode text to glyph indices of a 256-glyph bitmap font, decodes such fonts from bytes,
 * and draws or measures text. for_each_glyph decodes UTF-8 code points and expands each through
 * glyphs_of, stopping as soon as the visitor returns false. text uses that stop at the right
 * margin, and text_width never stops. decode reads the header tables and turns each present glyph
 * into a sprite with byte 0 transparent; text paints each glyph pixel as a scale-sized block with
 * fill.
 */
#include "render/font.hpp"

#include <algorithm>

#include "assets/fields.hpp"
#include "core/error.hpp"
#include "core/text.hpp"

namespace render {

namespace {

constexpr std::uint8_t hyphen = '-';
constexpr std::uint8_t apostrophe = '\'';
constexpr std::uint8_t double_quote = '"';
constexpr std::uint8_t full_stop = '.';
constexpr std::uint8_t space = ' ';
constexpr std::uint8_t question_mark = '?';

// The glyphs of every character of `text`, in order.
template <typename Visit>
void for_each_glyph(std::string_view text, Visit&& visit) {
    std::size_t at = 0;
    while (at < text.size()) {
        for (const std::uint8_t g : glyphs_of(core::next_code_point(text, at))) {
            if (!visit(g)) return;
        }
    }
}

}  // namespace

GlyphRun glyphs_of(char32_t c) {
    const auto one = [](std::uint8_t g) { return GlyphRun{{g, 0, 0}, 1}; };
    // U+2010 to U+2015 are the Unicode dashes and U+2212 the minus sign, all drawn as a hyphen.
    if ((c >= 0x2010 && c <= 0x2015) || c == 0x2212) return one(hyphen);
    if (c == 0x2018 || c == 0x2019) return one(apostrophe);
    if (c == 0x201C || c == 0x201D) return one(double_quote);
    if (c == 0x2026) return GlyphRun{{full_stop, full_stop, full_stop}, 3};
    // Tested before the c < 0x100 case, so C0 and C1 controls and the no-break space draw as a
    // space, not as their own glyph slots.
    if (c == 0xA0 || c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return one(space);
    if (c < 0x100) return one(static_cast<std::uint8_t>(c));
    return one(question_mark);
}

BitmapFont BitmapFont::decode(std::span<const std::uint8_t> bytes) {
    const std::int32_t height = assets::i32_at(bytes, 0);
    // The size check ensures the offset and width tables are present, so the header reads in the
    // loop stay in bounds.
    if (height < 1 || height > font_max_height || bytes.size() < font_bitmaps_at) {
        throw core::Error("invalid bitmap font");
    }
    BitmapFont font;
    font.height = static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < font_glyph_count; ++i) {
        const std::uint16_t offset = assets::u16_at(bytes, font_offsets_at + 2 * i);
        const std::uint8_t width = bytes[font_widths_at + i];
        font.widths[i] = width;
        if ((offset & font_absent_bit) != 0 || width == 0) continue;
        const std::size_t start = font_bitmaps_at + offset;
        const std::size_t size = std::size_t{width} * font.height;
        // Example: width 8 at height 12 needs 96 bytes from bitmaps start + offset; a glyph ending
        // past the data fails.
        if (start + size > bytes.size()) throw core::Error::format("truncated font glyph {}", i);
        assets::Sprite glyph{width, font.height, {}};
        glyph.pixels.reserve(size);
        for (const std::uint8_t v : bytes.subspan(start, size)) {
            // Byte 0 becomes the transparent value so drawing skips it; other bytes stay palette
            // indices.
            glyph.pixels.push_back(v == 0 ? assets::transparent : v);
        }
        font.glyphs[i] = std::move(glyph);
    }
    return font;
}

void BitmapFont::text(Canvas& canvas, std::int32_t x, std::int32_t y, std::string_view text,
                      std::uint16_t colour) const {
    const std::size_t s = canvas.scale();
    if (s == 0) return;
    // Colours 0 and 1 both give a shift of 0; colour 5 adds 4 to each glyph index.
    const std::uint16_t shift = colour == 0 ? 0 : static_cast<std::uint16_t>(colour - 1);
    const bool solid = colour > nothing;
    // Six logical pixels short of the canvas width; drawing stops once the pen passes it.
    const std::int64_t limit = static_cast<std::int64_t>(canvas.logical_width()) - 6;
    const std::int64_t top = to_canvas(y, s);
    const auto step = static_cast<std::int64_t>(s);
    std::int64_t pen = x;
    for_each_glyph(text, [&](std::uint8_t g) {
        if (const auto& glyph = glyphs[g]) {
            // Each glyph pixel is an s x s block, as the glyph enlarged by
            // repetition and copied would be.
            const std::int64_t left = to_canvas(pen, s);
            for (std::size_t r = 0; r < glyph->height; ++r) {
                const std::int64_t y0 = top + static_cast<std::int64_t>(r) * step;
                for (std::size_t c = 0; c < glyph->width; ++c) {
                    const std::uint16_t v = glyph->pixels[r * glyph->width + c];
                    if (v == nothing) continue;
                    const std::uint16_t value =
                        solid ? colour : std::min<std::uint16_t>(static_cast<std::uint16_t>(v + shift), last_palette_index);
                    const std::int64_t x0 = left + static_cast<std::int64_t>(c) * step;
                    canvas.fill(x0, y0, x0 + step, y0 + step, value);
                }
            }
        }
        // The pen advances for absent glyphs too, by the stored width plus one pixel of spacing.
        pen += widths[g] + 1;
        // Returning false ends for_each_glyph, so the glyph that crosses the limit is drawn and no
        // later one.
        return pen <= limit;
    });
}

std::size_t BitmapFont::text_width(std::string_view text) const {
    std::size_t width = 0;
    for_each_glyph(text, [&](std::uint8_t g) {
        // Every glyph counts, with no margin, so the result can exceed the width text actually
        // draws.
        width += std::size_t{widths[g]} + 1;
        return true;
    });
    return width;
}

}  // namespace render
