#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "audio/digital_sample.hpp"
#include "audio/mus_score.hpp"
#include "audio/opl3/chip.hpp"
#include "audio/voice_list.hpp"

// The software mixer behind the audio device: one MUS score on the 18 FM
// voices of the emulated chip, up to eight digital sample voices on top, and
// an optional capture of the output.
//
// Plain caller-owned state like the chip: the fields are public for the host
// and the tests. The host calls every operation, and writes `music_volume`
// and `fx_volume`, only under the audio-device lock; `mix` runs on the audio
// thread under the same lock. `mix` never allocates or frees memory: what it
// lets go of (a finished score, a finished sound) is freed by the next
// operation on the main thread.
namespace audio {

inline constexpr std::size_t fm_voice_count = 18;
inline constexpr std::size_t instrument_count = 175;
inline constexpr std::size_t melodic_instrument_count = 128;
inline constexpr std::size_t sample_voice_count = 8;
inline constexpr std::uint32_t min_mixer_rate = 8000;
inline constexpr std::uint32_t max_mixer_rate = 192000;
inline constexpr std::uint8_t default_volume = 85;
inline constexpr std::uint8_t max_volume = 127;
inline constexpr std::uint32_t volume_step_rate = 50;
inline constexpr std::uint32_t max_capture_seconds = 120;

// One GENMIDI instrument: two raw 16-byte voice records.
struct Instrument {
    std::array<std::array<std::uint8_t, 16>, 2> voices{};
    std::uint16_t flags = 0;  // bit 0 fixed pitch, bit 2 double voice
    std::uint8_t fine_tune = 0;
    std::uint8_t fixed_note = 0;

    bool fixed_pitch() const { return (flags & 1) != 0; }
    bool double_voice() const { return (flags & 4) != 0; }
    std::int16_t note_offset(std::size_t sub_voice) const {
        return static_cast<std::int16_t>(voices[sub_voice][14] | voices[sub_voice][15] << 8);
    }
};

struct FmVoice {
    std::uint64_t instrument = 0;
    std::uint64_t sub_voice = 0;
    std::int32_t note = 0;        // after the base note offset or the fixed note
    std::uint16_t frequency = 0;  // F-number bits 0-9, block bits 10-12
    std::uint8_t channel = 0;
    std::uint8_t mus_note = 0;
    std::uint8_t velocity = 0;
    std::uint8_t carrier_level = 0;
    std::uint8_t modulator_level = 0;
    // Output bits last written with the record's feedback byte: a free voice
    // keeps its previous channel's until it is keyed again.
    std::uint8_t pan = 0;
    bool keyed = false;
    bool programmed = false;

    friend bool operator==(const FmVoice&, const FmVoice&) = default;
};

// The music fade-in: the level climbs by `step` per volume step, one more
// whenever the error term passes its limit.
struct Fade {
    bool active = false;
    std::int32_t level = 0;
    std::int32_t target = 0;
    std::int32_t step = 0;
    std::int32_t error_step = 0;
    std::int32_t error_limit = 0;
    std::int32_t error = 0;

    static constexpr Fade started() { return {true, 0, 127, 2, 25, 127, -12}; }
};

struct SampleVoice {
    DigitalSample sample;
    std::optional<std::uint32_t> tag;
    std::uint64_t position = 0;  // next byte
    std::uint64_t step = 1;      // per 11025 Hz step, in 1/256 byte
    std::uint64_t fraction = 0;  // 0..255
    std::uint64_t remaining = 0;  // 11025 Hz steps before the voice ends
    // Contribution of each sample byte value, volume and pan folded in.
    std::array<std::int16_t, 256> left{};
    std::array<std::int16_t, 256> right{};
    std::uint64_t pan = 0;       // 0 left .. 255 right
    std::int32_t priority = 0;   // lower is more important; 0 is never displaced
    std::int32_t volume = 0;     // 0..127
};

struct AudioCapture {
    std::vector<std::int16_t> samples;  // interleaved left, right
    std::uint64_t limit = 0;            // values at which capturing stops
    std::uint32_t rate = 0;
};

struct StereoSum {
    std::int32_t left = 0;
    std::int32_t right = 0;
    friend bool operator==(const StereoSum&, const StereoSum&) = default;
};

struct Mixer {
    // `genmidi` is the instrument bank. Throws "invalid GENMIDI instrument
    // table" or, for a rate outside 8000..192000 Hz, "invalid mixer sample
    // rate".
    Mixer(std::uint32_t rate, std::span<const std::uint8_t> genmidi);

