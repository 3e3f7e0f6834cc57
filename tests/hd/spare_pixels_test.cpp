// The memory a pack keeps for its next derives: bounded, and never lent to
// an image much smaller than it, which a cache would charge for less.
#include "hd/spare_pixels.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::uint8_t> buffer(std::size_t capacity) {
    std::vector<std::uint8_t> out;
    out.reserve(capacity);
    return out;
}

TEST(HdSparePixels, LendsTheSmallestFitWithinAQuarterMore) {
    hd::SparePixels spare;
    spare.give(buffer(1000));
    spare.give(buffer(1200));
    spare.give(buffer(5000));
    const struct {
        std::size_t wanted, lent;  // 0: a new buffer
    } cases[] = {{1300, 0}, {799, 0}, {960, 1000}, {960, 1200}, {4000, 5000}, {4000, 0}};
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> lent = spare.take(c.wanted);
        EXPECT_EQ(lent.capacity(), c.lent) << c.wanted;
    }
    EXPECT_TRUE(spare.capacities().empty());
}

TEST(HdSparePixels, KeepsItsBudgetTheOldestGoingFirst) {
    hd::SparePixels spare;
    const std::size_t third = hd::SparePixels::budget / 3;
    spare.give(buffer(third));
    spare.give(buffer(third + 1));
    spare.give(buffer(third - 1));
    spare.give(buffer(3));  // one byte past the budget: the oldest goes
    EXPECT_EQ(spare.capacities(), (std::vector<std::size_t>{third + 1, third - 1, 3}));
    spare.give(buffer(hd::SparePixels::budget + 1));
    spare.give(buffer(0));
    EXPECT_EQ(spare.capacities(), (std::vector<std::size_t>{third + 1, third - 1, 3}));
    const std::vector<std::uint8_t> kept = spare.take(third);
    EXPECT_EQ(kept.capacity(), third + 1);
}

}  // namespace
