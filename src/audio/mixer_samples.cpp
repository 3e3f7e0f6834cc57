// The sample half of the mixer: eight digital voices chosen by priority and
// stopped by tag, the output loop and the capture.
#include <algorithm>
#include <limits>

#include "audio/mixer.hpp"
#include "audio/tables.hpp"
#include "core/error.hpp"

namespace audio {
namespace {

constexpr std::int32_t max_pan = 255;
constexpr std::int32_t max_pitch = 255;
constexpr std::int32_t digital_low = -128;
constexpr std::int32_t digital_high = 127;
// The summed contributions are clamped to -128..127 and then multiplied by 128, which gives an
// output range of -16384..16256.
constexpr std::int32_t digital_scale = 128;

// Two sounds match when their rates are equal and their samples compare equal with ==.
bool same_sound(const DigitalSample& a, const DigitalSample& b) {
    return a.rate == b.rate && a.samples == b.samples;
}

std::int16_t clamp16(std::int32_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, INT16_MIN, INT16_MAX));
}

}  // namespace

// Each table maps a sample byte to a signed value centred on 128. For example, if curve*effective
// is 25400, then full is 200 and half is 100, and table[0], table[128] and table[255] are -100, 0
// and 99.
void Mixer::build_tables(SampleVoice& voice) const {
    const std::int32_t effective = std::int32_t{std::min(fx_volume, max_volume)} * voice.volume / max_volume;
    const auto fill = [&](std::array<std::int16_t, 256>& table, std::uint8_t curve) {
        const std::int32_t x = curve * effective;
        const std::int32_t full = x / 127;
        const std::int32_t half = x / 254;
        for (std::int32_t i = 0; i < 256; ++i) table[i] = static_cast<std::int16_t>(-half + (half + i * full) / 256);
    };
    // The left table uses the curve entry at 255 - pan and the right at pan, so pan 0 reads
    // pan_curve[255] on the left.
    fill(voice.left, tables::pan_curve[max_pan - voice.pan]);
    fill(voice.right, tables::pan_curve[voice.pan]);
}

// This frees the score and samples that were parked rather than freed during mixing. It runs at
// the start of the main-thread sample operations and of play_with_fade.
void Mixer::free_finished() {
    finished_score.reset();
    for (DigitalSample& sample : finished_samples) sample = {};
}

void Mixer::sample_inner(DigitalSample sample, std::int32_t pan, std::int32_t pitch, std::int32_t volume,
                         std::int32_t priority, std::optional<std::uint32_t> tag) {
    free_finished();
    if (sample.samples.empty() || sample.rate == 0) return;
    const auto clamped_pitch = static_cast<std::uint8_t>(std::clamp(pitch, 0, max_pitch));
    const std::uint64_t step = audio::sample_step(sample.rate, clamped_pitch);
    const std::uint64_t length = sample.samples.size();
    // A sound shorter than one step would get remaining 0, so it is dropped. For example, 10
    // samples at step 3000 exceed 2560.
    if (step > 256 * length) return;

    std::optional<std::size_t> slot;
    for (std::size_t k = 0; k < fx_channels && !slot; ++k) {
        if (!sample_voices[k]) slot = k;
    }
    if (!slot) {
        // The least important voice: the highest priority value, then the
        // fewest steps left, then the lower slot.
        std::size_t candidate = 0;
        for (std::size_t k = 1; k < fx_channels; ++k) {
            const SampleVoice& v = *sample_voices[k];
            const SampleVoice& c = *sample_voices[candidate];
            if (v.priority > c.priority || (v.priority == c.priority && v.remaining < c.remaining)) candidate = k;
        }
        // A lower priority value ranks higher. The new sound is dropped when the least important
        // voice still outranks it, or when every voice has priority 0.
        const std::int32_t q = sample_voices[candidate]->priority;
        if (q < priority || q == 0) return;
        slot = candidate;
        // At equal priority, a voice already playing the same sound is replaced instead, so
        // repeats of one sound hold only one slot.
        if (q == priority && !same_sound(sample_voices[candidate]->sample, sample)) {
            for (std::size_t k = 0; k < fx_channels; ++k) {
                if (same_sound(sample_voices[k]->sample, sample)) {
                    slot = k;
                    break;
                }
            }
        }
    }

    SampleVoice voice;
    voice.sample = std::move(sample);
    voice.tag = tag;
    voice.step = step;
    // Worked example: with 1000 samples and step 384, fraction starts at 64 and the voice lasts
    // 256*1000/384 = 666 steps.
    voice.fraction = (step % 256) / 2;
    voice.remaining = 256 * length / step;
    voice.pan = static_cast<std::uint64_t>(std::clamp(pan, 0, max_pan));
    voice.priority = priority;
    voice.volume = std::clamp<std::int32_t>(volume, 0, max_volume);
    build_tables(voice);
    sample_voices[*slot] = std::move(voice);
}

void Mixer::sample(DigitalSample sample, std::int32_t pan, std::int32_t pitch, std::int32_t volume,
                   std::int32_t priority) {
    sample_inner(std::move(sample), pan, pitch, volume, priority, std::nullopt);
}