    // ---- Music -----------------------------------------------------------------
    // Replaces the music with `score`, played from its start.
    void play_with_fade(MusScore score, bool looping, bool fade_in);
    void all_off();
    void reset_channels();
    void channel_off(std::uint8_t channel);
    void set_channel_volume(std::uint8_t channel, std::uint8_t volume);
    void voice_on(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity, std::size_t instrument,
                  std::size_t sub_voice);
    void voice_volume(std::size_t voice);
    void voice_frequency(std::size_t voice);
    void release(std::size_t voice);
    // Carries out one score event; `frame_time` is the time of its frame.
    void event(MusicEvent event, std::uint32_t frame_time = 0);
    // The 70 Hz score clock and the 50 Hz volume step, run by `mix`.
    void score_step();
    void volume_step();

    // ---- Sample voices ---------------------------------------------------------------
    // Starts one sound; one that cannot be placed is dropped silently.
    void sample_inner(DigitalSample sample, std::int32_t pan, std::int32_t pitch, std::int32_t volume,
                      std::int32_t priority, std::optional<std::uint32_t> tag);
    void sample(DigitalSample sample, std::int32_t pan, std::int32_t pitch, std::int32_t volume,
                std::int32_t priority);
    void sample_tagged(std::uint32_t tag, DigitalSample sample, std::int32_t pan, std::int32_t pitch,
                       std::int32_t volume, std::int32_t priority);
    void stop_tagged(std::uint32_t tag);
    void set_fx_channels(std::uint64_t count);
    // Throws "capture duration must be 1–120 seconds".
    void start_capture(std::uint32_t seconds);
    // The 11025 Hz step of the sample voices, run by `mix`.
    void sample_step();

    // Fills `buffer` (interleaved left, right) with the next stretch of output.
    void mix(std::span<std::int16_t> buffer);

    // ---- State ---------------------------------------------------------------------------
    opl3::Chip chip;
    std::array<Instrument, instrument_count> instruments{};
    std::array<FmVoice, fm_voice_count> fm_voices{};
    VoiceQueue<fm_voice_count> free_voices;
    VoiceList<fm_voice_count> used_voices;

    std::array<std::uint8_t, mus_channel_count> channel_pan{};
    std::array<std::uint64_t, mus_channel_count> channel_instrument{};
    std::array<std::uint8_t, mus_channel_count> channel_volume{};
    std::array<std::uint8_t, mus_channel_count> channel_score_volume{};
    std::array<std::uint8_t, mus_channel_count> channel_velocity{};
    std::array<std::uint8_t, mus_channel_count> channel_bend{};

    std::optional<MusScore> score;
    std::uint64_t score_position = 0;
    std::uint32_t score_tick = 0;
    bool looping = false;
    Fade fade;
    std::uint8_t music_volume = default_volume;
    std::uint8_t previous_music_volume = 0;
    std::uint32_t rate = 0;
    std::uint32_t music_accumulator = 0;
    std::uint32_t volume_accumulator = 0;

    std::array<std::optional<SampleVoice>, sample_voice_count> sample_voices;
    std::uint64_t fx_channels = 2;
    std::array<StereoSum, sample_voice_count> contributions{};
    std::array<std::optional<std::uint32_t>, sample_voice_count> held_tags{};
    StereoSum held_output{};
    std::uint8_t fx_volume = default_volume;
    std::uint8_t applied_fx_volume = default_volume;
    std::uint32_t sample_accumulator = 0;
    std::optional<AudioCapture> capture;

    // What `mix` let go of, freed by the next main-thread operation.
    std::optional<MusScore> finished_score;
    std::array<DigitalSample, sample_voice_count> finished_samples;
    // A looping score restarts at most once per score step.
    bool restarted_this_step = false;

private:
    void write(std::size_t voice, std::uint16_t reg, std::uint8_t value);
    void write_pan(std::size_t voice, std::uint8_t bits);
    std::uint8_t fade_factor() const;
    std::uint8_t score_channels() const;
    void apply_channel_volumes();
    void release_note(std::uint8_t channel, std::uint8_t note);
    void play_note(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity);
    void pitch_bend(std::uint8_t channel, std::uint8_t bend);
    void controller(std::uint8_t channel, std::uint8_t number, std::uint8_t value);
    void score_end(std::uint32_t frame_time);
    void build_tables(SampleVoice& voice) const;
    void update_held_output();
    void free_finished();
};

}  // namespace audio
