#pragma once

#include <cstdint>

// The game's random generator: one in the world, one per script. Every random
// decision of the flight rules is a draw from it, so the number and the order
// of draws are part of the state.
namespace simulation {

struct LegacyRng {
    std::int32_t seed = 0;

    // Advances the seed and yields 0 to 32767.
    constexpr std::int32_t next() {
        const std::uint32_t s = static_cast<std::uint32_t>(seed) * 1103515245u + 12345u;
        seed = static_cast<std::int32_t>(s);
        return static_cast<std::int32_t>((s >> 16) & 0x7FFFu);
    }

    friend bool operator==(const LegacyRng&, const LegacyRng&) = default;
};

}  // namespace simulation
