/*
 * Builds MUS scores event by event and renders audio through audio::Mixer into WAV captures. Each
 * capture routine has the same shape: build a mixer at 44100 Hz with an instrument bank, queue
 * music or samples, and call start_capture before the loop. It then mixes 1024-value buffers until
 * the capture holds its limit, and encodes the captured samples. Tones pass through sound::decode,
 * the same decoder used for sound patches.
 */
#include "synthetic/audio_showcase.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "audio/mixer.hpp"
#include "sound/capture.hpp"
#include "sound/sound_file.hpp"

#include "legacy_tables/legacy_tables.hpp"
#include "synthetic/audio_writers.hpp"
#include "synthetic/demo_instruments.hpp"
#include "synthetic/demo_sound.hpp"

namespace synthetic {

Bytes showcase_score() {
    constexpr std::array<std::uint8_t, 8> lead = {64, 67, 71, 72, 71, 67, 64, 62};
    constexpr std::array<std::uint8_t, 4> bass = {40, 43, 45, 38};
    MusEvents e;
    // Each channel's controllers are set before it plays its first note.
    e.controller(0, 0, 80).controller(0, 3, 110).controller(0, 4, 64);
    e.controller(1, 0, 33).controller(1, 4, 20);
    e.controller(2, 0, 90).controller(2, 4, 110).controller(2, 3, 70);
    for (std::size_t step = 0; step < lead.size(); ++step) {
        // The lead releases its previous note before playing the next, so one lead note sounds at
        // a time.
        if (step > 0) e.release(0, lead[step - 1]);
        e.play(0, lead[step], static_cast<std::uint8_t>(90 + 4 * step));
        // Bass and drums change on even steps only. Step 0 and step 4 play drum note 36, and steps
        // 2 and 6 play 38.
        if (step % 2 == 0) {
            if (step > 0) e.release(1, bass[step / 2 - 1]);
            e.play(1, bass[step / 2], 120);
            e.play(15, static_cast<std::uint8_t>(step % 4 == 0 ? 36 : 38), 127);
        }
        // Channel 2 holds a three-note chord from the start; at step 5 it adds two more notes.
        if (step == 0) e.play(2, 60, 80).play(2, 64).play(2, 67);
        if (step == 4) e.bend(0, 160).system(2, 11);
        if (step == 5) e.bend(0, 128).play(2, 62, 70).play(2, 65);
        e.play(15, 42, 60);
        // Every step ends its event group with a 10-tick delay, so the 8 steps take 80 ticks.
        e.delay(10);
    }
    // Releases the last lead and bass notes and sends a final controller on channel 2. The closing
    // delay gives the last group an end before the end event.
    e.release(0, lead.back()).release(1, bass.back()).controller(2, 11, 0).delay(4);
    return MusFile{.stream = e.end().bytes(), .primary_channels = 3, .secondary_channels = 0, .instruments = {},
                   .length = std::nullopt, .start = std::nullopt, .trailing = {}}
        .bytes();
}

Bytes dense_score() {
    MusEvents e;
    for (std::uint8_t ch = 0; ch < 9; ++ch) e.controller(ch, 0, static_cast<std::uint8_t>(ch * 13));
    // 175 changes of 4 ticks each make 700 ticks.
    constexpr int changes = 700 / 4;
    for (int t = 0; t < changes; ++t) {
        for (std::uint8_t ch = 0; ch < 9; ++ch) {
            // Two notes a fifth apart sound per channel. For t=1 and ch=2 the base is 36 + (5 +
            // 14) % 48 = 55, and the upper note is 62.
            const auto base = static_cast<std::uint8_t>(36 + (t * 5 + ch * 7) % 48);
            if (t > 0) {
                // Recomputes the previous step's base so that the release matches the exact notes
                // that are sounding.
                const auto old = static_cast<std::uint8_t>(36 + ((t - 1) * 5 + ch * 7) % 48);
                e.release(ch, old).release(ch, static_cast<std::uint8_t>(old + 7));
            }
            e.play(ch, base, static_cast<std::uint8_t>(70 + (t + ch) % 50)).play(ch, static_cast<std::uint8_t>(base + 7));
        }
        // Every eighth change bends one channel, cycling through channel t % 9.
        if (t % 8 == 0) e.bend(static_cast<std::uint8_t>(t % 9), static_cast<std::uint8_t>(96 + t % 64));
        e.delay(4);
    }
    return MusFile{.stream = e.end().bytes(), .primary_channels = 9, .secondary_channels = 0, .instruments = {},
                   .length = std::nullopt, .start = std::nullopt, .trailing = {}}
        .bytes();
}

namespace {

audio::DigitalSample tone(std::uint32_t rate, std::uint32_t hz, std::uint32_t ms) {
    // The tone is wrapped in a sound patch and decoded, so it reaches the mixer the same way a
    // patch does.
    return sound::decode(sound_patch(static_cast<std::uint16_t>(rate), tone_samples(rate, hz, ms)));
}

}  // namespace

Bytes showcase_capture() {
    constexpr std::size_t buffer_values = 1024;  // 512 frames, 11.6 ms
    audio::Mixer mixer(44100, GenmidiBank().bytes());
    mixer.play_with_fade(audio::MusScore::decode(showcase_score()), true, true);
    mixer.start_capture(2);
    std::vector<std::int16_t> buffer(buffer_values);
    // n counts mixed buffers, and each event is triggered at a fixed buffer count. A buffer is 512
    // frames, so n = 30 is about 0.35 s in.
    for (std::size_t n = 0; mixer.capture->samples.size() < mixer.capture->limit; ++n) {
        if (n == 0) mixer.sample(tone(11025, 440, 300), 60, 128, 110, 2);
        if (n == 30) mixer.sample_tagged(7, tone(22050, 660, 900), 200, 140, 127, 1);
        if (n == 45) mixer.sample(tone(8000, 220, 200), 127, 100, 90, 3);
        // Stops only the sample tagged 7; the untagged tones keep playing.
        if (n == 80) mixer.stop_tagged(7);
        if (n == 120) mixer.sample_tagged(9, tone(11025, 330, 400), 127, 128, 127, 0);
        mixer.mix(buffer);
    }
    return sound::encode_capture(mixer.capture->samples, mixer.capture->rate);
}

Bytes demo_score_capture(const Bytes& score, std::uint32_t seconds) {
    audio::Mixer mixer(44100, demo_bank().bytes());
    mixer.play_with_fade(audio::MusScore::decode(score), true, false);
    mixer.start_capture(seconds);
    std::vector<std::int16_t> buffer(1024);
    while (mixer.capture->samples.size() < mixer.capture->limit) mixer.mix(buffer);
    return sound::encode_capture(mixer.capture->samples, mixer.capture->rate);
}

Bytes demo_effect_capture(std::size_t row) {
    const legacy_tables::LegacySound& sound = legacy_tables::sound_rows.at(row);
    audio::Mixer mixer(44100, demo_bank().bytes());
    mixer.start_capture(5);
    constexpr std::int32_t centre = 127;
    // The sound is panned to the centre, with the table row's own pitch, volume and priority.
    mixer.sample(sound::decode(effect_patch(sound.asset + 4)), centre, sound.pitch, sound.volume, sound.priority);
    std::vector<std::int16_t> buffer(1024);
    // True while any sample voice is occupied. The loop below therefore ends when the effect
    // finishes, which can be before the 5-second capture limit.
    const auto playing = [&] {
        return std::any_of(mixer.sample_voices.begin(), mixer.sample_voices.end(), [](const auto& v) { return v.has_value(); });
    };
    while (playing() && mixer.capture->samples.size() < mixer.capture->limit) mixer.mix(buffer);
    return sound::encode_capture(mixer.capture->samples, mixer.capture->rate);
}

Bytes tone_samples(std::uint32_t rate, std::uint32_t hz, std::uint32_t ms) {
    // For 11025 Hz and 300 ms this gives 11025 * 300 / 1000 = 3307 samples.
    const std::uint32_t count = rate * ms / 1000;
    Bytes out(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // A square wave under a linear decay, in integers.
        const std::int32_t amplitude = static_cast<std::int32_t>(120 * (count - i) / count);
        // Counts half periods as i * hz * 2 / rate, widened to 64 bits so the product cannot
        // overflow. At 11025 Hz and 440 Hz a half period is about 12.5 samples.
        const bool high = (std::uint64_t{i} * hz * 2 / rate) % 2 == 0;
        // Samples are centred on 128, the unsigned 8-bit midpoint, so they stay within 8 to 248.
        out[i] = static_cast<std::uint8_t>(128 + (high ? amplitude : -amplitude));
    }
    return out;
}

}  // namespace synthetic
