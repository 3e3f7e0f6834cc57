/*
 * Fits text to pixel widths in a bitmap font and finds the nearest palette entry for an RGB
 * colour. `advance` measures a single code point the way the font's `text_width` measures a text,
 * so the width of a prefix is the sum of its characters. `fit_text` cuts one line down and adds an
 * ellipsis. `wrap_text` fills lines greedily word by word and splits only words that cannot fit on
 * a line of their own.
 */
#include <cstdint>
#include <limits>

#include "core/text.hpp"
#include "desktop/host/host.hpp"

namespace desktop {

namespace {

constexpr std::string_view ellipsis = "...";

// The advance of one character, as `text_width` counts it in a text: the
// width of a text is the sum over its characters.
std::int64_t advance(const render::BitmapFont& font, char32_t c) {
    std::int64_t width = 0;
    // A character can map to several glyphs, and each one adds its width plus one pixel: glyphs 5
    // and 3 wide give 10.
    for (const std::uint8_t g : render::glyphs_of(c)) width += std::int64_t{font.widths[g]} + 1;
    return width;
}

std::int64_t width_of(const render::BitmapFont& font, std::string_view text) {
    return static_cast<std::int64_t>(font.text_width(text));
}

}  // namespace

// The palette is stored as consecutive red, green, blue bytes; the match is the smallest squared
// distance in RGB.
std::uint8_t closest(const assets::Palette& palette, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    std::uint8_t best = 0;
    std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < assets::palette_colours; ++i) {
        const std::int64_t dr = std::int64_t{palette[3 * i]} - red;
        const std::int64_t dg = std::int64_t{palette[3 * i + 1]} - green;
        const std::int64_t db = std::int64_t{palette[3 * i + 2]} - blue;
        const std::int64_t distance = dr * dr + dg * dg + db * db;
        // Strictly smaller only: the lowest index wins a tie.
        if (distance < best_distance) {
            best_distance = distance;
            best = static_cast<std::uint8_t>(i);
        }
    }
    return best;
}

std::string fit_text(const render::BitmapFont& font, std::string_view text, std::int64_t max_width) {
    if (width_of(font, text) <= max_width) return std::string(text);
    // Keeps the longest run of whole code points whose width, plus the ellipsis, fits: with a
    // width limit of 20 and an ellipsis 9 wide, the kept text is at most 11 wide. If even the
    // ellipsis alone does not fit, the result is just "...", wider than the limit.
    const std::int64_t tail = width_of(font, ellipsis);
    std::int64_t width = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t next = at;
        // `next_code_point` moves `next` past one code point, so the cut never splits a UTF-8
        // sequence.
        const std::int64_t added = advance(font, core::next_code_point(text, next));
        if (width + added + tail > max_width) break;
        width += added;
        at = next;
    }
    std::string fitted(text.substr(0, at));
    fitted += ellipsis;
    return fitted;
}

std::vector<std::string> wrap_text(const render::BitmapFont& font, std::string_view text, std::int64_t max_width) {
    std::vector<std::string> lines;
    std::string line;
    std::int64_t line_width = 0;
    // Every word after the first on a line adds one space's advance before its own width.
    const std::int64_t space = advance(font, U' ');
    const auto finish_line = [&] {
        lines.push_back(std::move(line));
        line.clear();
        line_width = 0;
    };
    for (const std::string_view word : core::split_white_space(text)) {
        const std::int64_t word_width = width_of(font, word);
        const std::int64_t candidate = line.empty() ? word_width : line_width + space + word_width;
        if (candidate <= max_width) {
            if (!line.empty()) line += ' ';
            line += word;
            line_width = candidate;
            continue;
        }
        // A word that does not fit closes the current line, so it starts on a fresh line before
        // any splitting.
        if (!line.empty()) finish_line();
        // A word wider than a line is broken between characters; a single
        // character wider than a line stands alone.
        std::size_t at = 0;
        while (at < word.size()) {
            const std::size_t start = at;
            const std::int64_t added = advance(font, core::next_code_point(word, at));
            // The split happens only on a non-empty line. The last piece of a split word stays
            // open, so the next word can follow it after a space.
            if (line_width + added > max_width && !line.empty()) finish_line();
            line += word.substr(start, at - start);
            line_width += added;
        }
    }
    // Empty or all-white-space text gives no lines at all.
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

}  // namespace desktop
