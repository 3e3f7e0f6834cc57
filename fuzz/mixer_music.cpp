// An instrument bank and a score through the mixer. The synthetic bank has
// instrument records of the input written over it (or its signature or length
// damaged), the score is built from the input's events and written as a MUS
// file, and the two are played with the input's volumes, sounds, fades and
// captures. Two mixers take the same operations; one mixes each stretch in one
// buffer, the other in pieces of the input's sizes, and the two outputs must be
// equal: the sound never depends on how the device cuts its buffers. After
// every stretch each FM voice is either free or in use, never both, and in use
// exactly when keyed; a stretch mixed with music and effects both at volume 0
// is silent; a capture holds exactly what was mixed since it started, up to its
// limit.
// fuzz-options: -max_len=8192
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "audio/mixer.hpp"
#include "check.hpp"
#include "core/error.hpp"
#include "synthetic/audio_writers.hpp"

namespace {

constexpr std::size_t record_size = 36;
constexpr std::size_t signature_size = 8;
// Each mixer mixes at most a quarter of a second (17 score ticks) in one
// run: the chip's emulation takes most of a run's time. A stretch is at most
// 2048 frames.
constexpr std::size_t max_stretch = 2048;

constexpr std::array<std::uint32_t, 7> rates{8000, 11025, 22050, 44100, 48000, 96000, 192000};

std::vector<std::uint8_t> bank(FuzzedDataProvider& in) {
    static const std::vector<std::uint8_t> synthetic = synthetic::GenmidiBank().bytes();
    std::vector<std::uint8_t> bytes = synthetic;
    for (int n = in.ConsumeIntegralInRange(0, 6); n > 0; --n) {
        const std::size_t at = signature_size + record_size * in.ConsumeIntegralInRange<std::size_t>(0, 174);
        const auto record = in.ConsumeBytes<std::uint8_t>(record_size);
        std::copy(record.begin(), record.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
    switch (in.ConsumeIntegralInRange(0, 15)) {
    case 0: bytes.resize(in.ConsumeIntegralInRange<std::size_t>(0, bytes.size() - 1)); break;
    case 1: bytes[in.ConsumeIntegralInRange<std::size_t>(0, signature_size - 1)] ^= 0x20; break;
    case 2: bytes.push_back(in.ConsumeIntegral<std::uint8_t>()); break;
    default: break;
    }
    return bytes;
}

std::uint32_t rate(FuzzedDataProvider& in) {
    if (in.ConsumeIntegralInRange(0, 15) == 0) return in.ConsumeIntegral<std::uint32_t>();
    return rates[in.ConsumeIntegralInRange<std::size_t>(0, rates.size() - 1)];
}

// A score of every event kind, on any channel, with mostly short delays so
// that a run gets far into it.
audio::MusScore score(FuzzedDataProvider& in) {
    synthetic::MusEvents events;
    bool grouped = true;  // no event since the last delay
    for (int n = in.ConsumeIntegralInRange(0, 200); n > 0 && in.remaining_bytes() > 0; --n) {
        const auto channel = in.ConsumeIntegralInRange<std::uint8_t>(0, 15);
        const auto a = in.ConsumeIntegralInRange<std::uint8_t>(0, 127);
        const auto b = in.ConsumeIntegralInRange<std::uint8_t>(0, 127);
        switch (in.ConsumeIntegralInRange(0, 9)) {
        case 0: events.release(channel, a); break;
        case 1: events.play(channel, a); break;
        case 2: events.bend(channel, in.ConsumeIntegral<std::uint8_t>()); break;
        case 3: events.system(channel, in.ConsumeIntegralInRange<std::uint8_t>(10, 14)); break;
        case 4: events.controller(channel, in.ConsumeIntegralInRange<std::uint8_t>(0, 14), b); break;
        case 5:  // a delay ends the group of the event before it
            if (!grouped) {
                events.delay(
                    in.ConsumeIntegralInRange<std::uint32_t>(0, in.ConsumeIntegralInRange(0, 7) == 0 ? 400 : 2));
            }
            grouped = true;
            continue;
        default: events.play(channel, a, b); break;
        }
        grouped = false;
    }
    events.end();
    synthetic::MusFile file;
    file.stream = events.bytes();
    file.primary_channels = in.ConsumeIntegralInRange<std::uint16_t>(0, 15);
    return audio::MusScore::decode(file.bytes());
}

audio::DigitalSample sample(FuzzedDataProvider& in) {
    audio::DigitalSample sound;
    sound.samples = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 600));
    sound.rate = in.ConsumeBool() ? 11025 : in.ConsumeIntegralInRange<std::uint32_t>(0, 50000);
    return sound;
}

void check_voices(const audio::Mixer& mixer) {
    std::array<int, audio::fm_voice_count> seen{};
    for (std::size_t i = 0; i < mixer.free_voices.size(); ++i) {
        const std::uint8_t v = mixer.free_voices[i];
        check(v < audio::fm_voice_count && !mixer.fm_voices[v].keyed);
        ++seen[v];
    }
    for (const std::uint8_t v : mixer.used_voices) {
        check(v < audio::fm_voice_count && mixer.fm_voices[v].keyed);
        ++seen[v];
    }
    for (const int count : seen) check(count == 1);
    for (std::size_t k = mixer.fx_channels; k < audio::sample_voice_count; ++k) check(!mixer.sample_voices[k]);
}

// What both mixers are given, and what one of them has mixed since its
// capture began.
struct Pair {
    audio::Mixer whole;
    audio::Mixer pieces;
    std::vector<std::int16_t> since_capture;
};

void operate(FuzzedDataProvider& in, Pair& pair, const audio::MusScore& music) {
    const auto both = [&](auto&& operation) {
        operation(pair.whole);
        operation(pair.pieces);
    };
    switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0: {
        const bool looping = in.ConsumeBool(), fade = in.ConsumeBool();
        both([&](audio::Mixer& m) { m.play_with_fade(music, looping, fade); });
        break;
    }
    case 1: {
        const auto volume = in.ConsumeIntegralInRange<std::uint8_t>(0, audio::max_volume);
        both([&](audio::Mixer& m) { m.music_volume = volume; });
        break;
    }
    case 2: {
        const auto volume = in.ConsumeIntegralInRange<std::uint8_t>(0, audio::max_volume);
        both([&](audio::Mixer& m) { m.fx_volume = volume; });
        break;
    }
    case 3: {
        const audio::DigitalSample sound = sample(in);
        const auto pan = in.ConsumeIntegralInRange<std::int32_t>(-10, 300);
        const auto pitch = in.ConsumeIntegralInRange<std::int32_t>(-10, 300);
        const auto volume = in.ConsumeIntegralInRange<std::int32_t>(-10, 200);
        const auto priority = in.ConsumeIntegralInRange<std::int32_t>(-2, 10);
        std::optional<std::uint32_t> tag;
        if (in.ConsumeBool()) tag = in.ConsumeIntegralInRange<std::uint32_t>(0, 3);
        both([&](audio::Mixer& m) { m.sample_inner(sound, pan, pitch, volume, priority, tag); });
        break;
    }
    case 4: {
        const auto tag = in.ConsumeIntegralInRange<std::uint32_t>(0, 3);
        both([&](audio::Mixer& m) { m.stop_tagged(tag); });
        break;
    }
    case 5: {
        const auto count = in.ConsumeIntegralInRange<std::uint64_t>(0, 10);
        both([&](audio::Mixer& m) { m.set_fx_channels(count); });
        break;
    }
    case 6: {
        constexpr std::array<std::uint32_t, 4> seconds{0, 1, 2, 121};
        const std::uint32_t s = seconds[in.ConsumeIntegralInRange<std::size_t>(0, seconds.size() - 1)];
        try {
            pair.whole.start_capture(s);
            pair.pieces.start_capture(s);
            pair.since_capture.clear();
        } catch (const core::Error&) {
            check(s == 0 || s > audio::max_capture_seconds);
        }
        break;
    }
    case 7: both([](audio::Mixer& m) { m.all_off(); }); break;
    case 8: both([](audio::Mixer& m) { m.reset_channels(); }); break;
    default: break;
    }
}

