// The operator engine: envelope and phase generators, waveform output,
// feedback, the chip-wide low-frequency counters, and the sample loop that
// runs them (kept in one unit so the hot path inlines).
#include <algorithm>
#include <bit>

#include "audio/opl3/chip.hpp"
#include "audio/opl3/tables.hpp"

namespace audio::opl3 {
namespace {

// These are the rhythm slots whose phase output step_phase rewrites in rhythm mode.
constexpr std::size_t hi_hat_slot = 13;
constexpr std::size_t snare_slot = 16;
constexpr std::size_t cymbal_slot = 17;
constexpr std::uint8_t rhythm_mode_bit = 0x20;
// A level with bits 3-8 all set, from 504 to 511, counts as off.
constexpr std::uint16_t envelope_off_mask = 0x1F8;
// This is the largest 36-bit value; advance_counters wraps the timer from it to 0 and sets
// envelope_overflow.
constexpr std::uint64_t envelope_timer_max = 0xFFFFFFFFFull;
// Tremolo positions run from 0 to 209, one step every 64 native samples.
constexpr unsigned tremolo_steps = 210;

constexpr bool is_drum_phase_slot(std::size_t slot) {
    return slot == hi_hat_slot || slot == snare_slot || slot == cymbal_slot;
}

constexpr unsigned bit(std::uint32_t value, unsigned n) { return (value >> n) & 1u; }

constexpr std::int16_t clamp16(std::int32_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, -32768, 32767));
}

// The phase generator: advances `phase` (restarting it from 0 on a reset)
// and returns the phase output; steps the noise register. Works on locals so
// the slot step keeps its state in registers.
template <bool DrumPhase>
[[gnu::always_inline]] inline std::uint16_t step_phase(Chip& chip, std::size_t index, const Slot& s,
                                                       std::uint32_t& phase, bool reset) {
    // The output comes from the phase before this step, so a reset sample still reports the old
    // phase. The reset only restarts the accumulator at 0 before the increment is added.
    const std::uint32_t increment = s.vibrato ? s.vibrato_increments[chip.vibrato_position] : s.phase_increment;
    const std::uint32_t old = phase;
    phase = (reset ? 0u : old) + increment;
    auto output = static_cast<std::uint16_t>(old >> 9);

    const std::uint32_t noise = chip.noise;
    // In this 23-bit shift register, bit 0 xor bit 14 enters at bit 22. It steps once per call, so
    // a held slot without vibrato, which skips step_phase, leaves it unchanged.
    chip.noise = ((((noise >> 14) ^ noise) & 1u) << 22) | (noise >> 1);
    if constexpr (!DrumPhase) return output;

    // The hi-hat, snare and cymbal phases mix bits of the hi-hat's and the
    // cymbal's accumulators with the noise.
    const bool rhythm_mode = (chip.rhythm & rhythm_mode_bit) != 0;
    // The noise bit is taken from the register before this step.
    const unsigned noise_bit = noise & 1u;
    if (index == hi_hat_slot) {
        // Each hhN or tcN field holds bit N of the 10-bit phase output, which is accumulator bit N
        // + 9. The hi-hat stores its bits in every mode; the cymbal stores its bits only in rhythm
        // mode. Slot 13 runs before slots 16 and 17, so the snare and cymbal read this sample's
        // hi-hat bits, while the hi-hat reads the cymbal's bits from the previous sample.
        chip.hh2 = bit(old, 11) != 0;
        chip.hh3 = bit(old, 12) != 0;
        chip.hh7 = bit(old, 16) != 0;
        chip.hh8 = bit(old, 17) != 0;
        if (rhythm_mode) {
            const unsigned x = unsigned((chip.hh2 != chip.hh7) || (chip.hh3 != chip.tc5) || (chip.tc3 != chip.tc5));
            // Bit 9 carries x, and the low bits take one of two fixed values depending on whether
            // x equals the noise bit.
            output = static_cast<std::uint16_t>((x << 9) | (x == noise_bit ? 0x34u : 0xD0u));
        }
    } else if (index == snare_slot && rhythm_mode) {
        const unsigned h8 = chip.hh8 ? 1u : 0u;
        output = static_cast<std::uint16_t>((h8 << 9) | ((noise_bit ^ h8) << 8));
    } else if (index == cymbal_slot && rhythm_mode) {
        chip.tc3 = bit(old, 12) != 0;
        chip.tc5 = bit(old, 14) != 0;
        const unsigned x = unsigned((chip.tc3 != chip.tc5) || (chip.hh2 != chip.hh7) || (chip.tc5 != chip.hh3));
        output = static_cast<std::uint16_t>((x << 9) | 0x80u);
    }
    return output;
}