void Mixer::sample_tagged(std::uint32_t tag, DigitalSample sample, std::int32_t pan, std::int32_t pitch,
                          std::int32_t volume, std::int32_t priority) {
    sample_inner(std::move(sample), pan, pitch, volume, priority, tag);
}

void Mixer::stop_tagged(std::uint32_t tag) {
    free_finished();
    for (std::size_t k = 0; k < sample_voice_count; ++k) {
        // The playing voice and the value held from the last step are both cleared, and the output
        // is recomputed, so the sound stops immediately.
        if (sample_voices[k] && sample_voices[k]->tag == tag) sample_voices[k].reset();
        if (held_tags[k] == tag) {
            held_tags[k].reset();
            contributions[k] = {};
        }
    }
    update_held_output();
}

void Mixer::set_fx_channels(std::uint64_t count) {
    free_finished();
    // Counts are clamped to 1..sample_voice_count, and slots beyond the new count are dropped.
    fx_channels = std::clamp<std::uint64_t>(count, 1, sample_voice_count);
    for (std::size_t k = fx_channels; k < sample_voice_count; ++k) sample_voices[k].reset();
}

void Mixer::start_capture(std::uint32_t seconds) {
    if (seconds < 1 || seconds > max_capture_seconds) {
        throw core::Error("capture duration must be 1–120 seconds");
    }
    free_finished();
    AudioCapture fresh;
    // The limit counts int16 values, two per stereo frame: 2 seconds at 48000 Hz gives 192000.
    fresh.limit = std::uint64_t{seconds} * 2 * rate;
    fresh.rate = rate;
    // Reserved here so that the audio thread only ever appends in place.
    fresh.samples.reserve(fresh.limit);
    capture = std::move(fresh);
}

void Mixer::update_held_output() {
    if (fx_volume == 0) {
        held_output = {};
        return;
    }
    StereoSum sum;
    for (const StereoSum& c : contributions) {
        sum.left += c.left;
        sum.right += c.right;
    }
    held_output = {std::clamp(sum.left, digital_low, digital_high) * digital_scale,
                   std::clamp(sum.right, digital_low, digital_high) * digital_scale};
}

void Mixer::sample_step() {
    // The value set here is held until the next step, so every output frame in between adds the
    // same contribution.
    contributions.fill({});
    held_tags.fill(std::nullopt);
    for (std::size_t k = 0; k < fx_channels; ++k) {
        if (!sample_voices[k]) continue;
        SampleVoice& voice = *sample_voices[k];
        if (voice.position < voice.sample.samples.size()) {
            const std::uint8_t b = voice.sample.samples[voice.position];
            contributions[k] = {voice.left[b], voice.right[b]};
            held_tags[k] = voice.tag;
        }
        voice.fraction += voice.step % 256;
        std::uint64_t advance = voice.step / 256;
        if (voice.fraction >= 256) {
            voice.fraction -= 256;
            advance += 1;
        }
        // Position saturates rather than wrapping, and a position past the end contributes
        // nothing.
        voice.position = voice.position > std::numeric_limits<std::uint64_t>::max() - advance
                             ? std::numeric_limits<std::uint64_t>::max()
                             : voice.position + advance;
        if (--voice.remaining == 0) {
            // The sound's memory is freed by the next main-thread operation.
            finished_samples[k] = std::move(voice.sample);
            sample_voices[k].reset();
        }
    }
    update_held_output();
}

void Mixer::mix(std::span<std::int16_t> buffer) {
    const auto fx = std::min(fx_volume, max_volume);
    // The tables are rebuilt only when the effective effects volume changes.
    if (fx != applied_fx_volume) {
        applied_fx_volume = fx;
        for (std::optional<SampleVoice>& voice : sample_voices) {
            if (voice) build_tables(*voice);
        }
        if (fx_volume == 0) held_output = {};
    }
    std::fill(buffer.begin(), buffer.end(), std::int16_t{0});
    // Each stereo frame generates FM, runs the three clocks and then sums the output. An odd
    // trailing value stays 0. A music volume of 0 mutes the FM, but the score clock keeps running.
    for (std::size_t i = 0; i + 1 < buffer.size(); i += 2) {
        opl3::Frame fm = chip.generate_resampled();
        if (music_volume == 0) fm = {};
        // With a tick rate of 70 and an output rate of 44100, score_step runs on 70 of every 44100
        // frames, about once every 630.
        music_accumulator += score_tick_rate;
        while (music_accumulator >= rate) {
            music_accumulator -= rate;
            score_step();
        }
        volume_accumulator += volume_step_rate;
        while (volume_accumulator >= rate) {
            volume_accumulator -= rate;
            volume_step();
        }
        sample_accumulator += sample_step_rate;
        while (sample_accumulator >= rate) {
            sample_accumulator -= rate;
            sample_step();
        }
        buffer[i] = clamp16(fm.left + held_output.left);
        buffer[i + 1] = clamp16(fm.right + held_output.right);
    }
    if (capture) {
        const std::uint64_t captured = capture->samples.size();
        const std::uint64_t room = capture->limit > captured ? capture->limit - captured : 0;
        // The count is rounded down to an even number so the capture holds whole stereo frames,
        // and it stops growing at its limit.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), room)) & ~std::size_t{1};
        capture->samples.insert(capture->samples.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    }
}

}  // namespace audio
