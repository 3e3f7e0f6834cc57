// The mixer end to end: a synthetic score with a fade and a loop, tagged and
// untagged sounds, two seconds captured and written as a WAV file; and the
// promise that mixing never touches the heap.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "audio/mixer.hpp"
#include "core/sha256.hpp"
#include "sound/capture.hpp"
#include "sound/sound_file.hpp"
#include "synthetic/audio_showcase.hpp"
#include "synthetic/audio_writers.hpp"

// ---- Counting allocator hook ------------------------------------------------------------

namespace {
std::atomic<bool> counting{false};
std::atomic<long> heap_calls{0};
}  // namespace

void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) heap_calls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
namespace {
void counted_free(void* p) noexcept {
    if (p != nullptr && counting.load(std::memory_order_relaxed)) heap_calls.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}
}  // namespace

void operator delete(void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }

namespace {

using audio::Mixer;
using synthetic::Bytes;

constexpr std::size_t buffer_values = 1024;  // 512 stereo frames

// A mixer with the showcase score fading in and looping, and two seconds of
// capture reserved.
Mixer showcase_mixer() {
    Mixer mixer(44100, synthetic::GenmidiBank().bytes());
    mixer.play_with_fade(audio::MusScore::decode(synthetic::showcase_score()), true, true);
    mixer.start_capture(2);
    return mixer;
}

audio::DigitalSample tone(std::uint32_t rate, std::uint32_t hz, std::uint32_t ms) {
    return sound::decode(synthetic::sound_patch(static_cast<std::uint16_t>(rate),
                                                   synthetic::tone_samples(rate, hz, ms)));
}

TEST(MixerCapture, TwoSecondsOfTheShowcaseEncodeToAPinnedWav) {
    const Bytes wav = synthetic::showcase_capture();
    ASSERT_EQ(wav.size(), 44u + 2 * 176400);
    EXPECT_EQ(core::sha256_hex(wav), "a5f97f00efbd4b70e1b5764053fc4e4956c03c47496d9d683a0d96de564def3e");
}

TEST(MixerRealTime, MixingNeverTouchesTheHeapAcrossScoreEndsSoundsAndCapture) {
    // A score that ends after a tick (dropped), then one that loops quickly.
    Mixer mixer = showcase_mixer();
    std::vector<std::int16_t> buffer(buffer_values);
    const auto mix_counted = [&] {
        heap_calls = 0;
        counting = true;
        mixer.mix(buffer);
        counting = false;
        return heap_calls.load();
    };
    mixer.sample(tone(11025, 440, 5), 60, 128, 110, 2);  // ends within the first buffer
    mixer.sample_tagged(3, tone(22050, 880, 2000), 200, 128, 110, 2);
    long calls = 0;
    for (int i = 0; i < 200; ++i) calls += mix_counted();  // loops the score, fills the capture
    EXPECT_EQ(mixer.capture->samples.size(), 176400u);

    mixer.play_with_fade(audio::MusScore::decode(synthetic::showcase_score()), false, false);
    for (int i = 0; i < 200; ++i) calls += mix_counted();  // the score ends and is dropped
    EXPECT_FALSE(mixer.score.has_value());
    EXPECT_TRUE(mixer.finished_score.has_value());
    EXPECT_EQ(calls, 0);
}

}  // namespace
