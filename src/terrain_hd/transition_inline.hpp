#pragma once

#include "hd/palette_mapping.hpp"
#include "terrain_hd/terrain_hd.hpp"

// The colour transitions of the compositor's inner loops: the answers of
// TerrainHd::transition and transition_with_palette, with the trivial cases
// and memo hits answered in line. The memo only ever holds answers of the
// mixing step, so a stored entry is the full answer for its (a, b, c).
namespace terrain_hd::inline_steps {

inline std::uint8_t transition(TransitionMemo& memo, std::uint8_t a, std::uint8_t b, std::uint8_t c,
                               const assets::Palette& palette, assets::ColourCells* ordinary) {
    if (a == b || c == 0 || a >= hd::first_fixed_index) return a;
    if (memo.size() == memo_entries) {
        const std::uint16_t entry = memo[std::size_t{a} * 4096 + std::size_t{b} * 16 + c];
        if (entry != memo_unset) return static_cast<std::uint8_t>(entry);
    }
    return TerrainHd::transition(memo, a, b, c, palette, ordinary);
}

inline std::uint8_t transition_with_palette(TransitionMemo& memo, std::uint8_t a, std::uint8_t b, std::uint8_t c,
                                            const assets::Palette& palette, const hd::OriginalPalette* allowed,
                                            assets::ColourCells* ordinary) {
    if (!allowed || a >= hd::first_animated_group || c == 0) return transition(memo, a, b, c, palette, ordinary);
    return TerrainHd::transition_with_palette(memo, a, b, c, palette, allowed, ordinary);
}

}  // namespace terrain_hd::inline_steps