// Mixes one stretch of `frames` frames in one buffer and in pieces.
void stretch(FuzzedDataProvider& in, Pair& pair, std::size_t frames) {
    std::vector<std::int16_t> whole(2 * frames);
    const bool silent = pair.whole.music_volume == 0 && pair.whole.fx_volume == 0;
    pair.whole.mix(whole);
    std::vector<std::int16_t> pieces(2 * frames);
    for (std::size_t done = 0; done < frames;) {
        const std::size_t piece = std::min(frames - done, in.ConsumeIntegralInRange<std::size_t>(1, 700));
        pair.pieces.mix(std::span(pieces).subspan(2 * done, 2 * piece));
        done += piece;
    }
    check(whole == pieces);
    if (silent) check(std::all_of(whole.begin(), whole.end(), [](std::int16_t v) { return v == 0; }));
    check_voices(pair.whole);
    if (pair.whole.capture) {
        pair.since_capture.insert(pair.since_capture.end(), whole.begin(), whole.end());
        const auto& captured = pair.whole.capture->samples;
        const std::size_t expected = std::min<std::size_t>(pair.since_capture.size(), pair.whole.capture->limit);
        check(captured.size() == expected && std::equal(captured.begin(), captured.end(), pair.since_capture.begin()));
        check(pair.pieces.capture->samples == captured);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::vector<std::uint8_t> genmidi = bank(in);
    const std::uint32_t output_rate = rate(in);
    std::optional<Pair> pair;
    try {
        pair.emplace(Pair{audio::Mixer(output_rate, genmidi), audio::Mixer(output_rate, genmidi), {}});
    } catch (const core::Error&) {
        return 0;
    }
    const audio::MusScore music = score(in);
    const bool looping = in.ConsumeBool(), fade = in.ConsumeBool();
    pair->whole.play_with_fade(music, looping, fade);
    pair->pieces.play_with_fade(music, looping, fade);
    const std::size_t max_frames = output_rate / 4;
    std::size_t mixed = 0;
    while (mixed < max_frames && in.remaining_bytes() > 0) {
        operate(in, *pair, music);
        const std::size_t frames = std::min(max_frames - mixed, in.ConsumeIntegralInRange<std::size_t>(1, max_stretch));
        stretch(in, *pair, frames);
        mixed += frames;
    }
    return 0;
}