// Envelope shift of a step: 0 for no change this sample.
[[gnu::always_inline]] inline unsigned envelope_shift(const Chip& chip, const Slot& s, unsigned rate_stage,
                                                      unsigned high) {
    // A register rate of 0 stops the stage whatever key scaling adds.
    if ((s.rate_nonzero & (1u << rate_stage)) == 0) return 0;
    const unsigned low = s.rate_low[rate_stage];
    // Slow rates step only on envelope_phase samples, and only when high plus the timer shift
    // lands on 12, 13 or 14. Example: high 10 with the timer's lowest set bit at bit 1 (shift 2)
    // gives 12, so the result is 1. Cases 13 and 14 give 1 only if bit 1 or bit 0 of low is set.
    if (high < 12) {
        if (!chip.envelope_phase) return 0;
        switch (high + chip.envelope_timer_shift) {
        case 12: return 1;
        case 13: return (low >> 1) & 1;
        case 14: return low & 1;
        default: return 0;
        }
    }
    // For fast rates, a sum with bit 2 set is capped at 3, and a zero sum still gives 1 on
    // envelope_phase samples.
    const unsigned shift = (high & 3) + tables::increment_step[low][chip.sample_counter & 3];
    if ((shift & 4) != 0) return 3;
    if (shift == 0) return chip.envelope_phase ? 1 : 0;
    return shift;
}

