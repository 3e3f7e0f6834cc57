/*
 * Checks the FM chip's lookup tables against the formulas they come from and against pinned
 * values, spot-checks entries of the eight waveform tables, and runs the chip's phase-increment
 * and key-scale updates on channel and slot fields. The third test sets the fields first and only
 * then calls the two update methods.
 */
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "audio/opl3/chip.hpp"
#include "audio/opl3/tables.hpp"

namespace {

namespace tables = audio::opl3::tables;

long nearest(double x) { return std::lround(x); }

TEST(Opl3Tables, ExponentAndLogSineFollowTheirRules) {
    for (int i = 0; i < 256; ++i) {
        // Entry i is twice round(1024 × 2^((255 − i)/256)). For i = 255 that is 2 × 1024 = 2048,
        // and for i = 0 it is 2 × round(2042.46) = 4084. So every entry is even, and the table
        // falls as i grows.
        EXPECT_EQ(tables::exponent[i], 2 * nearest(1024.0 * std::exp2((255.0 - i) / 256.0))) << i;
        // Entry i is the sine's attenuation in 1/256ths of a doubling, taken at the middle of step
        // i of a quarter wave. Step 0 lies near zero and gets the largest value, and step 255 lies
        // near the peak and gives 0.
        EXPECT_EQ(tables::log_sine[i], nearest(-std::log2(std::sin((i + 0.5) * M_PI / 512.0)) * 256.0)) << i;
    }
    EXPECT_EQ(tables::exponent[0], 4084);
    EXPECT_EQ(tables::exponent[1], 4074);
    EXPECT_EQ(tables::exponent[2], 4062);
    EXPECT_EQ(tables::exponent[3], 4052);
    EXPECT_EQ(tables::exponent[255], 2048);
    EXPECT_EQ(tables::log_sine[0], 2137);
    EXPECT_EQ(tables::log_sine[1], 1731);
    EXPECT_EQ(tables::log_sine[255], 0);
}

TEST(Opl3Tables, WaveformEntries) {
    struct Case {
        unsigned waveform;
        unsigned phase;
        std::uint16_t entry;
    };
    // Sine entries reuse log_sine values over a 1024-step phase: 0x0859 is 2137, which is
    // log_sine[0]. Entries in the negative half carry 0x8000. In waveform 7 each phase step adds
    // 8, so phase 511 gives 511 × 8 = 0x0FF8.
    const Case cases[] = {
        // sine: the quarter mirrors, the second half negates
        {0, 0, 0x0859}, {0, 1, 0x06C3}, {0, 2, 0x0607}, {0, 3, 0x058B}, {0, 256, 0x0000}, {0, 511, 0x0859},
        {0, 512, 0x8859}, {0, 768, 0x8000},
        // half sine: silent second half
        {1, 1, 0x06C3}, {1, 512, 0x1000}, {1, 1023, 0x1000},
        // absolute sine
        {2, 512, 0x0859}, {2, 768, 0x0000},
        // quarter-sine pulses: odd quarters silent, no mirroring
        {3, 0, 0x0859}, {3, 255, 0x0000}, {3, 256, 0x1000}, {3, 513, 0x06C3}, {3, 768, 0x1000},
        // double-speed sine over the first half
        {4, 0, 0x0859}, {4, 64, 127}, {4, 128, 0x0000}, {4, 255, 0x0859}, {4, 256, 0x8859}, {4, 384, 0x8000},
        {4, 512, 0x1000},
        {5, 256, 0x0859}, {5, 384, 0x0000}, {5, 600, 0x1000},
        // square
        {6, 0, 0x0000}, {6, 511, 0x0000}, {6, 512, 0x8000}, {6, 1023, 0x8000},
        // derived square: attenuation ramps up, then mirrored and negated
        {7, 0, 0x0000}, {7, 1, 8}, {7, 511, 0x0FF8}, {7, 512, 0x8FF8}, {7, 1022, 0x8008}, {7, 1023, 0x8000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tables::waveforms[c.waveform][c.phase], c.entry) << "waveform " << c.waveform << " phase " << c.phase;
    }
}

TEST(Opl3Tables, PhaseIncrementsAndKeyScaling) {
    audio::opl3::Chip chip(44100);
    auto& ch = chip.channels[0];
    auto& slot = chip.slots[0];
    struct Case {
        std::uint16_t f_number;
        std::uint8_t block;
        std::uint8_t multiple;
        std::uint8_t key_scale_level;
        std::uint8_t total_level;
        std::uint32_t increment;
        std::uint8_t key_scale_attenuation;
        std::uint16_t static_attenuation;
    };
    // The cases fit increment = (f_number << block) × multiple / 2, where multiple 0 counts as a
    // half. For example, 580 << 4 = 9280, halved is 4640, and times 15 is 69600. Static
    // attenuation is the key-scale attenuation at level 3, half of it at level 1, a quarter at
    // level 2, and none at level 0, plus total level × 4.
    const Case cases[] = {
        {580, 4, 1, 0, 0, 4640, 104, 0},           // A 440 Hz
        {580, 4, 0, 2, 0, 2320, 104, 26},          // multiple 0 halves
        {580, 4, 15, 0, 63, 69600, 104, 252},       // multiple 15 is 15 times
        {1023, 7, 1, 3, 0, 65472, 224, 224},       // top of the range
        {1023, 7, 1, 1, 10, 65472, 224, 112 + 40}, // 1.5 dB/oct halves, total level * 4
        {1023, 7, 1, 2, 0, 65472, 224, 56},
        {1023, 7, 1, 0, 0, 65472, 224, 0},
        {256, 3, 1, 3, 0, 1024, 32, 32},           // 48 * 4 - 5 * 32
        {256, 1, 1, 3, 0, 256, 0, 0},              // negative scaling is 0
        {256, 4, 1, 3, 0, 2048, 64, 64},
        {1, 0, 1, 0, 0, 0, 0, 0},                  // the halving drops the low bit
    };
    // One chip serves every case. Each iteration rewrites all five fields the cases vary, so no
    // case inherits its values from the one before.
    for (const Case& c : cases) {
        ch.f_number = c.f_number;
        ch.block = c.block;
        slot.multiple = c.multiple;
        slot.key_scale_level = c.key_scale_level;
        slot.total_level = c.total_level;
        chip.phase_update_inc(0);
        chip.envelope_update_ksl(0);
        EXPECT_EQ(slot.phase_increment, c.increment) << c.f_number << " block " << int{c.block};
        EXPECT_EQ(slot.key_scale_attenuation, c.key_scale_attenuation) << c.f_number << " block " << int{c.block};
        EXPECT_EQ(slot.static_attenuation, c.static_attenuation) << c.f_number << " level " << int{c.key_scale_level};
    }
}

}  // namespace
