// The operator engine: envelope and phase generators, waveform output,
// feedback, the chip-wide low-frequency counters, and the sample loop that
// runs them (kept in one unit so the hot path inlines).
#include <algorithm>
#include <bit>

#include "audio/opl3/chip.hpp"
#include "audio/opl3/tables.hpp"

namespace audio::opl3 {
namespace {

constexpr std::size_t hi_hat_slot = 13;
constexpr std::size_t snare_slot = 16;
constexpr std::size_t cymbal_slot = 17;
constexpr std::uint8_t rhythm_mode_bit = 0x20;
constexpr std::uint16_t envelope_off_mask = 0x1F8;
constexpr std::uint64_t envelope_timer_max = 0xFFFFFFFFFull;
constexpr unsigned tremolo_steps = 210;

constexpr bool is_drum_phase_slot(std::size_t slot) {
    return slot == hi_hat_slot || slot == snare_slot || slot == cymbal_slot;
}

constexpr unsigned bit(std::uint32_t value, unsigned n) { return (value >> n) & 1u; }

constexpr std::int16_t clamp16(std::int32_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, -32768, 32767));
}

// The phase generator, inlined into the slot step.
[[gnu::always_inline]] inline void generate_phase(Chip& chip, std::size_t index) {
    Slot& s = chip.slots[index];
    const std::uint8_t vibrato_position = chip.vibrato_position;
    const std::uint8_t rhythm = chip.rhythm;
    std::uint32_t& noise = chip.noise;
    bool &hh2 = chip.hh2, &hh3 = chip.hh3, &hh7 = chip.hh7, &hh8 = chip.hh8, &tc3 = chip.tc3, &tc5 = chip.tc5;
    const std::uint32_t increment = s.vibrato ? s.vibrato_increments[vibrato_position] : s.phase_increment;
    const std::uint32_t old = s.phase;
    s.phase = (s.phase_reset ? 0u : old) + increment;
    s.phase_output = static_cast<std::uint16_t>(old >> 9);

    const bool rhythm_mode = (rhythm & rhythm_mode_bit) != 0;
    const unsigned noise_bit = noise & 1u;
    if (index == hi_hat_slot) {
        hh2 = bit(old, 11) != 0;
        hh3 = bit(old, 12) != 0;
        hh7 = bit(old, 16) != 0;
        hh8 = bit(old, 17) != 0;
        if (rhythm_mode) {
            const unsigned x = unsigned((hh2 != hh7) || (hh3 != tc5) || (tc3 != tc5));
            s.phase_output = static_cast<std::uint16_t>((x << 9) | (x == noise_bit ? 0x34u : 0xD0u));
        }
    } else if (index == snare_slot && rhythm_mode) {
        const unsigned h8 = hh8 ? 1u : 0u;
        s.phase_output = static_cast<std::uint16_t>((h8 << 9) | ((noise_bit ^ h8) << 8));
    } else if (index == cymbal_slot && rhythm_mode) {
        tc3 = bit(old, 12) != 0;
        tc5 = bit(old, 14) != 0;
        const unsigned x = unsigned((tc3 != tc5) || (hh2 != hh7) || (tc5 != hh3));
        s.phase_output = static_cast<std::uint16_t>((x << 9) | 0x80u);
    }

    noise = ((((noise >> 14) ^ noise) & 1u) << 22) | (noise >> 1);
}

}  // namespace

