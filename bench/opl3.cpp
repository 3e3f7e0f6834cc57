// Speed of the FM chip with all 18 two-operator voices sounding, with
// vibrato, tremolo and feedback, so that no slot takes the held path.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "audio/opl3/chip.hpp"

namespace {

using audio::opl3::Chip;

using audio::opl3::channel_address;
using audio::opl3::operator_address;

Chip eighteen_voices(std::uint32_t rate) {
    Chip chip(rate);
    chip.write_reg(0x105, 1);
    chip.write_reg(0xBD, 0xC0);
    // Every slot gets the same settings except the last register, whose value cycles through 0 to
    // 7 across the slots.
    for (std::size_t slot = 0; slot < audio::opl3::slot_count; ++slot) {
        chip.write_reg(operator_address(0x20, slot), 0xC1);  // tremolo, vibrato, no sustain hold
        chip.write_reg(operator_address(0x40, slot), 0x10);
        chip.write_reg(operator_address(0x60, slot), 0xF1);
        chip.write_reg(operator_address(0x80, slot), 0x21);
        chip.write_reg(operator_address(0xE0, slot), static_cast<std::uint8_t>(slot % 8));
    }
    for (std::size_t c = 0; c < audio::opl3::channel_count; ++c) {
        // f runs from 400 to 791 (c = 17: 400 + 23 * 17), always below 1024, so it fits in ten
        // bits split between the low byte written to the A0 register and the top two bits in the
        // B0 value.
        const std::uint16_t f = static_cast<std::uint16_t>(400 + 23 * c);
        // Odd channels get bit 0 set and even channels leave it clear.
        chip.write_reg(channel_address(0xC0, c), static_cast<std::uint8_t>(0x30 | 0x0A | (c & 1)));
        chip.write_reg(channel_address(0xA0, c), static_cast<std::uint8_t>(f & 0xFF));
        chip.write_reg(channel_address(0xB0, c), static_cast<std::uint8_t>(0x20 | (4 << 2) | (f >> 8)));
    }
    return chip;
}

void report(benchmark::State& state, double native_samples) {
    // With kIsRate the sample total is divided by elapsed time; dividing it first by the native
    // rate makes x_real_time the multiple of real time.
    state.counters["native_samples_per_s"] = benchmark::Counter(native_samples, benchmark::Counter::kIsRate);
    state.counters["x_real_time"] =
        benchmark::Counter(native_samples / audio::opl3::native_rate, benchmark::Counter::kIsRate);
}

void native_samples(benchmark::State& state) {
    Chip chip = eighteen_voices(audio::opl3::native_rate);
    constexpr int block = 4096;
    for (auto _ : state) {
        // 4096 native samples per iteration, so the total reported is iterations times 4096.
        for (int i = 0; i < block; ++i) benchmark::DoNotOptimize(chip.native_sample());
    }
    report(state, double(state.iterations()) * block);
}
BENCHMARK(native_samples);

void resampled_44100(benchmark::State& state) {
    Chip chip = eighteen_voices(44100);
    constexpr int block = 4096;
    for (auto _ : state) {
        for (int i = 0; i < block; ++i) benchmark::DoNotOptimize(chip.generate_resampled());
    }
    // Reports the chip's queue_counter as the native sample total, rather than the number of
    // resampled outputs requested.
    report(state, double(chip.queue_counter));
}
BENCHMARK(resampled_44100);

}  // namespace
