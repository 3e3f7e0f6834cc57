/*
 * Checks how the mixer plays digital sound effects. sample and sample_tagged put a sound into a
 * slot of sample_voices with a step, a step count and pan tables, and mix advances those voices on
 * an 11025 Hz clock and sums them into held_output. Which slot a sound gets depends on priority,
 * remaining steps and fx_channels, and finished sounds wait in finished_samples until
 * set_fx_channels runs. The tests also cover changes to the effects volume and the limits on
 * capture.
 */
#include <gtest/gtest.h>

#include "audio/mixer.hpp"
#include "audio/tables.hpp"
#include "mixer_fixture.hpp"
#include "support/failure.hpp"

namespace {

using audio::DigitalSample;
using audio::Mixer;
using namespace mixer_test;

// Every byte holds the same value, so tests tell sounds apart by value or length. Byte 128 is the
// silent midpoint, and 255 and 0 are the loudest positive and negative bytes.
DigitalSample sound(std::size_t bytes, std::uint32_t rate = 11025, std::uint8_t value = 255) {
    return {std::vector<std::uint8_t>(bytes, value), rate};
}

// Runs the 11025 Hz clock `steps` times at an output rate of 44100.
void run_steps(Mixer& mixer, int steps) {
    std::vector<std::int16_t> buffer(8 * static_cast<std::size_t>(steps));
    mixer.music_volume = 0;
    mixer.mix(buffer);
}

// A step of 256 reads one byte per tick, and remaining is bytes times 256 over the step, rounded
// down. For example, 10 bytes at step 1013 give 2560 / 1013 = 2, while 3 bytes give 0 and the
// sound is not started. Doubling the rate doubles the step, pitch 999 plays like 255, and an empty
// sample or a zero rate starts nothing.
TEST(MixerSamples, StepAndLengthFollowRateAndPitch) {
    struct Case {
        std::size_t bytes;
        std::uint32_t rate;
        std::int32_t pitch;
        bool played;
        std::uint64_t step;
        std::uint64_t remaining;
    };
    const std::vector<Case> cases = {
        {10, 11025, 128, true, 256, 10},  {10, 11025, 255, true, 1013, 2}, {3, 11025, 255, false, 0, 0},
        {10, 22050, 128, true, 512, 5},   {10, 8000, 128, true, 186, 13},  {10, 11025, 999, true, 1013, 2},
        {0, 11025, 128, false, 0, 0},     {10, 0, 128, false, 0, 0},
    };
    for (const Case& c : cases) {
        Mixer mixer = make_mixer();
        mixer.sample(sound(c.bytes, c.rate), 127, c.pitch, 127, 1);
        ASSERT_EQ(mixer.sample_voices[0].has_value(), c.played) << c.bytes << " at " << c.rate;
        if (!c.played) continue;
        EXPECT_EQ(mixer.sample_voices[0]->step, c.step);
        EXPECT_EQ(mixer.sample_voices[0]->remaining, c.remaining);
        // The starting fraction is half the step's low byte: 1013 % 256 = 245 gives 122.
        EXPECT_EQ(mixer.sample_voices[0]->fraction, (c.step % 256) / 2);
    }
}

TEST(MixerSamples, AVoicePlaysItsStepsThenItsSlotEmpties) {
    Mixer mixer = make_mixer();
    DigitalSample ramp{{128, 255, 0, 200, 128, 128, 128, 128, 128, 128}, 22050};
    mixer.sample(ramp, 255, 128, 127, 1);  // step 512: every other byte
    std::vector<std::int16_t> heard;
    // Five steps read bytes 0, 2, 4, 6 and 8, which are 128, 0, 128, 128 and 128. The sixth tick
    // finds the slot empty and hears 0.
    for (int i = 0; i < 6; ++i) {
        run_steps(mixer, 1);
        // held_output is 128 times the summed contribution, so dividing by 128 recovers the value
        // of each step.
        heard.push_back(static_cast<std::int16_t>(mixer.held_output.right / 128));
    }
    // Effects volume 85: byte 0 gives -85 at pan 255.
    EXPECT_EQ(heard, (std::vector<std::int16_t>{0, -85, 0, 0, 0, 0}));
    EXPECT_FALSE(mixer.sample_voices[0].has_value());
    EXPECT_EQ(mixer.finished_samples[0].samples.size(), 10u) << "kept until the main thread frees it";
    mixer.set_fx_channels(2);
    EXPECT_TRUE(mixer.finished_samples[0].samples.empty());
}

// With both slots at priority 5, a new sound numbered 4 or 5 replaces the slot with fewer
// remaining steps, and one numbered 6 is dropped. A sound equal to one already playing restarts
// that slot instead.
TEST(MixerSamples, PriorityDecidesWhichVoiceMakesRoom) {
    struct Case {
        const char* name;
        std::int32_t priority;
        bool same_as_first;
        int slot;  // -1: dropped
    };
    // Slot 0: priority 5, 20 steps; slot 1: priority 5, 10 steps.
    const std::vector<Case> cases = {
        {"equal priority takes the voice with fewer steps", 5, false, 1},
        {"a less important sound is dropped", 6, false, -1},
        {"a more important sound takes the same voice", 4, false, 1},
        {"an equal sound restarts the voice that plays it", 5, true, 0},
    };
    for (const Case& c : cases) {
        Mixer mixer = make_mixer();
        // Only two slots are free here, so the third sound must displace a voice or be dropped.
        mixer.sample(sound(20, 11025, 1), 127, 128, 127, 5);
        mixer.sample(sound(10, 11025, 2), 127, 128, 127, 5);
        mixer.sample(c.same_as_first ? sound(20, 11025, 1) : sound(30, 11025, 3), 127, 128, 127, c.priority);
        const auto holds_new = [&](int slot) {
            return mixer.sample_voices[slot]->priority == c.priority && mixer.sample_voices[slot]->remaining == (c.same_as_first ? 20u : 30u);
        };
        if (c.slot < 0) {
            EXPECT_EQ(mixer.sample_voices[0]->remaining, 20u) << c.name;
            EXPECT_EQ(mixer.sample_voices[1]->remaining, 10u) << c.name;
        } else {
            EXPECT_TRUE(holds_new(c.slot)) << c.name;
            // The slot the new sound did not take keeps its old sample, which is told apart by its
            // byte value 1 or 2.
            EXPECT_EQ(mixer.sample_voices[1 - c.slot]->sample.samples.front(), c.slot == 0 ? 2 : 1) << c.name;
        }
    }
}

// Priority 0 keeps its slot even against the lower number -3.
TEST(MixerSamples, PriorityZeroIsNeverDisplaced) {
    Mixer mixer = make_mixer();
    mixer.sample(sound(20), 127, 128, 127, 0);
    mixer.sample(sound(10), 127, 128, 127, 0);
    mixer.sample(sound(5, 11025, 9), 127, 128, 127, -3);
    EXPECT_EQ(mixer.sample_voices[0]->remaining, 20u);
    EXPECT_EQ(mixer.sample_voices[1]->remaining, 10u);
}

TEST(MixerSamples, FxChannelsLimitTheSlots) {
    // Counts clamp to 1..8, so 0 enables one slot, and 9 or UINT64_MAX enable eight. Voices in
    // slots at or past the new count are stopped, while lower slots keep playing.
    for (const auto& [count, enabled] : {std::pair<std::uint64_t, std::uint64_t>{0, 1}, {1, 1}, {5, 5}, {8, 8}, {9, 8}, {UINT64_MAX, 8}}) {
        Mixer mixer = make_mixer();
        mixer.set_fx_channels(8);
        // The lengths differ, so no sound counts as a repeat and each one lands in its own slot.
        for (int i = 0; i < 8; ++i) mixer.sample(sound(10 + i), 127, 128, 127, 1);
        mixer.set_fx_channels(count);
        EXPECT_EQ(mixer.fx_channels, enabled) << count;
        for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(mixer.sample_voices[k].has_value(), k < enabled) << count;
    }
}

TEST(MixerSamples, StopTaggedSilencesTheNextFrameEvenForAVoiceThatJustEnded) {
    Mixer mixer = make_mixer();
    // Slot 0 gets the one-byte tagged sound, and slot 1 gets the long untagged one.
    mixer.sample_tagged(7, sound(1), 255, 128, 127, 1);  // one step long
    mixer.sample(sound(100, 11025, 140), 255, 128, 127, 1);
    std::vector<std::int16_t> frame(8);
    mixer.music_volume = 0;
    mixer.mix(frame);  // the tagged voice plays its only step and ends
    EXPECT_FALSE(mixer.sample_voices[0].has_value());
    const std::int32_t untagged = mixer.contributions[1].right;
    // The ended tagged voice's last output is still part of held_output after mix.
    ASSERT_NE(mixer.held_output.right, untagged * 128);
    // stop_tagged removes that contribution from held_output at once, not at the next mix.
    mixer.stop_tagged(7);
    EXPECT_EQ(mixer.held_output.right, untagged * 128);
    std::vector<std::int16_t> next(2);
    mixer.mix(next);
    EXPECT_EQ(next[1], untagged * 128);
    mixer.stop_tagged(8);  // no such tag: nothing changes
    EXPECT_TRUE(mixer.sample_voices[1].has_value());
}

TEST(MixerSamples, PanCurveAndVolumeFoldIntoTheTables) {
    struct Case {
        std::int32_t pan;
        std::int32_t volume;
        std::uint8_t fx;
        std::int16_t left_top;
        std::int16_t right_top;
    };
    // The top entry is -H + (H + 255 S) / 256 with S = C x e / 127, H = C x e / 254.
    const std::vector<Case> cases = {
        {0, 127, 127, 127, 6},     // C(255) = 255 left, C(0) = 14 right
        {255, 127, 127, 6, 127},
        {127, 127, 127, 112, 112},  // C(127) = C(128) = 225
        {-40, 127, 127, 127, 6},    // clamped to 0
        {127, 0, 127, 0, 0},
        {127, 127, 0, 0, 0},
    };
    // Trace for pan 0 on the left: C = 255 gives S = 255 and H = 127, so -127 + (127 + 65025) /
    // 256 = 127. On the right, C(0) = 14 gives S = 14 and H = 7, so -7 + 3577 / 256 = 6. Index 128
    // is the silent byte, so its entry is 0.
    for (const Case& c : cases) {
        Mixer mixer = make_mixer();
        mixer.fx_volume = c.fx;
        mixer.applied_fx_volume = c.fx;
        mixer.sample(sound(10), c.pan, 128, c.volume, 1);
        EXPECT_EQ(mixer.sample_voices[0]->left[255], c.left_top) << c.pan;
        EXPECT_EQ(mixer.sample_voices[0]->right[255], c.right_top) << c.pan;
        EXPECT_EQ(mixer.sample_voices[0]->right[128], 0) << c.pan;
    }
    EXPECT_EQ(audio::tables::pan_curve[127], 225);
    EXPECT_EQ(audio::tables::pan_curve[128], 225);
}

TEST(MixerSamples, EffectsVolumeZeroSilencesAtOnceAndRaisingItRebuildsTheTables) {
    Mixer mixer = make_mixer();
    mixer.sample(sound(1000), 255, 128, 127, 1);
    run_steps(mixer, 1);
    ASSERT_NE(mixer.held_output.right, 0);
    // Effects volume 0 silences output in the very next mix, without waiting for the voice to end.
    mixer.fx_volume = 0;
    std::vector<std::int16_t> frame(2);
    mixer.mix(frame);
    EXPECT_EQ(frame[1], 0);
    mixer.fx_volume = 127;
    mixer.mix(frame);
    // Raising the volume again rebuilds the live voice's tables during mix.
    EXPECT_EQ(mixer.sample_voices[0]->right[255], 127);

    // A sound started before the next buffer already uses the new volume.
    mixer.fx_volume = 100;
    mixer.sample(sound(1000), 255, 128, 127, 1);
    // With e = 100, S = 200 and H = 100, so -100 + (100 + 51000) / 256 = 99.
    EXPECT_EQ(mixer.sample_voices[1]->right[255], 99);
}

// Three full-scale voices sum to about three times 127, yet held_output stops at 127 * 128 and
// -128 * 128. The digital sum is clamped to the byte range before it is scaled.
TEST(MixerSamples, DigitalSumSaturatesBeforeTheMusicIsAdded) {
    Mixer mixer = make_mixer();
    mixer.fx_volume = 127;
    mixer.set_fx_channels(8);
    for (int i = 0; i < 3; ++i) mixer.sample(sound(100 + i, 11025, 255), 255, 128, 127, 1);
    run_steps(mixer, 1);
    EXPECT_EQ(mixer.held_output.right, 127 * 128);
    Mixer low = make_mixer();
    low.fx_volume = 127;
    low.set_fx_channels(8);
    for (int i = 0; i < 3; ++i) low.sample(sound(100 + i, 11025, 0), 255, 128, 127, 1);
    run_steps(low, 1);
    EXPECT_EQ(low.held_output.right, -128 * 128);
}

// Durations of 1 to 120 seconds are accepted, both ends included. The limit counts int16 values,
// two per stereo frame at 44100, so 1 second is 88200.
TEST(MixerCapture, KeepsExactlyItsLimitAndRefusesDurationsOutsideTheRange) {
    Mixer mixer = make_mixer();
    EXPECT_EQ(failure_of([&] { mixer.start_capture(0); }), "capture duration must be 1\xE2\x80\x93" "120 seconds");
    EXPECT_EQ(failure_of([&] { mixer.start_capture(121); }), "capture duration must be 1\xE2\x80\x93" "120 seconds");
    EXPECT_FALSE(mixer.capture.has_value());
    // failure_of yields "ok" when the call does not fail.
    EXPECT_EQ(failure_of([&] { mixer.start_capture(120); }), "ok");
    EXPECT_EQ(mixer.capture->limit, 120u * 2 * 44100);
    mixer.start_capture(1);
    EXPECT_EQ(failure_of([&] { mixer.start_capture(121); }), "capture duration must be 1\xE2\x80\x93" "120 seconds");
    ASSERT_EQ(mixer.capture->limit, 88200u) << "a refused start leaves the running capture";

    std::vector<std::int16_t> buffer(1023);  // odd: the last value stays 0 and is not captured
    // Each mix of the odd-sized buffer captures 1022 values. 86 mixes give 87892, and the 87th
    // would reach 88914, so capture stops at exactly 88200 and later mixes add nothing.
    for (int i = 0; i < 86; ++i) mixer.mix(buffer);
    EXPECT_EQ(mixer.capture->samples.size(), 86u * 1022);
    mixer.mix(buffer);
    EXPECT_EQ(mixer.capture->samples.size(), 88200u);
    mixer.mix(buffer);
    EXPECT_EQ(mixer.capture->samples.size(), 88200u);
    EXPECT_EQ(buffer.back(), 0);
}

}  // namespace