// One native sample of one slot. The drum-phase slots (13, 16, 17) are told
// apart at compile time: they always take the full path.
template <bool DrumPhase>
[[gnu::always_inline]] inline void step_slot(Chip& chip, std::size_t index) {
    Slot& s = chip.slots[index];
    auto& sources = chip.sources;
    const unsigned feedback = chip.channels[s.channel].feedback;

    // Feedback input from the last two outputs, summed in 16 bits.
    const std::int16_t out = sources[output_source(index)];
    std::int16_t feedback_input = 0;
    // out is this slot's output from the last sample, and previous_output is the one before it.
    // Their 16-bit wrapped sum is shifted right by 9 - feedback, so feedback 1 shifts by 8 and
    // feedback 7 shifts by 2.
    if (feedback != 0) {
        const auto sum = static_cast<std::int16_t>(static_cast<std::uint16_t>(out + s.previous_output));
        feedback_input = static_cast<std::int16_t>(sum >> (9 - feedback));
    }

    const bool keyed = s.key != 0;
    unsigned level = s.level;
    Stage stage = s.stage;

    // The held path skips the envelope step for slots frozen in sustain and
    // for released slots that are fully attenuated.
    bool held = false;
    bool silent = false;
    // Drum-phase slots never take the held path, so their phase and shared bits change every
    // sample.
    if constexpr (!DrumPhase) {
        if (keyed) {
            // When the sustain flag is set, envelope_update_rate gives the sustain stage rate 0,
            // so the level stays put. A level in the off band is snapped to 511 and stored that
            // way.
            if (stage == Stage::Sustain && (s.rate_nonzero & (1u << unsigned(Stage::Sustain))) == 0) {
                held = true;
                if ((level & envelope_off_mask) == envelope_off_mask) level = max_level;
            }
        } else if (level == max_level) {
            stage = Stage::Release;
            held = true;
            silent = true;
        }
    }

    // From the level before this sample's step.
    const unsigned envelope_output = level + s.static_attenuation + (s.tremolo ? chip.tremolo : 0u);
    std::uint32_t phase = s.phase;
    std::uint16_t phase_output;
    bool reset = false;

    if (held) {
        if (s.vibrato) {
            phase_output = step_phase<DrumPhase>(chip, index, s, phase, false);
        } else {
            // This matches step_phase<false> without a reset, except that the noise register is
            // not stepped.
            phase_output = static_cast<std::uint16_t>(phase >> 9);
            phase += s.phase_increment;
        }
    } else {
        // Keying a released slot restarts it at the attack.
        reset = keyed && stage == Stage::Release;
        // On the keying sample the old stage is still Release. That case runs below but adds
        // nothing because reset blocks it, so the level is just the base: 0 for an instant attack,
        // else unchanged. The stage then becomes Attack.
        const unsigned rate_stage = reset ? unsigned(Stage::Attack) : unsigned(stage);
        const unsigned high = s.rate_high[rate_stage];
        const unsigned shift = envelope_shift(chip, s, rate_stage, high);

        int base = static_cast<int>(level);
        if (reset && high == 15) base = 0;  // instant attack
        const bool off = (level & envelope_off_mask) == envelope_off_mask;
        // Outside the attack, a level in the off band snaps to 511 and takes no increment. An
        // increment of at most 4 from 503 or less cannot pass 511, so the final mask never wraps.
        if (stage != Stage::Attack && !reset && off) base = max_level;

        int increment = 0;
        switch (stage) {
        case Stage::Attack:
            if (level == 0) {
                stage = Stage::Decay;
            } else if (keyed && high != 15 && shift > 0) {
                // ~(level >> (4 - shift)) equals -(level >> (4 - shift)) - 1. Example: level 256
                // with shift 1 gives 256 >> 3 = 32, so the level becomes 223.
                increment = ~(static_cast<int>(level) >> (4 - shift));
            }
            break;
        case Stage::Decay:
            // sustain_level is compared with the top five level bits; for example, 3 ends the
            // decay anywhere in 48..63. Steps of at most 4 cannot jump over a 16-wide band.
            if ((level >> 4) == s.sustain_level) {
                stage = Stage::Sustain;
                break;
            }
            [[fallthrough]];
        case Stage::Sustain:
        case Stage::Release:
            // Shifts of 1, 2 and 3 add 1, 2 and 4.
            if (!off && !reset && shift > 0) increment = 1 << (shift - 1);
            break;
        }
        level = static_cast<unsigned>(base + increment) & max_level;

        if (reset) stage = Stage::Attack;
        // A released key overrides the attack restart.
        if (!keyed) stage = Stage::Release;
        phase_output = step_phase<DrumPhase>(chip, index, s, phase, reset);
    }

    // The old output becomes the one-before value for the next sample's feedback.
    s.previous_output = out;
    s.level = static_cast<std::uint16_t>(level);
    s.stage = stage;
    s.envelope_output = static_cast<std::uint16_t>(envelope_output);
    s.phase_reset = reset;
    s.phase = phase;
    s.phase_output = phase_output;
    sources[feedback_source(index)] = feedback_input;

    // The modulation source may be this slot's own feedback input, stored above.
    const auto phase_index =
        static_cast<std::uint16_t>(phase_output + static_cast<std::uint16_t>(sources[s.modulation])) & 1023u;
    const std::uint16_t w = tables::waveforms[s.waveform][phase_index];
    const bool negate = (w & tables::negate_bit) != 0;
    if (silent) {
        // A silent slot keeps the sign of its waveform entry.
        sources[output_source(index)] = negate ? -1 : 0;
        return;
    }
    // The table's log value plus 8 times the envelope is capped at 8191. The low 8 bits index the
    // exponent table and the rest shift it; for example, 0x312 reads exponent[0x12] >> 3.
    unsigned attenuation = (w & 0x7FFFu) + envelope_output * 8u;
    if (attenuation > 8191) attenuation = 8191;
    auto value = static_cast<std::uint16_t>(tables::exponent[attenuation & 0xFF] >> (attenuation >> 8));
    // Bit inversion makes each negative value one lower than the exact negation.
    if (negate) value ^= 0xFFFF;
    sources[output_source(index)] = static_cast<std::int16_t>(value);
}

}  // namespace

