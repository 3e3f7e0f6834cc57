/*
 * Pins LegacyRng to a fixed sequence: for each starting seed, every next() call must return the
 * listed value and leave the listed seed. Both are checked since they differ; from seed 0 the
 * first draw returns 0 while the seed moves to 12345. A second test draws 10000 values from seed
 * -1 and checks each lies in 0..32767.
 */
#include "simulation/rng.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One expected next() result together with the seed it must leave.
struct Draw {
    std::int32_t value;
    std::int32_t seed_after;
};

struct Sequence {
    std::int32_t seed;
    std::vector<Draw> draws;
};

TEST(LegacyRng, FollowsTheGameSequence) {
    const std::vector<Sequence> cases{
        {0, {{0, 12345}, {21468, -740551042}, {9988, -1492899873}, {22117, -698016724}, {3498, 229283573},
             {16927, -1038148470}}},
        // Seeds of missions ending in _0 and _4.
        {-1024, {{26310, -423199687}, {18802, 1232237182}, {12305, -1341041697}}},
        {3072, {{19373, 1269648441}, {29465, 1931018878}, {3036, -1948474401}}},
    };
    // Each case starts a new generator, so sequences don't carry state between seeds.
    for (const auto& sequence : cases) {
        simulation::LegacyRng rng{sequence.seed};
        for (std::size_t i = 0; i < sequence.draws.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "seed " << sequence.seed << " draw " << i);
            EXPECT_EQ(rng.next(), sequence.draws[i].value);
            EXPECT_EQ(rng.seed, sequence.draws[i].seed_after);
        }
    }
}

TEST(LegacyRng, DrawsStayInRange) {
    // A negative start seed exercises the sign bit across many updates.
    simulation::LegacyRng rng{-1};
    for (int i = 0; i < 10000; ++i) {
        const auto value = rng.next();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
    }
}

}  // namespace
