/*
 * Builds and steps a Bresenham segment. between() fills in the absolute deltas, the direction
 * signs, the starting error and the count of points, and step() then advances one point along the
 * major axis, moving the minor axis whenever the error turns positive. Callers watch remaining and
 * set done themselves.
 */
#include "simulation/line_move.hpp"

#include "simulation/arithmetic.hpp"

namespace simulation {

LineMove LineMove::between(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    LineMove line;
    line.x = x0;
    line.y = y0;
    line.tx = x1;
    line.ty = y1;
    line.dx = wrapping_abs(core::wrapping_sub(x1, x0));
    line.dy = wrapping_abs(core::wrapping_sub(y1, y0));
    line.ax = x1 >= x0 ? 1 : -1;
    line.ay = y1 >= y0 ? 1 : -1;
    std::int32_t steps = 0;
    if (line.y_major()) {
        // Deliberate: the y-major error starts positive, unlike the x-major
        // one, so y-major lines may end one x step past their target.
        line.error = line.dx >> 1;
        steps = line.dy;
    } else {
        line.error = core::wrapping_neg(line.dy >> 1);
        steps = line.dx;
    }
    // Both ends count as points. For example, (0,0) to (3,1) is x-major with steps 3, so remaining
    // starts at 4.
    line.remaining = core::wrapping_add(steps, 1);
    // A zero-length segment starts done, while remaining is still 1.
    line.done = line.dx == 0 && line.dy == 0;
    return line;
}

void LineMove::step() {
    using core::wrapping_add;
    using core::wrapping_sub;
    if (y_major()) {
        y = wrapping_add(y, ay);
        error = wrapping_add(error, dx);
        if (error > 0) {
            x = wrapping_add(x, ax);
            error = wrapping_sub(error, dy);
        }
    } else {
        x = wrapping_add(x, ax);
        error = wrapping_add(error, dy);
        if (error > 0) {
            y = wrapping_add(y, ay);
            error = wrapping_sub(error, dx);
        }
    }
    remaining = wrapping_sub(remaining, 1);
}

}  // namespace simulation
