#pragma once

#include <cstdint>

// One Bresenham segment, stepped point by point. Enemy paths, enemy shots, the
// player's game shots, spawning and the script "move" share it.
namespace simulation {

struct LineMove {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t tx = 0;
    std::int32_t ty = 0;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t ax = 1;
    std::int32_t ay = 1;
    std::int32_t error = 0;
    std::int32_t remaining = 0;  // points left, the current one included
    bool done = false;

    // The segment from (x0, y0) to (x1, y1), standing on its first point.
    static LineMove between(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);

    // y-major segments step along y; equal deltas count as x-major.
    bool y_major() const { return dx < dy; }

    // Moves one point along the segment. It neither looks at nor sets `done`:
    // callers decide when a segment counts as finished.
    void step();

    friend bool operator==(const LineMove&, const LineMove&) = default;
};

}  // namespace simulation