// This steps a single slot, choosing the drum or plain variant at run time; native_sample calls
// step_slot directly.
void Chip::process_slot(std::size_t index) {
    if (is_drum_phase_slot(index)) {
        step_slot<true>(*this, index);
    } else {
        step_slot<false>(*this, index);
    }
}

// Only the phase generator runs here, using the reset flag stored by the last slot step; the noise
// register steps as well.
void Chip::phase_generate(std::size_t index) {
    Slot& s = slots[index];
    std::uint32_t phase = s.phase;
    s.phase_output = is_drum_phase_slot(index) ? step_phase<true>(*this, index, s, phase, s.phase_reset)
                                               : step_phase<false>(*this, index, s, phase, s.phase_reset);
    s.phase = phase;
}

void Chip::phase_update_inc(std::size_t index) {
    Slot& s = slots[index];
    const Channel& channel = channels[s.channel];
    const unsigned block = channel.block;
    const std::uint32_t mul = tables::multiple[s.multiple];
    // Example with multiplier m: f 512 at block 4 gives 8192 >> 1 = 4096, times m, then halved,
    // for 2048·m.
    const auto inc = [&](std::uint16_t f) -> std::uint32_t { return (((std::uint32_t{f} << block) >> 1) * mul) >> 1; };
    const std::uint16_t f = channel.f_number;
    // Vibrato depth is F-number bits 7-9, reduced by vibrato_shift. Example: f 0x380 with shift 1
    // gives range 7, full 3 and half 1, so the increments cycle through f, f+1, f+3, f+1, f, f-1,
    // f-3, f-1. Each offset is at most range, which is far below f, so minus never wraps.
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
    // The table value for F-number bits 6-9 is scaled by 4, then 32 is taken off per block below
    // 8, with a floor of 0; for example, table value t at block 6 gives 4t - 64.
    int k = int{tables::key_scale[(channel.f_number >> 6) & 0xF]} * 4 - (8 - int{channel.block}) * 32;
    if (k < 0) k = 0;
    s.key_scale_attenuation = static_cast<std::uint8_t>(k);
    s.static_attenuation =
        static_cast<std::uint16_t>((k >> tables::key_scale_shift[s.key_scale_level]) + s.total_level * 4);
}

void Chip::envelope_update_rate(std::size_t index) {
    Slot& s = slots[index];
    const Channel& channel = channels[s.channel];
    // Without the key-scale-rate flag, only the channel's key scale shifted right by 2 counts.
    const unsigned ks = channel.key_scale >> (s.key_scale_rate ? 0 : 2);
    s.key_scale = static_cast<std::uint8_t>(ks);
    const std::array<unsigned, 4> register_rates = {s.attack_rate, s.decay_rate,
                                                    s.sustain ? 0u : unsigned{s.release_rate}, s.release_rate};
    s.rate_nonzero = 0;
    for (unsigned n = 0; n < 4; ++n) {
        // Example: register rate 10 with ks 5 gives 45, which is high 11 and low 1; any rate of 64
        // or more becomes high 15.
        const unsigned rate = ks + 4 * register_rates[n];
        s.rate_high[n] = static_cast<std::uint8_t>(rate >= 64 ? 15 : rate >> 2);
        s.rate_low[n] = static_cast<std::uint8_t>(ks & 3);
        // This bit follows the register rate alone, so a zero register rate stops the stage even
        // when ks would add to it.
        if (register_rates[n] != 0) s.rate_nonzero = static_cast<std::uint8_t>(s.rate_nonzero | (1u << n));
    }
}

