// The music half of the mixer: construction, the FM voices, score events
// turned into buffered chip writes, the 70 Hz score clock and the 50 Hz
// volume step with its fade-in.
#include <algorithm>
#include <array>
#include <string_view>

#include "audio/mixer.hpp"
#include "audio/tables.hpp"
#include "core/error.hpp"

namespace audio {
namespace {

constexpr std::string_view genmidi_signature = "#OPL_II#";
constexpr std::size_t instrument_record_size = 36;
// A valid bank holds the signature followed by one fixed-size record per instrument. checked_rate
// rejects any shorter span, so the constructor's per-instrument subspans always stay inside it.
constexpr std::size_t genmidi_size = genmidi_signature.size() + instrument_count * instrument_record_size;

constexpr std::uint8_t both_outputs = 0x30;
constexpr std::uint8_t left_output = 0x10;
constexpr std::uint8_t right_output = 0x20;
constexpr std::uint8_t key_on = 0x20;
// This is the centre bend. voice_frequency halves the bend, so a centred channel adds 64 to the
// curve position and the full range 0..255 adds 0..127.
constexpr std::uint8_t no_bend = 128;
constexpr std::uint8_t default_score_volume = 100;
constexpr std::uint8_t silent_level = 0x3F;
// A level byte splits into two parts: level_bits is the low six attenuation bits (63 is
// silent_level), and key_scale_bits is the top two bits, carried over unchanged.
constexpr std::uint8_t level_bits = 0x3F;
constexpr std::uint8_t key_scale_bits = 0xC0;
constexpr std::uint8_t percussion_base_note = 60;
constexpr std::uint8_t first_percussion_note = 35;
constexpr std::uint8_t last_percussion_note = 81;
constexpr std::size_t first_percussion_instrument = 128;
// With no score loaded, score_channels reports this count, so reset_channels restores bend and pan
// on channels 0..14 and on the percussion channel.
constexpr std::uint8_t no_score_channels = 15;

// Operator offset of channel c (0..8) within its register bank.
constexpr std::array<std::uint16_t, 9> operator_offsets = {0, 1, 2, 8, 9, 10, 16, 17, 18};

// These are the numbers Mixer::controller acts on. Any other controller number is ignored there.
enum Controller : std::uint8_t {
    change_instrument = 0,
    change_volume = 3,
    change_pan = 4,
    sounds_off = 10,
    notes_off = 11,
    reset_all = 14,
};

// These values are matched against the first byte of a System event. Any other value leaves the
// channel untouched.
enum SystemEvent : std::uint8_t {
    all_sounds_off = 10,
    all_notes_off = 11,
    reset_controllers = 14,
};

// Voice record bytes.
constexpr std::size_t modulator_character = 0;
constexpr std::size_t modulator_attack = 1;
constexpr std::size_t modulator_sustain = 2;
constexpr std::size_t modulator_waveform = 3;
constexpr std::size_t modulator_key_scale = 4;
constexpr std::size_t modulator_level = 5;
constexpr std::size_t feedback_connection = 6;
constexpr std::size_t carrier_character = 7;
constexpr std::size_t carrier_attack = 8;
constexpr std::size_t carrier_sustain = 9;
constexpr std::size_t carrier_waveform = 10;
constexpr std::size_t carrier_key_scale = 11;

// Bit 0 of the feedback/connection byte. When it is set, voice_on starts the modulator silent and
// voice_volume scales it together with the carrier.
bool additive(const std::array<std::uint8_t, 16>& record) { return (record[feedback_connection] & 1) != 0; }

// Every startup value goes through the buffered write path in the order shown. The lower bank is
// set first, then 0x105, then the upper bank (0x100 and up), then 0x08.
void queue_startup_writes(opl3::Chip& chip) {
    // Both ends are inclusive: range(0x40, 0x55, ...) queues 22 writes.
    const auto range = [&](std::uint16_t first, std::uint16_t last, std::uint8_t value) {
        for (std::uint16_t reg = first; reg <= last; ++reg) chip.write_reg_buffered(reg, value);
    };
    range(0x40, 0x55, 0x3F);
    range(0x60, 0xF5, 0);
    range(0x01, 0x3F, 0);
    chip.write_reg_buffered(0x04, 0x60);
    chip.write_reg_buffered(0x04, 0x80);
    chip.write_reg_buffered(0x01, 0x20);
    chip.write_reg_buffered(0x105, 0x01);
    range(0x140, 0x155, 0x3F);
    range(0x160, 0x1F5, 0);
    range(0x101, 0x13F, 0);
    chip.write_reg_buffered(0x08, 0x40);
    chip.write_reg_buffered(0x105, 0x01);
}

// Score pan values 0..48 select right_output, 49..95 select both outputs, and 96 and above select
// left_output.
std::uint8_t pan_bits(std::uint8_t value) {
    if (value < 49) return right_output;
    if (value <= 95) return both_outputs;
    return left_output;
}

// The frequency word of curve position f: F-number and block.
std::uint16_t frequency_word(std::int32_t f) {
    if (f <= static_cast<std::int32_t>(tables::low_octave_steps) - 1) return tables::fm_frequencies[f];
    const auto above = static_cast<std::size_t>(f) - tables::low_octave_steps;
    const auto block = std::min<std::size_t>(above / tables::octave_steps, 7);
    return static_cast<std::uint16_t>(tables::fm_frequencies[tables::low_octave_steps + above % tables::octave_steps] |
                                      block << 10);
}

// The bank is tested before the rate.
std::uint32_t checked_rate(std::uint32_t rate, std::span<const std::uint8_t> genmidi) {
    if (genmidi.size() < genmidi_size ||
        !std::equal(genmidi_signature.begin(), genmidi_signature.end(), genmidi.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
        throw core::Error("invalid GENMIDI instrument table");
    }
    if (rate < min_mixer_rate || rate > max_mixer_rate) throw core::Error("invalid mixer sample rate");
    return rate;
}

}  // namespace

// Each record is decoded as follows: bytes 0..1 are the little-endian flags, byte 2 the fine tune,
// byte 3 the fixed note, bytes 4..19 the first voice record and bytes 20..35 the second. The free
// list is then filled with voices 0, 1, 2 and so on in that order, so the first note takes voice
// 0.
Mixer::Mixer(std::uint32_t output_rate, std::span<const std::uint8_t> genmidi)
    : chip(checked_rate(output_rate, genmidi)),
      rate(output_rate) {
    for (std::size_t i = 0; i < instrument_count; ++i) {
        const auto entry = genmidi.subspan(genmidi_signature.size() + i * instrument_record_size, instrument_record_size);
        Instrument& instrument = instruments[i];
        instrument.flags = static_cast<std::uint16_t>(entry[0] | entry[1] << 8);
        instrument.fine_tune = entry[2];
        instrument.fixed_note = entry[3];
        std::copy_n(entry.begin() + 4, 16, instrument.voices[0].begin());
        std::copy_n(entry.begin() + 20, 16, instrument.voices[1].begin());
    }
    queue_startup_writes(chip);
    for (std::uint8_t v = 0; v < fm_voice_count; ++v) free_voices.push_back(v);
    channel_pan.fill(both_outputs);
    channel_volume.fill(max_volume);
    channel_score_volume.fill(default_score_volume);
    channel_bend.fill(no_bend);
}

// ---- Register writes -----------------------------------------------------------------

void Mixer::write(std::size_t voice, std::uint16_t reg, std::uint8_t value) {
    // Voices 0..8 write the lower bank, and voices from 9 up have 0x100 ORed into the register.
    // Because op_of and channel_of reduce the voice modulo 9, voice 10 drives channel 1 of the
    // upper bank.
    const auto bank = static_cast<std::uint16_t>(voice < 9 ? 0 : 0x100);
    chip.write_reg_buffered(static_cast<std::uint16_t>(bank | reg), value);
}

namespace {
std::uint16_t op_of(std::size_t voice) { return operator_offsets[voice % 9]; }
std::uint16_t channel_of(std::size_t voice) { return static_cast<std::uint16_t>(voice % 9); }
}  // namespace

// Register 0xC0 + c: the output bits with the loaded record's feedback and
// connection.
void Mixer::write_pan(std::size_t v, std::uint8_t bits) {
    // The bits are stored in voice.pan so that voice_on can skip this write when a reused voice
    // already carries the channel's pan.
    FmVoice& voice = fm_voices[v];
    const auto& r = instruments[voice.instrument].voices[voice.sub_voice];
    voice.pan = bits;
    write(v, static_cast<std::uint16_t>(0xC0 + channel_of(v)), static_cast<std::uint8_t>(r[feedback_connection] | bits));
}

// ---- FM voices -------------------------------------------------------------------------

void Mixer::release(std::size_t v) {
    // Rewriting only the high byte of the stored frequency word, without key_on, stops the note at
    // its current pitch. An unkeyed voice returns at once, so a second release does nothing. The
    // voice moves to the back of the free list, so it is reused after the voices freed before it.
    FmVoice& voice = fm_voices[v];
    if (!voice.keyed) return;
    write(v, static_cast<std::uint16_t>(0xB0 + channel_of(v)), static_cast<std::uint8_t>(voice.frequency >> 8));
    voice.keyed = false;
    used_voices.remove(static_cast<std::uint8_t>(v));
    free_voices.push_back(static_cast<std::uint8_t>(v));
}

void Mixer::voice_on(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity, std::size_t instrument_index,
                     std::size_t sub_voice) {
    // The note is dropped without error when no voice is free or an index is out of range.
    // play_note steals a voice beforehand, so the first record normally finds one.
    if (free_voices.empty() || channel >= mus_channel_count || instrument_index >= instrument_count ||
        sub_voice > 1) {
        return;
    }
    const std::uint8_t v = free_voices.pop_front();
    FmVoice& voice = fm_voices[v];
    const Instrument& instrument = instruments[instrument_index];
    const auto& r = instrument.voices[sub_voice];
    const std::uint16_t op = op_of(v);
    // loaded means the voice still holds this very record from an earlier note. In that case the
    // operator registers are left alone, and only pan, level and frequency are written.
    const bool loaded = voice.programmed && voice.instrument == instrument_index && voice.sub_voice == sub_voice;
    voice.instrument = instrument_index;
    voice.sub_voice = sub_voice;
    if (!loaded) {
        // A freshly loaded carrier starts at the silent level, keeping its key-scale bits.
        // voice_volume then sets the real level before the key-on write.
        voice.carrier_level = static_cast<std::uint8_t>(r[carrier_key_scale] | silent_level);
        write(v, 0x43 + op, voice.carrier_level);
        write(v, 0x23 + op, r[carrier_character]);
        write(v, 0x63 + op, r[carrier_attack]);
        write(v, 0x83 + op, r[carrier_sustain]);
        write(v, 0xE3 + op, r[carrier_waveform]);
        // For an additive record the modulator also starts silent. Otherwise it keeps the record's
        // own level, which voice_volume never changes.
        voice.modulator_level =
            static_cast<std::uint8_t>(r[modulator_key_scale] | (additive(r) ? silent_level : r[modulator_level]));
        write(v, 0x40 + op, voice.modulator_level);
        write(v, 0x20 + op, r[modulator_character]);
        write(v, 0x60 + op, r[modulator_attack]);
        write(v, 0x80 + op, r[modulator_sustain]);
        write(v, 0xE0 + op, r[modulator_waveform]);
    }
    // A loaded record may still carry the output bits of the channel that
    // used the voice before.
    if (!loaded || voice.pan != channel_pan[channel]) write_pan(v, channel_pan[channel]);
    // Every percussion note sounds at base note 60, and its pitch comes from the instrument's
    // offset or fixed note. mus_note still keeps the score note so that release_note can match it.
    const std::int32_t played = channel == percussion_channel ? percussion_base_note : note;
    voice.note = instrument.fixed_pitch() ? instrument.fixed_note : played + instrument.note_offset(sub_voice);
    // Clearing the word makes voice_frequency's unchanged-word check fail, so the key_on write
    // happens. The only exception is a computed word of 0.
    voice.frequency = 0;
    voice.channel = channel;
    voice.mus_note = note;
    voice.velocity = velocity;
    voice.keyed = true;
    voice.programmed = true;
    used_voices.push_back(v);
    voice_volume(v);
    voice_frequency(v);
}

void Mixer::voice_frequency(std::size_t v) {
    FmVoice& voice = fm_voices[v];
    std::int32_t n = voice.note;
    // The note is folded into 0..95 by whole octaves. For example, -5 gives -5 + 12*1 = 7, and 100
    // gives 100 - 12*1 = 88.
    if (n < 0) n += 12 * ((11 - n) / 12);
    if (n > 95) n -= 12 * ((n - 84) / 12);
    // Only the second record is detuned, by fine_tune/2 - 64. A fine_tune of 128 gives 0, and 130
    // gives +1.
    const std::int32_t fine =
        voice.sub_voice == 1 ? (instruments[voice.instrument].fine_tune >> 1) - 64 : 0;
    // Worked example: note 60 with centre bend 128 and fine 0 gives 32*60 + 64 = 1984. Results
    // below 0 are clamped to 0.
    const std::int32_t f = std::max(32 * n + (channel_bend[voice.channel] >> 1) + fine, 0);
    const std::uint16_t word = frequency_word(f);
    // If the word is unchanged, both writes are skipped. Bends that land on the same word
    // therefore cost nothing.
    if (word == voice.frequency) return;
    voice.frequency = word;
    write(v, static_cast<std::uint16_t>(0xA0 + channel_of(v)), static_cast<std::uint8_t>(word & 0xFF));
    write(v, static_cast<std::uint16_t>(0xB0 + channel_of(v)), static_cast<std::uint8_t>((word >> 8) | key_on));
}

void Mixer::voice_volume(std::size_t v) {
    FmVoice& voice = fm_voices[v];
    const auto& r = instruments[voice.instrument].voices[voice.sub_voice];
    // The two curve lookups multiply, and (loudness >> 8) is subtracted from 63. A louder channel
    // or velocity therefore gives a smaller attenuation level.
    const std::uint32_t loudness =
        (std::uint32_t{tables::volume_curve[channel_volume[voice.channel]]} + 1) *
        tables::volume_curve[std::min<std::uint8_t>(voice.velocity, max_volume)];
    const auto level = static_cast<std::uint8_t>(63 - (loudness >> 8));
    // Only the six level bits are compared, so the key-scale bits stored in carrier_level never
    // force a rewrite.
    if (level == (voice.carrier_level & level_bits)) return;
    voice.carrier_level = static_cast<std::uint8_t>((voice.carrier_level & key_scale_bits) | level);
    write(v, 0x43 + op_of(v), voice.carrier_level);
    // A record modulator level of 63 leaves the modulator at the silent level voice_on gave it.
    if (additive(r) && r[modulator_level] != 63) {
        // The modulator of an additive voice follows the volume but never
        // sounds louder than its own output level.
        const auto m = static_cast<std::uint8_t>((voice.modulator_level & key_scale_bits) |
                                                 std::max(level, r[modulator_level]));
        if (m != voice.modulator_level) {
            voice.modulator_level = m;
            write(v, 0x40 + op_of(v), static_cast<std::uint8_t>((r[modulator_key_scale] & key_scale_bits) | m));
        }
    }
}

// ---- Channels ----------------------------------------------------------------------------

void Mixer::set_channel_volume(std::uint8_t channel, std::uint8_t volume) {
    if (channel >= mus_channel_count) return;
    // Volumes above max_volume are capped. Only keyed voices on the channel are updated now; later
    // notes pick up the value through voice_on's call to voice_volume.
    channel_volume[channel] = std::min(volume, max_volume);
    for (std::size_t v = 0; v < fm_voice_count; ++v) {
        if (fm_voices[v].keyed && fm_voices[v].channel == channel) voice_volume(v);
    }
}

void Mixer::channel_off(std::uint8_t channel) {
    // The loop walks a copy because release removes entries from used_voices.
    const VoiceList<fm_voice_count> before = used_voices;
    for (const std::uint8_t v : before) {
        if (fm_voices[v].channel == channel) release(v);
    }
}

void Mixer::all_off() {
    const VoiceList<fm_voice_count> before = used_voices;
    for (const std::uint8_t v : before) release(v);
}

std::uint8_t Mixer::fade_factor() const {
    // While a fade runs, its level is clamped to 0..127. Otherwise max_volume is returned, so the
    // callers' min() is not lowered by it.
    return fade.active ? static_cast<std::uint8_t>(std::clamp(fade.level, 0, 127)) : max_volume;
}

std::uint8_t Mixer::score_channels() const { return score ? score->primary_channels : no_score_channels; }

void Mixer::reset_channels() {
    channel_score_volume.fill(default_score_volume);
    const std::uint8_t n = score_channels();
    // Every channel gets the same starting volume: the smallest of the music volume, the fade
    // factor and 100.
    const auto volume = std::min({music_volume, fade_factor(), default_score_volume});
    for (std::uint8_t ch = 0; ch < mus_channel_count; ++ch) {
        channel_off(ch);
        // Deliberate: channels beyond the primary count keep their bend and
        // pan.
        if (ch < n || ch == percussion_channel) {
            channel_bend[ch] = no_bend;
            channel_pan[ch] = both_outputs;
        }
        // A score may play on any channel, so every one takes the music
        // volume and the fade.
        set_channel_volume(ch, volume);
    }
}

void Mixer::apply_channel_volumes() {
    const std::uint8_t f = fade_factor();
    // Channels before the percussion channel take the smallest of music volume, fade and their
    // score volume. The percussion channel ignores its score volume.
    for (std::uint8_t ch = 0; ch < percussion_channel; ++ch) {
        set_channel_volume(ch, std::min({music_volume, f, channel_score_volume[ch]}));
    }
    set_channel_volume(percussion_channel, std::min(music_volume, f));
}

// ---- Score events ---------------------------------------------------------------------------

void Mixer::play_with_fade(MusScore new_score, bool loop, bool fade_in) {
    // Old voices are released, and earlier finished sounds and scores freed, before the new score,
    // position and tick are installed. No note of the previous score keeps sounding once the new
    // one starts.
    all_off();
    free_finished();
    score = std::move(new_score);
    looping = loop;
    score_position = 0;
    score_tick = 0;
    fade.active = false;
    reset_channels();
    // Deliberate: the channels start at min(music volume, 100) and only drop
    // to the fade level at the next volume step, so a fade-in begins with
    // up to 20 ms of its first notes at full volume.
    if (fade_in) fade = Fade::started();
}

void Mixer::release_note(std::uint8_t channel, std::uint8_t note) {
    // The loop walks a copy because release removes entries from used_voices.
    const VoiceList<fm_voice_count> before = used_voices;
    for (const std::uint8_t v : before) {
        if (fm_voices[v].channel == channel && fm_voices[v].mus_note == note) release(v);
    }
}

void Mixer::play_note(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) {
    if (velocity == 0) {
        release_note(channel, note);
        return;
    }
    // Percussion notes 35..81 map to instruments 128..174 (note 36 gives 129), and notes outside
    // that range are ignored. Melodic channels use their chosen instrument, capped at the last
    // melodic one.
    std::size_t instrument = 0;
    if (channel == percussion_channel) {
        if (note < first_percussion_note || note > last_percussion_note) return;
        instrument = first_percussion_instrument + note - first_percussion_note;
    } else {
        instrument = std::min<std::uint64_t>(channel_instrument[channel], melodic_instrument_count - 1);
    }
    // In the steal loop, later matches overwrite the candidate. Worked example: with used voices A
    // (channel 2), B (channel 5) and C (channel 3, second record), A is replaced by B because 5 >=
    // 2, then B by C because C is a second record.
    if (free_voices.empty() && !used_voices.empty()) {
        // Steal: second records first, then the highest channel, the later
        // voice on equal channels.
        std::uint8_t candidate = used_voices[0];
        for (const std::uint8_t v : used_voices) {
            if (fm_voices[v].sub_voice != 0 || fm_voices[v].channel >= fm_voices[candidate].channel) candidate = v;
        }
        release(candidate);
    }
    voice_on(channel, note, velocity, instrument, 0);
    // The second record asks for another voice without stealing first, so it is skipped when none
    // is free.
    if (instruments[instrument].double_voice()) voice_on(channel, note, velocity, instrument, 1);
}

// Bent voices are moved to the end of used_voices, keeping their order. The steal loop, which
// prefers later voices on equal channels, then favours them.
void Mixer::pitch_bend(std::uint8_t channel, std::uint8_t bend) {
    channel_bend[channel] = bend;
    VoiceList<fm_voice_count> others;
    VoiceList<fm_voice_count> bent;
    for (const std::uint8_t v : used_voices) {
        if (fm_voices[v].channel == channel) {
            voice_frequency(v);
            bent.push_back(v);
        } else {
            others.push_back(v);
        }
    }
    used_voices = others;
    for (const std::uint8_t v : bent) used_voices.push_back(v);
}

void Mixer::controller(std::uint8_t channel, std::uint8_t number, std::uint8_t value) {
    switch (number) {
        case change_instrument:
            // Event has already rejected channels out of range, so the channel index is valid
            // here.
            channel_instrument[channel] = std::min(value, max_volume);
            break;
        case change_volume:
            // The score volume is kept so that apply_channel_volumes can reapply it when the music
            // volume or the fade changes.
            channel_score_volume[channel] = value;
            set_channel_volume(channel, std::min({music_volume, value, fade_factor()}));
            break;
        case change_pan: {
            const std::uint8_t bits = pan_bits(value);
            // An unchanged pan writes nothing. Otherwise only keyed voices are rewritten; the
            // others take the new bits at their next voice_on.
            if (bits == channel_pan[channel]) break;
            channel_pan[channel] = bits;
            for (std::size_t v = 0; v < fm_voice_count; ++v) {
                const FmVoice& voice = fm_voices[v];
                if (voice.keyed && voice.channel == channel) write_pan(v, bits);
            }
            break;
        }
        case sounds_off:
        case notes_off:
            channel_off(channel);
            break;
        case reset_all:
            channel_off(channel);
            // Deliberate: the channel's volume becomes its last velocity, not
            // its score volume.
            set_channel_volume(channel, std::min({music_volume, channel_velocity[channel], fade_factor()}));
            break;
        default:
            break;
    }
}

void Mixer::score_end(std::uint32_t frame_time) {
    // A loop restarts at most once per score step, and never for an End at frame time 0. Without
    // both conditions, an End at time 0 would replay frame 0 forever inside score_step's loop.
    if (frame_time != 0 && looping && !restarted_this_step && score) {
        restarted_this_step = true;
        score_position = 0;
        score_tick = 0;
        reset_channels();
        return;
    }
    // Kept, not freed: `mix` may be walking the score's frames, and the
    // audio thread frees nothing. The next play_with_fade frees it.
    if (score) {
        finished_score = std::move(score);
        score.reset();
    }
}

void Mixer::event(MusicEvent e, std::uint32_t frame_time) {
    // End is handled before the channel check, so it acts whatever channel it carries.
    const std::uint8_t ch = e.channel();
    if (e.kind() == MusicEventKind::End) {
        score_end(frame_time);
        return;
    }
    if (ch >= mus_channel_count) return;
    switch (e.kind()) {
        case MusicEventKind::Release:
            release_note(ch, e.a());
            break;
        case MusicEventKind::PlayVolume:
            // The velocity is stored for later Play events and for the reset_all controller.
            channel_velocity[ch] = e.b();
            play_note(ch, e.a(), e.b());
            break;
        case MusicEventKind::Play:
            play_note(ch, e.a(), channel_velocity[ch]);
            break;
        case MusicEventKind::PitchBend:
            pitch_bend(ch, e.a());
            break;
        case MusicEventKind::System:
            if (e.a() == all_sounds_off || e.a() == all_notes_off) {
                channel_off(ch);
            } else if (e.a() == reset_controllers) {
                channel_off(ch);
                channel_bend[ch] = no_bend;
                channel_pan[ch] = both_outputs;
            }
            break;
        case MusicEventKind::Controller:
            controller(ch, e.a(), e.b());
            break;
        default:
            break;
    }
}

// ---- Clocks ---------------------------------------------------------------------------------

void Mixer::score_step() {
    // Clearing this allows one loop restart per step. After a restart sets position and tick to 0,
    // frames at time 0 play again within this same call.
    restarted_this_step = false;
    while (score && score_position < score->frames.size() && score->frames[score_position].time <= score_tick) {
        // The frame stays in place even when an event ends the score: a
        // finished score is kept until the main thread frees it.
        const MusFrame& frame = score->frames[score_position];
        ++score_position;
        for (std::size_t i = 0; i < frame.events.size(); ++i) event(frame.events[i], frame.time);
    }
    // The tick saturates at its maximum instead of wrapping back to 0, where old frames would fire
    // again.
    if (score_tick != UINT32_MAX) ++score_tick;
}

// Without a fade, channel volumes are reapplied only when the music volume changed since the last
// step.
void Mixer::volume_step() {
    const std::uint8_t previous = previous_music_volume;
    previous_music_volume = music_volume;
    const std::int32_t mv = music_volume;
    if (!fade.active) {
        if (previous != music_volume) apply_channel_volumes();
        return;
    }
    // The fade moves only while its level or target is below the music volume. The step is spread
    // evenly by an error accumulator: with step 2, error_step 1 and limit 3, the moves are 2, 2,
    // 3.
    if (fade.level < mv || fade.target < mv) {
        std::int32_t s = fade.step;
        fade.error += fade.error_step;
        if (fade.error >= fade.error_limit) {
            fade.error -= fade.error_limit;
            s += 1;
        }
        const std::int32_t ceiling = std::min(mv, 127);
        // A rising fade stops at the target and at min(music volume, 127). A falling fade stops at
        // 0.
        fade.level = fade.target >= fade.level ? std::min({fade.level + s, fade.target, ceiling})
                                               : std::max(fade.level - s, 0);
    }
    // A fade with target 0 never clears active here, so channels stay held at the fade level.
    if (fade.target != 0 && (fade.level == fade.target || fade.level >= std::min(mv, 127))) fade.active = false;
    apply_channel_volumes();
}

}  // namespace audio
