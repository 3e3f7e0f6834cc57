#pragma once

#include <cstdint>
#include <optional>

#include "hd/palette_mapping.hpp"

// The colour groups HD terrain keeps every pixel in: the ordinary colours,
// the two animated groups, and the fixed colours, each a group of its own.
namespace terrain_hd {

struct ColourGroup {
    unsigned first = 0;
    unsigned end = 0;  // one past the last index

    bool holds(unsigned index) const { return index >= first && index < end; }
};

// The group a may change within; none for the fixed colours 250 to 255.
inline std::optional<ColourGroup> colour_group(unsigned a) {
    if (a >= hd::first_fixed_index) return std::nullopt;
    if (a >= hd::second_animated_group) return ColourGroup{hd::second_animated_group, hd::first_fixed_index};
    if (a >= hd::first_animated_group) return ColourGroup{hd::first_animated_group, hd::second_animated_group};
    return ColourGroup{0, hd::first_animated_group};
}

// One number per group, each fixed colour its own.
inline unsigned group_id(unsigned a) {
    if (a >= hd::first_fixed_index) return a;
    if (a >= hd::second_animated_group) return 2;
    return a >= hd::first_animated_group ? 1 : 0;
}

}  // namespace terrain_hd
