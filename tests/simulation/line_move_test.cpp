/*
 * Checks LineMove, an integer line stepper. between() records the start and the target, the
 * absolute deltas, a step of plus or minus one on each axis and a starting error, and each step()
 * moves one point along the line. The cases fix the set-up values, the points visited, where a run
 * of remaining - 1 steps ends on each axis, and what happens on a zero-length line and at the
 * 32-bit limits.
 */
#include "simulation/line_move.hpp"

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using simulation::LineMove;

// One expected set-up: the two ends, then every field between() should produce from them.
struct LineCase {
    std::int32_t x0, y0, x1, y1;
    std::int32_t dx, dy, ax, ay, error, remaining;
    bool done;
};

// Across the table, remaining is the major delta plus one (9 + 1 = 10 for the 3,-9 line), and a
// zero delta counts as a positive step. When x leads, the error starts at minus half the minor
// delta (-4/2 = -2 for 10,4); when y leads it starts at plus half (3/2 = 1).
TEST(LineMove, SetUpPicksAxisStepsAndError) {
    const std::vector<LineCase> cases{
        {0, 0, 0, 0, 0, 0, 1, 1, 0, 1, true},        // a point: x-major, done
        {0, 0, 10, 4, 10, 4, 1, 1, -2, 11, false},   // x-major
        {0, 0, 3, -9, 3, 9, 1, -1, 1, 10, false},    // y-major upwards
        {5, 5, 0, 5, 5, 0, -1, 1, 0, 6, false},      // leftwards, level
        {0, 0, -4, -4, 4, 4, -1, -1, -2, 5, false},  // equal deltas count as x-major
        {7, 2, 7, 302, 0, 300, 1, 1, 0, 301, false}, // straight down
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x0 << "," << c.y0 << ")->(" << c.x1 << "," << c.y1 << ")");
        const LineMove line = LineMove::between(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(line.x, c.x0);
        EXPECT_EQ(line.y, c.y0);
        EXPECT_EQ(line.tx, c.x1);
        EXPECT_EQ(line.ty, c.y1);
        EXPECT_EQ(line.dx, c.dx);
        EXPECT_EQ(line.dy, c.dy);
        EXPECT_EQ(line.ax, c.ax);
        EXPECT_EQ(line.ay, c.ay);
        EXPECT_EQ(line.error, c.error);
        EXPECT_EQ(line.remaining, c.remaining);
        EXPECT_EQ(line.done, c.done);
    }
}

// With deltas 5 and 2, the expected points move y on the first and fourth steps, and five steps
// take remaining from 6 down to 1.
TEST(LineMove, StepsVisitTheBresenhamPoints) {
    LineMove line = LineMove::between(0, 0, 5, 2);
    const std::vector<std::pair<int, int>> expected{{1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}};
    for (const auto& [x, y] : expected) {
        line.step();
        EXPECT_EQ(line.x, x);
        EXPECT_EQ(line.y, y);
    }
    EXPECT_EQ(line.remaining, 1);
    EXPECT_FALSE(line.done);  // stepping never sets it
}

TEST(LineMove, XMajorStepsReachTheTargetInEveryDirection) {
    const std::vector<std::pair<int, int>> targets{{9, 4}, {-9, 4}, {-9, -4}, {9, -4}, {6, 6}, {-6, 6}, {7, 0}};
    for (const auto& [tx, ty] : targets) {
        SCOPED_TRACE(testing::Message() << "target " << tx << "," << ty);
        LineMove line = LineMove::between(3, -2, 3 + tx, -2 + ty);
        // remaining - 1 is the major delta, which is the number of steps from the start to the
        // target.
        const std::int32_t steps = line.remaining - 1;
        for (std::int32_t i = 0; i < steps; ++i) line.step();
        EXPECT_EQ(line.x, 3 + tx);
        EXPECT_EQ(line.y, -2 + ty);
        EXPECT_EQ(line.remaining, 1);
    }
}

TEST(LineMove, YMajorLinesOvershootTheMinorAxis) {
    // The y-major error starts at +dx/2 rather than -dx/2, so the x steps
    // come early and can run one past the target.
    struct Case {
        int tx, ty, end_x;
    };
    // For target 4,9 the line ends at x 5, one past the target. Targets with no x delta, or with a
    // small one such as 1,2, still end on target.
    for (const Case c : {Case{4, 9, 5}, Case{-4, 9, -5}, Case{4, -9, 5}, Case{0, -7, 0}, Case{1, 2, 1}}) {
        SCOPED_TRACE(testing::Message() << "target " << c.tx << "," << c.ty);
        LineMove line = LineMove::between(0, 0, c.tx, c.ty);
        const std::int32_t steps = line.remaining - 1;
        for (std::int32_t i = 0; i < steps; ++i) line.step();
        EXPECT_EQ(line.x, c.end_x);
        EXPECT_EQ(line.y, c.ty);
    }
}

TEST(LineMove, StepOnAPointStillMovesAlongX) {
    // The spawn step relies on this: a zero-length line still steps once.
    LineMove line = LineMove::between(10, 20, 10, 20);
    line.step();
    EXPECT_EQ(line.x, 11);
    EXPECT_EQ(line.y, 20);
    EXPECT_EQ(line.remaining, 0);
    EXPECT_TRUE(line.done);
}

// max - min wraps to -1 in 32 bits, so the line sees a delta of 1; stepping x past max then wraps
// it to min.
TEST(LineMove, ExtremeEndsWrapInsteadOfOverflowing) {
    constexpr auto min = std::numeric_limits<std::int32_t>::min();
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    LineMove line = LineMove::between(min, 0, max, 0);
    EXPECT_EQ(line.dx, 1);  // the 32-bit difference wraps to -1
    line = LineMove::between(max, max, max, max);
    line.step();
    EXPECT_EQ(line.x, min);
}

}  // namespace
