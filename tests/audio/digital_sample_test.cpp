/*
 * Checks the sample pitch table against its closed-form curve and the length in ticks of a digital
 * sample. The duration cases take a step from the table entry of the pitch clamped to 0..255,
 * scaled by the sample's rate against 11025 Hz. The byte count times 256, divided by that step,
 * gives the steps the sample lasts. Those steps are then turned into ticks at the given tick rate,
 * rounding up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "audio/digital_sample.hpp"
#include "audio/tables.hpp"

namespace {

using audio::DigitalSample;

// Entry k is floor(64 x 2^(k/64)) plus one for the listed indices. Entry 128 is 256, which plays
// one byte per step at the sample's own rate.
TEST(SamplePitchTable, FollowsTheOctaveCurveWithItsRaisedEntries) {
    const std::set<int> raised = {24, 43, 50, 78, 84, 88, 97, 98, 99, 111, 114, 152,
                                  155, 161, 162, 163, 178, 211, 216, 225, 227, 245, 255};
    for (int k = 0; k < 256; ++k) {
        const int curve = static_cast<int>(std::floor(64.0 * std::pow(2.0, k / 64.0)));
        EXPECT_EQ(audio::tables::sample_pitches[k], curve + (raised.count(k) ? 1 : 0)) << k;
    }
    EXPECT_EQ(audio::tables::sample_pitches[128], 256);
    EXPECT_EQ(audio::tables::sample_pitches[255], 1013);
}

TEST(DigitalSample, DurationInTicksRoundsUp) {
    struct Case {
        std::size_t bytes;
        std::uint32_t rate;
        std::int32_t pitch;
        std::uint32_t tick_rate;
        std::uint64_t expected;
    };
    const std::vector<Case> cases = {
        {10, 11025, 128, 11025, 10},     // step 256: one byte per step
        {10, 11025, 255, 11025, 2},      // step 1013: 2560 / 1013
        {10, 11025, 300, 11025, 2},      // pitch clamped to 255
        {10, 11025, -7, 11025, 40},      // pitch clamped to 0: step 64
        {11025, 11025, 128, 70, 70},     // one second
        {11026, 11025, 128, 70, 71},     // a step more rounds up
        {10, 22050, 128, 11025, 5},      // step 512
        {10, 8000, 128, 11025, 13},      // step 186: 2560 / 186
        {0, 11025, 128, 70, 0},
        {10, 0, 128, 70, 0},
        {10, 11025, 128, 0, 0},
        {1, 1, 0, 70, 2},                // step at least 1: 256 steps
    };
    for (const Case& c : cases) {
        // Every byte is 128; only the count of bytes enters the expected values.
        const DigitalSample sample{std::vector<std::uint8_t>(c.bytes, 128), c.rate};
        EXPECT_EQ(sample.duration_ticks(c.pitch, c.tick_rate), c.expected)
            << c.bytes << " bytes at " << c.rate << " Hz, pitch " << c.pitch;
    }
}

}  // namespace
