// Mod sound files (WAV or sound patch) into 8-bit mono samples. A decoded
// sound is never empty and never has rate 0, and written back as an 8-bit
// mono WAV it decodes to the same sound.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "sound/sound_file.hpp"

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::vector<std::uint8_t> eight_bit_wav(const audio::DigitalSample& sample) {
    const auto n = static_cast<std::uint32_t>(sample.samples.size());
    std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F'};
    put32(out, 36 + n + n % 2);
    for (const char c : std::string_view("WAVEfmt ")) out.push_back(static_cast<std::uint8_t>(c));
    put32(out, 16);
    out.insert(out.end(), {1, 0, 1, 0});
    put32(out, sample.rate);
    put32(out, sample.rate);
    out.insert(out.end(), {1, 0, 8, 0, 'd', 'a', 't', 'a'});
    put32(out, n);
    out.insert(out.end(), sample.samples.begin(), sample.samples.end());
    if (n % 2 != 0) out.push_back(0);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const audio::DigitalSample sample = sound::decode({data, size});
        if (sample.samples.empty() || sample.rate == 0) __builtin_trap();
        const bool wav_rate = sample.rate >= 8000 && sample.rate <= 48000;
        if (wav_rate && sample.samples.size() <= std::uint64_t{sample.rate} * sound::max_wav_seconds &&
            sound::decode(eight_bit_wav(sample)) != sample) {
            __builtin_trap();
        }
    } catch (const core::Error&) {
    }
    return 0;
}
