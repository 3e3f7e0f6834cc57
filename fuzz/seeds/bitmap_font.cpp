// The small legible font, and one with absent glyphs.
#include "seeds.hpp"
#include "synthetic/font_file.hpp"

namespace fuzz_seeds {

void seeds_bitmap_font(Seeds& seeds) {
    seeds.add(synthetic::small_font().bytes());
    synthetic::FontFile font;
    font.height = 2;
    font.glyph('A', 2, {1, 2, 3, 4}).absent(' ', 3).glyph(255, 1, {0, 9});
    seeds.add(font.bytes());
}

}  // namespace fuzz_seeds
