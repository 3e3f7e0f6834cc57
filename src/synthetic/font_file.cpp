/*
 * Builds the game's bitmap font entries in memory and serialises them. `glyph` and `absent` fill a
 * 256-slot table of offsets and widths that point into one shared bitmap buffer. `bytes` then
 * writes the height, offsets, widths and bitmaps in that order. `small_font` fills the table from
 * the 3 x 5 patterns below.
 */
#include "synthetic/font_file.hpp"

#include <cctype>
#include <string_view>

namespace synthetic {

// Every glyph starts absent, and with width 0 until it is set.
FontFile::FontFile() { offsets.fill(0xFFFF); }

FontFile& FontFile::glyph(std::uint8_t index, std::uint8_t width, const std::vector<std::uint8_t>& bitmap) {
    // The offset is the buffer size before appending. Redefining an index appends its bitmap again
    // and leaves the old bytes in place.
    offsets[index] = static_cast<std::uint16_t>(bitmaps.size());
    widths[index] = width;
    bitmaps.insert(bitmaps.end(), bitmap.begin(), bitmap.end());
    return *this;
}

FontFile& FontFile::absent(std::uint8_t index, std::uint8_t width) {
    offsets[index] = 0xFFFF;
    widths[index] = width;
    return *this;
}

Bytes FontFile::bytes() const {
    ByteWriter out;
    // Layout: height, then the 256 offsets, then the 256 widths, then all bitmaps back to back.
    out.i32(height);
    for (const std::uint16_t offset : offsets) out.u16(offset);
    for (const std::uint8_t width : widths) out.u8(width);
    out.bytes(bitmaps);
    return out.take();
}

namespace {

struct Pattern {
    char c;
    std::string_view rows[5];
};

// '#' is ink; every row has the glyph's width.
constexpr Pattern patterns[] = {
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}}, {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'C', {".##", "#..", "#..", "#..", ".##"}}, {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', {"###", "#..", "##.", "#..", "###"}}, {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'G', {".##", "#..", "#.#", "#.#", ".##"}}, {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {'I', {"###", ".#.", ".#.", ".#.", "###"}}, {'J', {"..#", "..#", "..#", "#.#", ".#."}},
    {'K', {"#.#", "#.#", "##.", "#.#", "#.#"}}, {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'M', {"#.#", "###", "###", "#.#", "#.#"}}, {'N', {"##.", "#.#", "#.#", "#.#", "#.#"}},
    {'O', {".#.", "#.#", "#.#", "#.#", ".#."}}, {'P', {"##.", "#.#", "##.", "#..", "#.."}},
    {'Q', {".#.", "#.#", "#.#", "##.", ".##"}}, {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    {'S', {".##", "#..", ".#.", "..#", "##."}}, {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {'U', {"#.#", "#.#", "#.#", "#.#", "###"}}, {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    {'W', {"#.#", "#.#", "###", "###", "#.#"}}, {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
    {'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}}, {'Z', {"###", "..#", ".#.", "#..", "###"}},
    {'0', {"###", "#.#", "#.#", "#.#", "###"}}, {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"##.", "..#", ".#.", "#..", "###"}}, {'3', {"##.", "..#", ".#.", "..#", "##."}},
    {'4', {"#.#", "#.#", "###", "..#", "..#"}}, {'5', {"###", "#..", "##.", "..#", "##."}},
    {'6', {".##", "#..", "###", "#.#", "###"}}, {'7', {"###", "..#", ".#.", ".#.", ".#."}},
    {'8', {"###", "#.#", "###", "#.#", "###"}}, {'9', {"###", "#.#", "###", "..#", "##."}},
    {'.', {".", ".", ".", ".", "#"}},           {',', {".", ".", ".", "#", "#"}},
    {'!', {"#", "#", "#", ".", "#"}},           {':', {".", "#", ".", "#", "."}},
    {'\'', {"#", "#", ".", ".", "."}},          {'"', {"#.#", "#.#", "...", "...", "..."}},
    {'-', {"...", "...", "###", "...", "..."}}, {'?', {"##.", "..#", ".#.", "...", ".#."}},
};

}  // namespace

FontFile small_font() {
    FontFile font;
    for (const Pattern& p : patterns) {
        std::vector<std::uint8_t> bitmap;
        for (std::uint8_t r = 0; r < 5; ++r) {
            // '#' becomes 1 + r, so row 0 uses index 1 and row 4 index 5; '.' becomes 0,
            // transparent.
            for (const char cell : p.rows[r]) bitmap.push_back(cell == '#' ? static_cast<std::uint8_t>(1 + r) : 0);
        }
        // The width is taken from the first row, and every row of a pattern has that width.
        const auto width = static_cast<std::uint8_t>(p.rows[0].size());
        font.glyph(static_cast<std::uint8_t>(p.c), width, bitmap);
        if (std::isupper(static_cast<unsigned char>(p.c))) {
            // Lower case shares the capital's bitmap.
            const auto lower = static_cast<std::uint8_t>(std::tolower(static_cast<unsigned char>(p.c)));
            // The lower case slot points at the capital's bytes; no second bitmap is appended.
            font.offsets[lower] = font.offsets[static_cast<std::uint8_t>(p.c)];
            font.widths[lower] = width;
        }
    }
    // Set last, since the space has no pattern; it only advances the pen.
    font.absent(' ', 3);
    return font;
}

}  // namespace synthetic
