#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "audio/opl3/chip.hpp"
#include "core/error.hpp"
#include "opl3_voice.hpp"

namespace {

using audio::opl3::Chip;
using audio::opl3::Frame;
using namespace opl3_test;

constexpr std::uint32_t native = audio::opl3::native_rate;

TEST(Opl3Output, FirstFrameIsSilentAndTheRatioFollowsTheRate) {
    struct Case {
        std::uint32_t rate;
        std::int32_t ratio;
    };
    for (const Case c : {Case{44100, 908}, Case{48000, 988}, Case{8000, 164}, Case{192000, 3954},
                         Case{native, 1024}, Case{49, 1}}) {
        Chip chip = audible_channel_zero(c.rate);
        EXPECT_EQ(chip.ratio, c.ratio) << c.rate;
        EXPECT_EQ(chip.generate_resampled(), (Frame{0, 0})) << c.rate;
        EXPECT_EQ(chip.queue_counter, 0u) << c.rate;
    }
    // 1024 / 908 native samples per frame at 44100 Hz.
    Chip chip(44100);
    for (int i = 0; i < 909; ++i) chip.generate_resampled();
    EXPECT_EQ(chip.queue_counter, 1024u);
}

TEST(Opl3Output, RatesWithoutAResamplingStepAreRefused) {
    for (const std::uint32_t rate : {0u, 48u, 4194304u}) {
        EXPECT_THROW(Chip{rate}, core::Error) << rate;
    }
}

TEST(Opl3Output, ResamplingInterpolatesBetweenNativeFrames) {
    // At the native rate frames come out two late; at twice the native rate
    // (ratio 2048) every other frame is the midpoint, truncated toward zero.
    // Frequency modulation with feedback gives outputs of both parities.
    const auto voice = [](std::uint32_t rate) {
        Chip chip = audible_channel_zero(rate);
        chip.write_reg(0xC0, 0x0E);
        return chip;
    };
    Chip twin = voice(native);
    std::vector<Frame> natives;
    for (int i = 0; i < 600; ++i) natives.push_back(twin.native_sample());

    Chip same = voice(native);
    EXPECT_EQ(same.generate_resampled(), (Frame{0, 0}));
    EXPECT_EQ(same.generate_resampled(), (Frame{0, 0}));
    for (int k = 0; k < 500; ++k) ASSERT_EQ(same.generate_resampled(), natives[k]) << k;

    Chip doubled = voice(2 * native);
    ASSERT_EQ(doubled.ratio, 2048);
    for (int i = 0; i < 4; ++i) doubled.generate_resampled();  // 0, 0, 0, n0 / 2
    bool saw_negative_odd_sum = false;
    for (int k = 1; k < 500; ++k) {
        ASSERT_EQ(doubled.generate_resampled(), natives[k - 1]) << k;
        const Frame mid = doubled.generate_resampled();
        const int sum = natives[k - 1].left + natives[k].left;
        saw_negative_odd_sum |= sum < 0 && sum % 2 != 0;
        ASSERT_EQ(mid.left, sum / 2) << k;
        ASSERT_EQ(mid.right, (natives[k - 1].right + natives[k].right) / 2) << k;
    }
    EXPECT_TRUE(saw_negative_odd_sum);
}

TEST(Opl3Output, RightLagsLeftByOneNativeSample) {
    Chip chip = audible_channel_zero();
    Frame before = chip.native_sample();
    int audible = 0;
    for (int n = 0; n < 1000; ++n) {
        const Frame f = chip.native_sample();
        ASSERT_EQ(f.right, before.left) << n;
        audible += f.left != 0;
        before = f;
    }
    EXPECT_GT(audible, 900);
}

TEST(Opl3Output, SumsClipBeforeInterpolation) {
    // 36 square-wave slots in phase sum far beyond 16 bits.
    Chip chip(native);
    chip.write_reg(0x105, 1);
    for (std::size_t slot = 0; slot < audio::opl3::slot_count; ++slot) set_operator(chip, slot, {0x21, 0, 0xF0, 0x0F, 6});
    for (std::size_t c = 0; c < audio::opl3::channel_count; ++c) {
        chip.write_reg(channel_address(0xC0, c), 0x31);
        key_on(chip, c, 580, 4);
    }
    run(chip, 4);
    int high = 0;
    int low = 0;
    for (int n = 0; n < 2000; ++n) {
        const Frame f = chip.native_sample();
        // Where the slots change sign the first pass mixes old and new
        // outputs; a wrapped sum would show up as a small value.
        ASSERT_GT(std::abs(int{f.left}), 20000) << n;
        high += f.left == 32767;
        low += f.left == -32768;
    }
    EXPECT_GT(high, 500);
    EXPECT_GT(low, 500);
}

TEST(Opl3Output, WriteQueueSpacesWritesTwoNativeSamplesApart) {
    Chip chip(native);
    for (std::uint8_t value : {1, 2, 3}) chip.write_reg_buffered(0xA0, value);
    EXPECT_EQ(chip.channels[0].f_number, 0);
    const int expected[] = {0, 0, 1, 1, 2, 2, 3, 3};
    for (int n = 0; n < 8; ++n) {
        chip.native_sample();
        EXPECT_EQ(chip.channels[0].f_number, expected[n]) << "after native sample " << n;
    }
    // A write queued after a long pause acts at the end of the next sample.
    run(chip, 100);
    chip.write_reg_buffered(0xA0, 9);
    chip.native_sample();
    EXPECT_EQ(chip.channels[0].f_number, 9);
    // Immediate writes bypass the queue.
    chip.write_reg(0xA0, 10);
    EXPECT_EQ(chip.channels[0].f_number, 10);
}

TEST(Opl3Output, WriteQueueOverflowAppliesTheOldestWriteAtOnce) {
    Chip chip(native);
    const auto value = [](int i) { return static_cast<std::uint8_t>(i % 255 + 1); };
    for (int i = 0; i < 1024; ++i) chip.write_reg_buffered(0xA0, value(i));
    EXPECT_EQ(chip.channels[0].f_number, 0);

    chip.write_reg_buffered(0xA0, value(1024));
    EXPECT_EQ(chip.channels[0].f_number, value(0));
    EXPECT_EQ(chip.queue_counter, 2u);
    chip.write_reg_buffered(0xA0, value(1025));
    EXPECT_EQ(chip.channels[0].f_number, value(1));
    EXPECT_EQ(chip.queue_counter, 4u);

    // The rest follow in order, two native samples apart, newest last.
    run(chip, 2);
    EXPECT_EQ(chip.channels[0].f_number, value(1));
    chip.native_sample();
    EXPECT_EQ(chip.channels[0].f_number, value(2));
    run(chip, 2 * 1024);
    EXPECT_EQ(chip.channels[0].f_number, value(1025));
}

}  // namespace