void Chip::advance_counters() {
    // The counter is tested before it increments, so the first tremolo step comes on the 64th
    // call.
    if ((sample_counter & 63) == 63) tremolo_position = static_cast<std::uint8_t>((tremolo_position + 1) % tremolo_steps);
    // The triangle rises from 0 to 104, peaks at 105 at position 105, and falls back to 1; with
    // tremolo_shift 4 its top value is 105 >> 4 = 6.
    const unsigned triangle = tremolo_position < tremolo_steps / 2 ? tremolo_position : tremolo_steps - tremolo_position;
    tremolo = static_cast<std::uint8_t>(triangle >> tremolo_shift);
    // The 16-bit sample_counter wraps at a multiple of 1024, so the tremolo and vibrato periods
    // stay aligned across the wrap.
    if ((sample_counter & 1023) == 1023) vibrato_position = static_cast<std::uint8_t>((vibrato_position + 1) & 7);
    ++sample_counter;

    // The shift is 1 plus the index of the lowest set bit when any of the low 13 bits is set, else
    // 0; for example, timer 12 gives 3. It is taken before this call's increment.
    envelope_timer_shift =
        (envelope_timer & 0x1FFF) == 0 ? 0 : static_cast<std::uint8_t>(1 + std::countr_zero(envelope_timer));
    // envelope_phase flips on every call, so the timer advances on every other sample. After a
    // wrap, envelope_overflow forces one extra advance on the next sample.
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
    // Pass 0 takes channels with pass-flag bit 0 through mask A; pass 1 takes channels with bit 1
    // through mask B.
    const unsigned flag = pass == 0 ? 1u : 2u;
    std::int32_t sum = 0;
    for (const Channel& ch : channels) {
        if ((ch.pass_flags & flag) == 0) continue;
        std::uint16_t s = 0;
        // The four taps are added with 16-bit wraparound, then masked (0xFFFF passes, 0 mutes) and
        // sign-extended before the 32-bit sum.
        for (const std::uint8_t tap : ch.taps) s = static_cast<std::uint16_t>(s + static_cast<std::uint16_t>(sources[tap]));
        sum += static_cast<std::int16_t>(s & ch.masks[pass == 0 ? 0 : 1]);
    }
    return sum;
}

Frame Chip::native_sample() {
    // The right sum comes from the previous sample: the right output lags.
    const std::int32_t right = mix_b;
    // Slots in order; the first pass after slot 14, the second after 32.
    for (std::size_t slot = 0; slot < hi_hat_slot; ++slot) step_slot<false>(*this, slot);
    // The hi-hat runs before the snare and cymbal so they read its fresh phase bits.
    step_slot<true>(*this, hi_hat_slot);
    step_slot<false>(*this, 14);
    // mix_a sees slots 0..14 from this sample and slots 15..35 still holding their outputs from
    // the last sample.
    mix_a = mix(0);
    step_slot<false>(*this, 15);
    step_slot<true>(*this, snare_slot);
    step_slot<true>(*this, cymbal_slot);
    for (std::size_t slot = 18; slot < 33; ++slot) step_slot<false>(*this, slot);
    // mix_b is returned as the right output only on the next call.
    mix_b = mix(1);
    for (std::size_t slot = 33; slot < slot_count; ++slot) step_slot<false>(*this, slot);
    advance_counters();
    // Queued writes due by queue_counter take effect after this sample is mixed, and only then
    // does native time advance.
    drain_queue();
    ++queue_counter;
    return {clamp16(mix_a), clamp16(right)};
}

}  // namespace audio::opl3
