// Palette bytes: only 768 of them convert, each component to a value whose
// upper six bits give it back (capped at 63). The converted palette then
// maps colours: an entry's own colour finds the first entry of that colour
// among 0 to 239, and the cells answer as the plain search does.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "check.hpp"
#include "assets/nearest_colour.hpp"
#include "assets/palette.hpp"
#include "core/error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    assets::Palette palette;
    try {
        palette = assets::decode_palette({data, size});
    } catch (const core::Error&) {
        check(size != assets::palette_bytes);
        return 0;
    }
    check(size == assets::palette_bytes);
    for (std::size_t i = 0; i < size; ++i) check(palette[i] >> 2 == std::min<unsigned>(data[i], 63));

    // A few entries: each one's own colour, and colours beside it in all
    // eight directions.
    // One object across runs, started over for each palette, as a fresh one
    // costs more in memory setup than the checks below.
    static assets::ColourCells cells(palette);
    cells.reset(palette);
    for (std::size_t i = data[0] % 16; i < assets::mappable_colours; i += 16) {
        const std::uint8_t r = palette[3 * i], g = palette[3 * i + 1], b = palette[3 * i + 2];
        const std::uint8_t found = cells(r, g, b);
        check(found <= i && palette[3 * found] == r && palette[3 * found + 1] == g && palette[3 * found + 2] == b);
        for (int corner = 0; corner < 8; ++corner) {
            const auto near = [&](std::uint8_t c, int bit) {
                return static_cast<std::uint8_t>(std::clamp(c + ((corner >> bit & 1) ? 5 : -5), 0, 255));
            };
            const std::uint8_t nr = near(r, 0), ng = near(g, 1), nb = near(b, 2);
            check(cells(nr, ng, nb) == assets::nearest_colour(palette, nr, ng, nb));
        }
    }
    return 0;
}
