// Font entry bytes into a bitmap font, then text drawn with it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "render/canvas.hpp"
#include "render/font.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto font = render::BitmapFont::decode({data, size});
        // Every glyph holds its own bytes, 0 turned transparent.
        for (std::size_t i = 0; i < render::font_glyph_count; ++i) {
            const auto& glyph = font.glyphs[i];
            if (!glyph) continue;
            const std::size_t offset = data[4 + 2 * i] | std::size_t{data[5 + 2 * i]} << 8;
            if (glyph->width != font.widths[i] || glyph->height != font.height) __builtin_trap();
            for (std::size_t k = 0; k < glyph->pixels.size(); ++k) {
                const std::uint8_t byte = data[render::font_bitmaps_at + offset + k];
                if (glyph->pixels[k] != (byte == 0 ? 256 : byte)) __builtin_trap();
            }
        }
        // The input's tail as text: measured, and drawn where it shows.
        const std::string_view text(reinterpret_cast<const char*>(data) + size / 2, size - size / 2);
        render::Canvas canvas(40, 10, 2);
        font.text(canvas, -3, 1, text, static_cast<std::uint16_t>(size % 300));
        if (font.text_width(text) < text.size() / 4) __builtin_trap();
    } catch (const core::Error&) {
    }
    return 0;
}
