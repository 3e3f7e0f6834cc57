/*
 * Declares the decoded form of a demo and its decoder; Demo and DemoFrame compare field by field
 * through defaulted equality, so two decoded demos can be checked whole.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/error.hpp"

namespace assets {

inline constexpr std::size_t demo_block_size = 12;
// These are the exclusive upper bounds that decode_demo checks sector and wave against.
inline constexpr std::uint16_t demo_sectors = 3;
inline constexpr std::uint16_t demo_waves = 9;

// The recorded input of one tick.
struct DemoFrame {
    bool fire = false;
    bool cycle = false;
    bool bomb = false;
    bool spare = false;  // kept, unused by the replay
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t bank = 0;

    friend bool operator==(const DemoFrame&, const DemoFrame&) = default;
};

struct Demo {
    std::uint16_t sector = 0;  // 0 to 2
    std::uint16_t wave = 0;    // 0 to 8
    std::vector<DemoFrame> frames;

    friend bool operator==(const Demo&, const Demo&) = default;
};

Demo decode_demo(std::span<const std::uint8_t> bytes);

}  // namespace assets