void Chip::process_slot(std::size_t index) {
    Slot& s = slots[index];
    const Channel& channel = channels[s.channel];

    // Feedback input from the last two outputs, summed in 16 bits.
    const std::int16_t out = sources[output_source(index)];
    if (channel.feedback == 0) {
        sources[feedback_source(index)] = 0;
    } else {
        const auto sum = static_cast<std::int16_t>(static_cast<std::uint16_t>(out + s.previous_output));
        sources[feedback_source(index)] = static_cast<std::int16_t>(sum >> (9 - channel.feedback));
    }
    s.previous_output = out;

    const unsigned tremolo_add = s.tremolo ? tremolo : 0u;
    const bool keyed = s.key != 0;

    // The held path skips the envelope step for slots frozen in sustain and
    // for released slots that are fully attenuated. The drum-phase slots
    // always take the full path so that the noise register steps alike.
    bool held = false;
    bool silent = false;
    if (!is_drum_phase_slot(index)) {
        if (keyed) {
            if (s.stage == Stage::Sustain && (s.rate_nonzero & (1u << unsigned(Stage::Sustain))) == 0) {
                held = true;
                if ((s.level & envelope_off_mask) == envelope_off_mask) s.level = max_level;
            }
        } else if (s.level == max_level) {
            s.stage = Stage::Release;
            held = true;
            silent = true;
        }
    }

    if (held) {
        s.envelope_output = static_cast<std::uint16_t>(s.level + s.static_attenuation + tremolo_add);
        s.phase_reset = false;
        if (s.vibrato) {
            generate_phase(*this, index);
        } else {
            s.phase_output = static_cast<std::uint16_t>(s.phase >> 9);
            s.phase += s.phase_increment;
        }
    } else {
        s.envelope_output = static_cast<std::uint16_t>(s.level + s.static_attenuation + tremolo_add);
        // Keying a released slot restarts it at the attack.
        const bool reset = keyed && s.stage == Stage::Release;
        s.phase_reset = reset;
        const unsigned rate_stage = reset ? unsigned(Stage::Attack) : unsigned(s.stage);
        const unsigned high = s.rate_high[rate_stage];

        unsigned shift = 0;
        if ((s.rate_nonzero & (1u << rate_stage)) != 0) {
            const unsigned low = s.rate_low[rate_stage];
            if (high < 12) {
                if (envelope_phase) {
                    switch (high + envelope_timer_shift) {
                    case 12: shift = 1; break;
                    case 13: shift = (low >> 1) & 1; break;
                    case 14: shift = low & 1; break;
                    default: break;
                    }
                }
            } else {
                shift = (high & 3) + tables::increment_step[low][sample_counter & 3];
                if ((shift & 4) != 0) shift = 3;
                if (shift == 0) shift = envelope_phase ? 1 : 0;
            }
        }

        int base = s.level;
        if (reset && high == 15) base = 0;  // instant attack
        const bool off = (s.level & envelope_off_mask) == envelope_off_mask;
        if (s.stage != Stage::Attack && !reset && off) base = max_level;

        int increment = 0;
        switch (s.stage) {
        case Stage::Attack:
            if (s.level == 0) {
                s.stage = Stage::Decay;
            } else if (keyed && high != 15 && shift > 0) {
                increment = ~(int{s.level} >> (4 - shift));
            }
            break;
        case Stage::Decay:
            if ((s.level >> 4) == s.sustain_level) {
                s.stage = Stage::Sustain;
                break;
            }
            [[fallthrough]];
        case Stage::Sustain:
        case Stage::Release:
            if (!off && !reset && shift > 0) increment = 1 << (shift - 1);
            break;
        }
        s.level = static_cast<std::uint16_t>((base + increment) & max_level);

        if (reset) s.stage = Stage::Attack;
        if (!keyed) s.stage = Stage::Release;
        generate_phase(*this, index);
    }

    const auto phase_index =
        static_cast<std::uint16_t>(s.phase_output + static_cast<std::uint16_t>(sources[s.modulation])) & 1023u;
    const std::uint16_t w = tables::waveforms[s.waveform][phase_index];
    const bool negate = (w & tables::negate_bit) != 0;
    if (silent) {
        // A silent slot keeps the sign of its waveform entry.
        sources[output_source(index)] = negate ? -1 : 0;
        return;
    }
    unsigned attenuation = (w & 0x7FFFu) + s.envelope_output * 8u;
    if (attenuation > 8191) attenuation = 8191;
    auto value = static_cast<std::uint16_t>(tables::exponent[attenuation & 0xFF] >> (attenuation >> 8));
    if (negate) value ^= 0xFFFF;
    sources[output_source(index)] = static_cast<std::int16_t>(value);
}

void Chip::phase_generate(std::size_t index) { generate_phase(*this, index); }

