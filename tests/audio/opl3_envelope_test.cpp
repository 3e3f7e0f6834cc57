/*
 * Tests the envelope generator and phase restart by keying slot 0 on and off and running native
 * samples, then reading the slot's level, stage, phase and the chip's sources. The level counts
 * attenuation, from 0 (full volume) to 511 (silence), and the stages are compared against `Stage`
 * values. Each `Operator` given to `set_operator` holds the five register bytes for 0x20, 0x40,
 * 0x60, 0x80 and 0xE0, in that order.
 */
#include <cstdint>
#include <cstdlib>

#include <gtest/gtest.h>

#include "audio/opl3/chip.hpp"
#include "opl3_voice.hpp"

namespace {

using audio::opl3::Chip;
using audio::opl3::Stage;
using namespace opl3_test;

constexpr std::uint32_t native = audio::opl3::native_rate;

// The high nibble of the 0x60 byte is the attack rate. Rate 15 reaches level 0 within one sample,
// and rate 0 leaves the level at 511 no matter how long it runs.
TEST(Opl3Envelope, AttackRateFifteenIsInstantAndZeroNeverMoves) {
    struct Case {
        std::uint8_t attack_rate;
        std::uint16_t level_after_one;
        std::uint16_t level_after_many;
    };
    for (const Case c : {Case{15, 0, 0}, Case{0, 511, 511}}) {
        Chip chip(native);
        set_operator(chip, 0, {0x21, 0x00, static_cast<std::uint8_t>(c.attack_rate << 4), 0x0F, 0});
        key_on(chip, 0, 580, 4);
        chip.native_sample();
        EXPECT_EQ(chip.slots[0].level, c.level_after_one) << int{c.attack_rate};
        run(chip, 20000);
        EXPECT_EQ(chip.slots[0].level, c.level_after_many) << int{c.attack_rate};
    }
}

TEST(Opl3Envelope, KeyOnRestartsThePhaseAfterOneSample) {
    Chip chip(native);
    set_operator(chip, 0, {});
    key_on(chip, 0, 580, 4);
    key_off(chip, 0, 580, 4);
    // The samples are run with the slot released, so the phase should hold exactly 10 increments.
    run(chip, 10);  // released and silent, the accumulator still runs
    const std::uint32_t increment = chip.slots[0].phase_increment;
    ASSERT_EQ(chip.slots[0].phase, 10 * increment);

    key_on(chip, 0, 580, 4);
    chip.native_sample();
    // The first sample after key on still reports the old phase (`phase_output` is `phase` >> 9),
    // while the accumulator restarts from 0 and gains one increment.
    EXPECT_EQ(chip.slots[0].phase_output, (10 * increment) >> 9);
    EXPECT_EQ(chip.slots[0].phase, increment);
    chip.native_sample();
    EXPECT_EQ(chip.slots[0].phase, 2 * increment);
}

TEST(Opl3Envelope, SilentReleasedSlotKeepsTheSignOfItsWaveform) {
    Chip chip(native);
    for (const std::uint32_t phase_index : {100u, 511u, 512u, 900u}) {
        // The phase is shifted by 9 so that its index reads back as `phase` >> 9. No key was
        // written, so the slot is released and silent from construction.
        chip.slots[0].phase = phase_index << 9;
        chip.native_sample();
        // Indices of 512 and up give −1 and lower ones give 0, so even silence keeps the
        // waveform's sign.
        EXPECT_EQ(chip.sources[0], phase_index < 512 ? 0 : -1) << phase_index;
        EXPECT_EQ(chip.slots[0].stage, Stage::Release);
    }
}

// The sustain level is compared with `level` >> 4. Sustain level 4 holds the level in 64–71, and
// sustain level 15 is stored as 31, giving 496–503. Without the 0x20 flag, the 0x48 case releases
// at rate 8 down to 511 while the stage stays `Sustain`.
TEST(Opl3Envelope, SustainLevels) {
    struct Case {
        const char* name;
        Operator op;
        Stage stage;
        std::uint16_t level_min;
        std::uint16_t level_max;
    };
    const Case cases[] = {
        {"sustain flag holds level 4", {0x21, 0, 0xFF, 0x4F, 0}, Stage::Sustain, 64, 71},
        {"no sustain flag decays at the release rate", {0x01, 0, 0xFF, 0x48, 0}, Stage::Sustain, 511, 511},
        {"level 15 decays to silence", {0x21, 0, 0xF8, 0xF0, 0}, Stage::Sustain, 496, 503},
    };
    for (const Case& c : cases) {
        Chip chip(native);
        set_operator(chip, 0, c.op);
        key_on(chip, 0, 580, 4);
        run(chip, 30000);
        const auto& slot = chip.slots[0];
        EXPECT_EQ(slot.stage, c.stage) << c.name;
        EXPECT_GE(slot.level, c.level_min) << c.name;
        EXPECT_LE(slot.level, c.level_max) << c.name;
        const std::uint16_t level = slot.level;
        // Once in sustain, the level must not move for a further 5000 samples.
        for (int i = 0; i < 5000; ++i) {
            chip.native_sample();
            ASSERT_EQ(slot.level, level) << c.name;
            // Whatever is left is inaudible at these levels.
            if (level >= 496) {
                ASSERT_TRUE(chip.sources[0] == 0 || chip.sources[0] == -1) << c.name;
            }
        }
    }
    Chip chip(native);
    chip.write_reg(0x80, 0xF3);
    // A sustain nibble of 15 is stored as 31 rather than 15.
    EXPECT_EQ(chip.slots[0].sustain_level, 31);
}

TEST(Opl3Envelope, DecayRatesAndKeyScaling) {
    // Samples from key on until a decay from 0 reaches sustain level 1
    // (16 steps): reset, the attack's last sample, the steps, the check.
    struct Case {
        std::uint8_t decay_rate;
        bool key_scale_rate;
        std::uint8_t block;
        int expected;
        int tolerance;
    };
    const Case cases[] = {
        {15, false, 0, 7, 0},          // four steps a sample
        {14, false, 0, 11, 0},         // two steps a sample
        {13, false, 0, 19, 0},         // one step a sample
        {12, false, 0, 35, 1},         // every other sample
        {11, false, 0, 67, 4},         // every fourth
        {8, false, 0, 515, 32},        // every 32nd
        {4, false, 0, 8195, 512},      // every 512th
        {1, false, 0, 65539, 4096},    // every 4096th
        {10, false, 7, 76, 16},        // key scale 3: 7 steps in 32 samples
        {10, true, 7, 12, 2},          // key scale 15: 7 steps in 4 samples
    };
    for (const Case& c : cases) {
        Chip chip(native);
        set_operator(chip, 0, {static_cast<std::uint8_t>(0x21 | (c.key_scale_rate ? 0x10 : 0)), 0,
                               static_cast<std::uint8_t>(0xF0 | c.decay_rate), 0x1F, 0});
        key_on(chip, 0, 0x200, c.block);
        int samples = 0;
        // The cap ends the loop if sustain is never reached. Rate 1 is expected near 65539
        // samples, well under the cap.
        while (chip.slots[0].stage != Stage::Sustain && samples < 100000) {
            chip.native_sample();
            ++samples;
        }
        EXPECT_NEAR(samples, c.expected, c.tolerance) << "decay rate " << int{c.decay_rate} << " ksr " << c.key_scale_rate;
        EXPECT_EQ(chip.slots[0].level >> 4, 1);
    }
}

TEST(Opl3Envelope, ReleaseEndsSilentAndHeld) {
    Chip chip(native);
    set_operator(chip, 0, {0x21, 0, 0xF0, 0x0C, 0});
    key_on(chip, 0, 580, 4);
    run(chip, 100);
    // With attack 15 and sustain level 0 the slot sits at full volume.
    ASSERT_EQ(chip.slots[0].level, 0);
    key_off(chip, 0, 580, 4);
    chip.native_sample();
    EXPECT_EQ(chip.slots[0].stage, Stage::Release);
    run(chip, 3000);  // rate 12 releases one step every other sample
    // The level must stop at 511 and not wrap past it.
    EXPECT_EQ(chip.slots[0].level, 511);
    chip.native_sample();
    EXPECT_EQ(chip.sources[0], 0);
}

}  // namespace
