/*
 * Steps a palette index c/15 of the way towards another by mixing their colours and picking the
 * nearest index. The unconstrained path stores each answer in the shared memo. The path limited to
 * an allowed set searches again on every call.
 */
#include <algorithm>

#include "hd/palette_mapping.hpp"
#include "terrain_hd/colour_groups.hpp"
#include "terrain_hd/terrain_hd.hpp"

namespace terrain_hd {

namespace {

struct Mix {
    std::uint8_t r, g, b;
};

// c/15 of the way from a's colour to b's, each component rounded to nearest.
Mix mix(std::uint8_t a, std::uint8_t b, std::uint8_t c, const assets::Palette& palette) {
    const auto component = [&](std::size_t k) {
        // Adding 7 before dividing by 15 rounds to nearest: 0 towards 255 at c = 1 gives (255 + 7)
        // / 15 = 17.
        return static_cast<std::uint8_t>((palette[3 * a + k] * (full_step - c) + palette[3 * b + k] * c + 7) / full_step);
    };
    return {component(0), component(1), component(2)};
}

}  // namespace

std::uint8_t TerrainHd::transition(TransitionMemo& memo, std::uint8_t a, std::uint8_t b, std::uint8_t c,
                                   const assets::Palette& palette, assets::ColourCells* ordinary) {
    if (a == b || c == 0) return a;
    const std::optional<ColourGroup> group = colour_group(a);
    if (!group) return a;
    if (c == full_step && group->holds(b)) return b;
    // A fresh or wrongly sized memo is filled with memo_unset on first use.
    if (memo.size() != memo_entries) memo.assign(memo_entries, memo_unset);
    std::uint16_t& entry = memo[std::size_t{a} * 4096 + std::size_t{b} * 16 + c];
    if (entry == memo_unset) {
        const Mix m = mix(a, b, c, palette);
        entry = ordinary && group->first == 0 ? (*ordinary)(m.r, m.g, m.b)
                                              : hd::closest_in_range(palette, m.r, m.g, m.b, group->first, group->end);
    }
    return static_cast<std::uint8_t>(entry);
}

std::uint8_t TerrainHd::transition_with_palette(TransitionMemo& memo, std::uint8_t a, std::uint8_t b,
                                                std::uint8_t c, const assets::Palette& palette,
                                                const hd::OriginalPalette* allowed, assets::ColourCells* ordinary) {
    if (!allowed || a >= hd::first_animated_group || c == 0) return transition(memo, a, b, c, palette, ordinary);
    if (b < hd::first_animated_group && (a == b || c == full_step) && allowed->contains(b)) return b;
    // The memo is keyed only by (a, b, c), so answers limited to an allowed set are never stored.
    // A case of a == b where b is outside the set also lands here, which maps a's own colour to
    // the nearest allowed index.
    const Mix m = mix(a, b, c, palette);
    return allowed->closest(palette, m.r, m.g, m.b);
}

}  // namespace terrain_hd
