/*
 * Tests the chip's low-frequency tremolo and vibrato counters, operator feedback, the noise
 * register and the drum phases built from it. Each test reads counters and slot fields straight
 * off the chip after native samples. `step_noise` is a reference model of the noise register, used
 * to predict `chip.noise` and the noise bit each drum slot sees.
 */
#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "audio/opl3/chip.hpp"
#include "opl3_voice.hpp"

namespace {

using audio::opl3::Chip;
using namespace opl3_test;

constexpr std::uint32_t native = audio::opl3::native_rate;

std::uint32_t step_noise(std::uint32_t n, int times) {
    // Each step shifts right by one and puts the XOR of bits 0 and 14 into bit 22.
    for (int i = 0; i < times; ++i) n = ((((n >> 14) ^ n) & 1u) << 22) | (n >> 1);
    return n;
}

TEST(Opl3Modulation, TremoloRunsATriangleOfTwoHundredTenSteps) {
    struct Case {
        std::uint8_t bd;
        int peak;
    };
    // Bit 7 of 0xBD picks deep tremolo: the peak is 26 instead of 6.
    for (const Case c : {Case{0x00, 6}, Case{0x80, 26}}) {
        Chip chip(native);
        chip.write_reg(0xBD, c.bd);
        int peak = 0;
        int peak_position = -1;
        // Covers one full cycle of 210 positions plus one extra position, to see the wrap.
        for (int n = 1; n <= 64 * 210 + 64; ++n) {
            chip.native_sample();
            // The position advances every 64 samples. For example, n = 64 gives 1 and n = 13440
            // wraps back to 0.
            ASSERT_EQ(chip.tremolo_position, (n / 64) % 210) << n;
            if (chip.tremolo > peak) {
                peak = chip.tremolo;
                peak_position = chip.tremolo_position;
            }
        }
        EXPECT_EQ(peak, c.peak);
        EXPECT_EQ(peak_position, c.bd != 0 ? 104 : 96);  // first position reaching the peak
    }
}

TEST(Opl3Modulation, VibratoIncrementsAndPositions) {
    // f-number 896 has vibrato range 7; block 4 and multiple 1 give 8 per unit.
    struct Case {
        std::uint8_t bd;
        std::array<std::uint32_t, 8> increments;
    };
    const Case cases[] = {
        {0x00, {7168, 7176, 7192, 7176, 7168, 7160, 7144, 7160}},
        {0x40, {7168, 7192, 7224, 7192, 7168, 7144, 7112, 7144}},
    };
    for (const Case& c : cases) {
        Chip chip(native);
        set_operator(chip, 0, {0x61, 0, 0xF0, 0x0F, 0});
        key_on(chip, 0, 896, 4);
        chip.write_reg(0xBD, c.bd);  // recomputes increments without a frequency write
        EXPECT_EQ(chip.slots[0].vibrato_increments, c.increments) << int{c.bd};
        // The base increment is 896 × 8 = 7168. Vibrato only adds the table offsets per sample and
        // leaves the stored increment as it is.
        EXPECT_EQ(chip.slots[0].phase_increment, 7168u);

        chip.native_sample();  // the restart
        // The vibrato position advances every 1024 samples through 8 positions. Each sample's
        // phase gain must match the position read just before it.
        for (int n = 1; n < 8 * 1024; ++n) {
            const std::uint32_t before = chip.slots[0].phase;
            const int position = chip.vibrato_position;
            chip.native_sample();
            ASSERT_EQ(position, (n / 1024) % 8) << n;
            ASSERT_EQ(chip.slots[0].phase - before, c.increments[position]) << n;
        }
    }
}

TEST(Opl3Modulation, FeedbackSumsTheLastTwoOutputs) {
    for (const std::uint8_t fb : {0, 1, 4, 7}) {
        Chip chip(native);
        set_operator(chip, 0, {});
        // Bit 0 selects connection 1, and the feedback level sits in bits 1–3.
        chip.write_reg(0xC0, static_cast<std::uint8_t>(fb << 1 | 1));
        key_on(chip, 0, 580, 4);
        // Seeded with two zeros, the outputs before key on.
        std::vector<std::int16_t> out = {0, 0};
        for (int n = 0; n < 500; ++n) {
            chip.native_sample();
            // The sum is cast to 16 bits before shifting, so it wraps like the chip's sum. With
            // feedback 7 the shift is 2, and with feedback 1 it is 8.
            const auto sum = static_cast<std::int16_t>(out[out.size() - 1] + out[out.size() - 2]);
            const int expected = fb == 0 ? 0 : sum >> (9 - fb);
            ASSERT_EQ(chip.sources[1], expected) << "feedback " << int{fb} << " sample " << n;
            out.push_back(chip.sources[0]);
        }
    }
}

// Noise steps once per phase generator run: three runs for the drum-phase slots alone, two more
// with a channel keyed, one more for a silent slot with vibrato, and one when a keyed channel has
// one slot held in sustain and the other still in attack.
TEST(Opl3Modulation, NoiseStepsOncePerPhaseGeneratorRun) {
    struct Case {
        const char* name;
        void (*setup)(Chip&);
        int steps_per_sample;
    };
    const Case cases[] = {
        {"only the drum-phase slots", [](Chip&) {}, 3},
        {"a keyed two-operator channel", [](Chip& chip) { key_on(chip, 0, 580, 4); }, 5},
        {"a silent slot with vibrato", [](Chip& chip) { chip.write_reg(0x20, 0x40); }, 4},
        {"a slot held in sustain",
         [](Chip& chip) {
             set_operator(chip, 0, {});
             set_operator(chip, 3, muted);
             key_on(chip, 0, 580, 4);
             run(chip, 10);  // now held, except the muted carrier stays in attack
         },
         4},
    };
    for (const Case& c : cases) {
        Chip chip(native);
        c.setup(chip);
        // The noise is read after setup, so steps taken during setup are not counted.
        const std::uint32_t before = chip.noise;
        run(chip, 7);
        EXPECT_EQ(chip.noise, step_noise(before, 7 * c.steps_per_sample)) << c.name;
    }
}

TEST(Opl3Modulation, DrumPhasesFollowTheNoiseInSlotOrder) {
    // With f-number 0 every accumulator stays 0, so the drum phases show the
    // noise bit each slot saw: 3 steps a sample, in the order 13, 16, 17.
    Chip chip(native);
    // 0x2B sets the rhythm bit plus bits 0, 1 and 3, which key hi-hat slot 13, cymbal slot 17 and
    // snare slot 16.
    chip.write_reg(0xBD, 0x2B);  // hi-hat, cymbal and snare keyed
    for (int n = 0; n < 64; ++n) {
        chip.native_sample();
        const unsigned noise_hi_hat = step_noise(1, 3 * n) & 1;
        // The snare sees the noise one step after the hi-hat, because their slots run in that
        // order within a sample.
        const unsigned noise_snare = step_noise(1, 3 * n + 1) & 1;
        ASSERT_EQ(chip.slots[13].phase_output, noise_hi_hat == 0 ? 0x34 : 0xD0) << n;
        ASSERT_EQ(chip.slots[16].phase_output, noise_snare << 8) << n;
        // The cymbal's phase output does not follow the noise here.
        ASSERT_EQ(chip.slots[17].phase_output, 0x80) << n;
    }
}

}  // namespace