void Chip::phase_update_inc(std::size_t index) {
    Slot& s = slots[index];
    const Channel& channel = channels[s.channel];
    const unsigned block = channel.block;
    const std::uint32_t mul = tables::multiple[s.multiple];
    const auto inc = [&](std::uint16_t f) -> std::uint32_t { return (((std::uint32_t{f} << block) >> 1) * mul) >> 1; };
    const std::uint16_t f = channel.f_number;
    const unsigned range = (f >> 7) & 7u;
    const unsigned full = range >> vibrato_shift;
    const unsigned half = (range >> 1) >> vibrato_shift;
    const auto plus = [&](unsigned d) { return static_cast<std::uint16_t>(f + d); };
    const auto minus = [&](unsigned d) { return static_cast<std::uint16_t>(f - d); };
    s.phase_increment = inc(f);
    s.vibrato_increments = {inc(f),        inc(plus(half)),  inc(plus(full)),  inc(plus(half)),
                            inc(f),        inc(minus(half)), inc(minus(full)), inc(minus(half))};
}

void Chip::envelope_update_ksl(std::size_t index) {
    Slot& s = slots[index];
    const Channel& channel = channels[s.channel];
    int k = int{tables::key_scale[(channel.f_number >> 6) & 0xF]} * 4 - (8 - int{channel.block}) * 32;
    if (k < 0) k = 0;
    s.key_scale_attenuation = static_cast<std::uint8_t>(k);
    s.static_attenuation =
        static_cast<std::uint16_t>((k >> tables::key_scale_shift[s.key_scale_level]) + s.total_level * 4);
}

void Chip::envelope_update_rate(std::size_t index) {
    Slot& s = slots[index];
    const Channel& channel = channels[s.channel];
    const unsigned ks = channel.key_scale >> (s.key_scale_rate ? 0 : 2);
    s.key_scale = static_cast<std::uint8_t>(ks);
    const std::array<unsigned, 4> register_rates = {s.attack_rate, s.decay_rate,
                                                    s.sustain ? 0u : unsigned{s.release_rate}, s.release_rate};
    s.rate_nonzero = 0;
    for (unsigned n = 0; n < 4; ++n) {
        const unsigned rate = ks + 4 * register_rates[n];
        s.rate_high[n] = static_cast<std::uint8_t>(rate >= 64 ? 15 : rate >> 2);
        s.rate_low[n] = static_cast<std::uint8_t>(ks & 3);
        if (register_rates[n] != 0) s.rate_nonzero = static_cast<std::uint8_t>(s.rate_nonzero | (1u << n));
    }
}

void Chip::advance_counters() {
    if ((sample_counter & 63) == 63) tremolo_position = static_cast<std::uint8_t>((tremolo_position + 1) % tremolo_steps);
    const unsigned triangle = tremolo_position < tremolo_steps / 2 ? tremolo_position : tremolo_steps - tremolo_position;
    tremolo = static_cast<std::uint8_t>(triangle >> tremolo_shift);
    if ((sample_counter & 1023) == 1023) vibrato_position = static_cast<std::uint8_t>((vibrato_position + 1) & 7);
    ++sample_counter;

    envelope_timer_shift =
        (envelope_timer & 0x1FFF) == 0 ? 0 : static_cast<std::uint8_t>(1 + std::countr_zero(envelope_timer));
    if (envelope_phase || envelope_overflow) {
        if (envelope_timer == envelope_timer_max) {
            envelope_timer = 0;
            envelope_overflow = true;
        } else {
            ++envelope_timer;
            envelope_overflow = false;
        }
    }
    envelope_phase = !envelope_phase;
}

std::int32_t Chip::mix(unsigned pass) const {
    const unsigned flag = pass == 0 ? 1u : 2u;
    std::int32_t sum = 0;
    for (const Channel& ch : channels) {
        if ((ch.pass_flags & flag) == 0) continue;
        std::uint16_t s = 0;
        for (const std::uint8_t tap : ch.taps) s = static_cast<std::uint16_t>(s + static_cast<std::uint16_t>(sources[tap]));
        sum += static_cast<std::int16_t>(s & ch.masks[pass == 0 ? 0 : 1]);
    }
    return sum;
}

Frame Chip::native_sample() {
    // The right sum comes from the previous sample: the right output lags.
    const std::int32_t right = mix_b;
    std::size_t slot = 0;
    for (; slot < 15; ++slot) process_slot(slot);
    mix_a = mix(0);
    for (; slot < 33; ++slot) process_slot(slot);
    mix_b = mix(1);
    for (; slot < slot_count; ++slot) process_slot(slot);
    advance_counters();
    drain_queue();
    ++queue_counter;
    return {clamp16(mix_a), clamp16(right)};
}

}  // namespace audio::opl3
