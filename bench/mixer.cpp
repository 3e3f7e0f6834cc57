// Speed of Mixer::mix at 44100 Hz with a dense score keeping all 18 FM
// voices busy and eight sample voices playing, as a multiple of real time.
// Compare with bench_opl3's bare chip in the same run.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "audio/mixer.hpp"
#include "sound/sound_file.hpp"
#include "synthetic/audio_showcase.hpp"
#include "synthetic/audio_writers.hpp"

namespace {

constexpr std::uint32_t rate = 44100;
constexpr std::size_t frames_per_buffer = 512;

void keep_eight_sounds(audio::Mixer& mixer, const audio::DigitalSample& sound) {
    for (std::size_t k = 0; k < audio::sample_voice_count; ++k) {
        if (!mixer.sample_voices[k]) mixer.sample(sound, static_cast<std::int32_t>(32 * k), 120 + 2 * k, 100, 1);
    }
}

void mix_dense(benchmark::State& state) {
    audio::Mixer mixer(rate, synthetic::GenmidiBank().bytes());
    mixer.set_fx_channels(audio::sample_voice_count);
    mixer.play_with_fade(audio::MusScore::decode(synthetic::dense_score()), true, false);
    const audio::DigitalSample sound =
        sound::decode(synthetic::sound_patch(22050, synthetic::tone_samples(22050, 300, 3000)));
    std::vector<std::int16_t> buffer(2 * frames_per_buffer);
    std::uint64_t frames = 0;
    std::uint64_t keyed = 0;
    for (auto _ : state) {
        keep_eight_sounds(mixer, sound);
        mixer.mix(buffer);
        benchmark::DoNotOptimize(buffer.data());
        frames += frames_per_buffer;
        keyed += mixer.used_voices.size();
    }
    state.counters["x_real_time"] = benchmark::Counter(double(frames) / rate, benchmark::Counter::kIsRate);
    state.counters["fm_voices_keyed"] = double(keyed) / double(state.iterations());
}
BENCHMARK(mix_dense)->MinTime(2.0);

}  // namespace
