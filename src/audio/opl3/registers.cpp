// The register file: operator and channel registers, key on and off, the
// four-operator pairs and rhythm mode, and how slots are wired into channels.
#include <optional>

#include "audio/opl3/chip.hpp"

namespace audio::opl3 {
namespace {

// This is bit 5 of the 0xBD value, which is stored masked to its low six bits in rhythm. It
// switches channels 6-8 into drum mode.
constexpr std::uint8_t rhythm_mode_bit = 0x20;
constexpr std::size_t slots_per_bank = 18;
constexpr std::size_t channels_per_bank = 9;

// Operator register offset (low 5 bits) to slot within a bank: 0-5, 8-13 and
// 16-21 address slots 0-17; the other offsets are unassigned.
constexpr std::optional<std::size_t> operator_slot(unsigned offset) {
    // The low three bits give the column and the next two give the row. For example, offset 0x15
    // is row 2, column 5, so slot 17. Offset 0x06 (column 6) and offset 0x18 (row 3) give nullopt.
    if ((offset & 7) >= 6 || (offset >> 3) >= 3) return std::nullopt;
    return (offset >> 3) * 6 + (offset & 7);
}

// Block times two plus one f-number bit chosen by note select.
constexpr std::uint8_t key_scale_value(const Channel& ch, bool note_select) {
    // With note select off, bit 9 of the f-number is used, and with it on, bit 8. For example,
    // block 4 and f-number 0x200 with note select off gives (4 << 1) | 1 = 9.
    return static_cast<std::uint8_t>((ch.block << 1) | ((ch.f_number >> (note_select ? 8 : 9)) & 1));
}

// Returns a full 16-bit mask when the bit is set and zero otherwise. For example, value 0x30 with
// bit 5 gives 0xFFFF, and with bit 6 gives 0.
constexpr std::uint16_t mask_from(std::uint8_t value, unsigned bit) { return (value >> bit) & 1 ? 0xFFFF : 0; }

}  // namespace

void Chip::write_reg(std::uint16_t address, std::uint8_t value) {
    // Bit 8 of the address selects bank 1, which holds the second 18 slots and 9 channels.
    // Addresses above 0x1FF are ignored.
    if (address > 0x1FF) return;
    const unsigned bank = address >> 8;
    const unsigned low = address & 0xFF;
    const unsigned group = low >> 4;

    // The operator registers are 0x20-0x9F and 0xE0-0xFF. Only the low five bits select the slot,
    // so 0x30 maps like 0x10, to slot 12. Groups 0xE and 0xF reach the waveform branch.
    if ((group >= 0x2 && group <= 0x9) || group >= 0xE) {
        const auto slot_in_bank = operator_slot(low & 0x1F);
        if (!slot_in_bank) return;
        // For example, address 0x123 is bank 1 with offset 3, so it lands on slot 3 + 18 = 21.
        const std::size_t index = *slot_in_bank + bank * slots_per_bank;
        Slot& s = slots[index];
        switch (group) {
        case 0x2:
        case 0x3:
            s.tremolo = (value & 0x80) != 0;
            s.vibrato = (value & 0x40) != 0;
            s.sustain = (value & 0x20) != 0;
            s.key_scale_rate = (value & 0x10) != 0;
            s.multiple = value & 0x0F;
            // This register holds key_scale_rate and multiple, so both the envelope rate and the
            // phase increment must be recomputed.
            envelope_update_rate(index);
            phase_update_inc(index);
            break;
        case 0x4:
        case 0x5:
            s.key_scale_level = value >> 6;
            s.total_level = value & 0x3F;
            envelope_update_ksl(index);
            break;
        case 0x6:
        case 0x7:
            s.attack_rate = value >> 4;
            s.decay_rate = value & 0x0F;
            envelope_update_rate(index);
            break;
        case 0x8:
        case 0x9:
            s.sustain_level = value >> 4;
            // Deliberate: level 15 is kept as 31, which the decay meets only
            // at levels 496-503, already inaudible: such a decay ends silent.
            if (s.sustain_level == 15) s.sustain_level = 31;
            s.release_rate = value & 0x0F;
            envelope_update_rate(index);
            break;
        default:
            // Outside OPL3 mode only waveforms 0-3 can be chosen. The mask is applied only at
            // write time.
            s.waveform = value & (opl3_mode ? 0x07 : 0x03);
            break;
        }
        return;
    }

    // Only 0x104, 0x105 and 0x008 have an effect here. Every other register of this group is
    // ignored.
    if (group == 0x0) {
        if (bank == 1 && low == 0x04) {
            channel_set_4op(value);
        } else if (bank == 1 && low == 0x05) {
            // Nothing is recomputed: masks, waveforms and wiring follow later writes.
            opl3_mode = (value & 1) != 0;
        } else if (bank == 0 && low == 0x08) {
            // The key-scale values already stored keep the old note select until the channel's
            // next A0 or B0 write.
            note_select = (value & 0x40) != 0;
        }
        return;
    }

    if (bank == 0 && low == 0xBD) {
        // Each write to 0xBD sets tremolo depth, vibrato depth and the drum bits together.
        tremolo_shift = (value & 0x80) != 0 ? 2 : 4;
        const std::uint8_t shift = (value & 0x40) != 0 ? 0 : 1;
        // Every slot's phase increment depends on the vibrato shift. So all slots are recomputed,
        // but only when the shift actually changes.
        if (shift != vibrato_shift) {
            vibrato_shift = shift;
            for (std::size_t i = 0; i < slot_count; ++i) phase_update_inc(i);
        }
        rhythm = value & 0x3F;
        // This runs on every 0xBD write, so each write re-applies the drum wiring and all five
        // drum keys from its bits.
        rhythm_update();
        return;
    }

    // The channel registers are A0-A8, B0-B8 and C0-C8 in each bank. Low nibbles 9-F are ignored.
    if (group < 0xA || group > 0xC || (low & 0x0F) >= channels_per_bank) return;
    // For example, address 0x1B2 is bank 1 with channel nibble 2, so it addresses channel 2 + 9 =
    // 11.
    const std::size_t channel = (low & 0x0F) + bank * channels_per_bank;
    switch (group) {
    case 0xA: channel_write_a0(channel, value); break;
    case 0xB: channel_write_b0(channel, value); break;
    default: channel_write_c0(channel, value); break;
    }
}

// After any change to f-number, block or key scale, this recomputes the key-scale level, envelope
// rate and phase increment of both of the channel's slots.
void Chip::update_channel_slots(std::size_t channel) {
    const auto [first, second] = channels[channel].slots;
    envelope_update_ksl(first);
    envelope_update_ksl(second);
    envelope_update_rate(first);
    envelope_update_rate(second);
    phase_update_inc(first);
    phase_update_inc(second);
}

// The first channel of a four-operator pair drives the frequency of all four
// slots. An f-number low-byte write does not carry the block across.
void Chip::copy_to_partner(std::size_t channel, bool with_block) {
    const Channel& ch = channels[channel];
    // Only the first channel of a four-operator pair in OPL3 mode forwards its frequency. The
    // partner index must be set for that kind of channel.
    if (!opl3_mode || ch.kind != ChannelKind::FourOperatorFirst) return;
    Channel& partner = channels[*ch.partner];
    partner.f_number = ch.f_number;
    if (with_block) partner.block = ch.block;
    partner.key_scale = ch.key_scale;
    update_channel_slots(*ch.partner);
}

void Chip::channel_write_a0(std::size_t channel, std::uint8_t value) {
    Channel& ch = channels[channel];
    // In OPL3 mode the second channel of a pair ignores frequency writes, because the first
    // channel supplies its frequency.
    if (opl3_mode && ch.kind == ChannelKind::FourOperatorSecond) return;
    // Replaces the low 8 bits of the f-number and keeps bits 8-9 from the last B0 write.
    ch.f_number = static_cast<std::uint16_t>((ch.f_number & 0x300) | value);
    ch.key_scale = key_scale_value(ch, note_select);
    update_channel_slots(channel);
    copy_to_partner(channel, false);
}

void Chip::channel_write_b0(std::size_t channel, std::uint8_t value) {
    Channel& ch = channels[channel];
    // Value bits 0-1 are f-number bits 8-9, bits 2-4 are the block, and bit 5 is the key. For
    // example, 0x31 gives block 4, f-number high bits 1 and key on.
    if (!(opl3_mode && ch.kind == ChannelKind::FourOperatorSecond)) {
        ch.f_number = static_cast<std::uint16_t>((ch.f_number & 0xFF) | ((value & 3) << 8));
        ch.block = (value >> 2) & 7;
        ch.key_scale = key_scale_value(ch, note_select);
        update_channel_slots(channel);
        copy_to_partner(channel, true);
    }
    // The key is applied even for a second pair channel. key_channel_slots then ignores that
    // channel in OPL3 mode.
    if ((value & 0x20) != 0) {
        channel_key_on(channel);
    } else {
        channel_key_off(channel);
    }
}

void Chip::channel_write_c0(std::size_t channel, std::uint8_t value) {
    Channel& ch = channels[channel];
    // Bits 1-3 hold feedback and bit 0 the connection. The algorithm is rebuilt before the masks
    // are set.
    ch.feedback = (value >> 1) & 7;
    ch.connection = value & 1;
    channel_update_alg(channel);
    if (opl3_mode) {
        ch.masks = {mask_from(value, 4), mask_from(value, 5), mask_from(value, 6), mask_from(value, 7)};
        // Bit 0 is set when mask 0 or mask 2 is open, and bit 1 when mask 1 or mask 3 is open.
        ch.pass_flags = static_cast<std::uint8_t>(((ch.masks[0] | ch.masks[2]) != 0 ? 1 : 0) |
                                                  ((ch.masks[1] | ch.masks[3]) != 0 ? 2 : 0));
    } else {
        // Outside OPL3 mode the high bits are disregarded: both of the first two outputs are
        // always open.
        ch.masks = {0xFFFF, 0xFFFF, 0, 0};
        ch.pass_flags = 3;
    }
}

void Chip::key_channel_slots(std::size_t channel, bool on) {
    const auto set = [&](std::size_t c) {
        for (const std::uint8_t slot : channels[c].slots) {
            Slot& s = slots[slot];
            // Only the key_channel bit changes. The key_rhythm bit is left alone, so a slot keyed
            // by a drum stays keyed.
            s.key = static_cast<std::uint8_t>(on ? s.key | key_channel : s.key & ~key_channel);
        }
    };
    const Channel& ch = channels[channel];
    if (!opl3_mode) {
        set(channel);
        return;
    }
    // In OPL3 mode the first channel of a pair keys all four slots, and the second channel's own
    // key writes do nothing.
    switch (ch.kind) {
    case ChannelKind::FourOperatorFirst:
        set(channel);
        set(*ch.partner);
        break;
    case ChannelKind::FourOperatorSecond: break;
    default: set(channel); break;
    }
}

void Chip::channel_key_on(std::size_t channel) { key_channel_slots(channel, true); }

void Chip::channel_key_off(std::size_t channel) { key_channel_slots(channel, false); }

void Chip::channel_set_4op(std::uint8_t value) {
    // Bits 0-2 pair channels 0-2 with channels 3-5, and bits 3-5 pair channels 9-11 with channels
    // 12-14. For example, bit 4 gives c = 10 and partner 13.
    for (unsigned bit = 0; bit < 6; ++bit) {
        const std::size_t c = bit < 3 ? bit : bit + 6;
        if (((value >> bit) & 1) != 0) {
            channels[c].kind = ChannelKind::FourOperatorFirst;
            channels[c + 3].kind = ChannelKind::FourOperatorSecond;
            // Updating the first channel alone is enough, because channel_update_alg also rewires
            // the partner.
            channel_update_alg(c);
        } else {
            channels[c].kind = ChannelKind::TwoOperator;
            channels[c + 3].kind = ChannelKind::TwoOperator;
            channel_update_alg(c);
            channel_update_alg(c + 3);
        }
    }
}

// Algorithms 0 and 1 are two-operator. The first channel of a pair gets 8. The second gets 4 |
// first connection << 1 | its own connection. For example, connections 1 and 0 give 6, which is
// wired by case 2 below.
void Chip::channel_update_alg(std::size_t channel) {
    Channel& ch = channels[channel];
    ch.algorithm = ch.connection;
    if (opl3_mode && ch.kind == ChannelKind::FourOperatorFirst) {
        Channel& partner = channels[*ch.partner];
        partner.algorithm = static_cast<std::uint8_t>(4 | (ch.connection << 1) | partner.connection);
        ch.algorithm = 8;
        channel_setup_alg(*ch.partner);
    } else if (opl3_mode && ch.kind == ChannelKind::FourOperatorSecond) {
        Channel& partner = channels[*ch.partner];
        ch.algorithm = static_cast<std::uint8_t>(4 | (partner.connection << 1) | ch.connection);
        partner.algorithm = 8;
        channel_setup_alg(channel);
    } else {
        channel_setup_alg(channel);
    }
}

// Sets each slot's modulation source and the channel's output taps according to kind and
// algorithm.
void Chip::channel_setup_alg(std::size_t channel) {
    Channel& ch = channels[channel];
    const std::uint8_t s1 = ch.slots[0];
    const std::uint8_t s2 = ch.slots[1];
    const auto modulate = [&](std::uint8_t slot, std::uint8_t source) { slots[slot].modulation = source; };
    constexpr std::uint8_t z = zero_source;

    if (ch.kind == ChannelKind::Rhythm) {
        // Channels 7 and 8 in drum mode take no modulation. The taps set by rhythm_update are left
        // untouched, since the function returns here.
        if (channel == 7 || channel == 8) {
            modulate(s1, z);
            modulate(s2, z);
            return;
        }
        if (channel == 6) {
            modulate(s1, feedback_source(s1));
            modulate(s2, (ch.algorithm & 1) != 0 ? z : output_source(s1));
            return;
        }
    }
    // Algorithm 8 marks the first channel of a pair. Its wiring is done from the second channel's
    // setup.
    if ((ch.algorithm & 8) != 0) return;
    if ((ch.algorithm & 4) != 0) {
        Channel& partner = channels[*ch.partner];
        const std::uint8_t p1 = partner.slots[0];
        const std::uint8_t p2 = partner.slots[1];
        // The first channel's taps are cleared, so the pair sounds only through this channel's
        // taps.
        partner.taps = {z, z, z, z};
        modulate(p1, feedback_source(p1));
        // The chains are: 0 is p1→p2→s1→s2; 1 is p1→p2 plus s1→s2; 2 is p1 alone plus p2→s1→s2; 3
        // is p1 alone, p2→s1 and s2 alone.
        switch (ch.algorithm & 3) {
        case 0:
            modulate(p2, output_source(p1));
            modulate(s1, output_source(p2));
            modulate(s2, output_source(s1));
            ch.taps = {output_source(s2), z, z, z};
            break;
        case 1:
            modulate(p2, output_source(p1));
            modulate(s1, z);
            modulate(s2, output_source(s1));
            ch.taps = {output_source(p2), output_source(s2), z, z};
            break;
        case 2:
            modulate(p2, z);
            modulate(s1, output_source(p2));
            modulate(s2, output_source(s1));
            ch.taps = {output_source(p1), output_source(s2), z, z};
            break;
        default:
            modulate(p2, z);
            modulate(s1, output_source(p2));
            modulate(s2, z);
            ch.taps = {output_source(p1), output_source(s1), output_source(s2), z};
            break;
        }
        return;
    }
    modulate(s1, feedback_source(s1));
    if ((ch.algorithm & 1) == 0) {
        modulate(s2, output_source(s1));
        ch.taps = {output_source(s2), z, z, z};
    } else {
        modulate(s2, z);
        ch.taps = {output_source(s1), output_source(s2), z, z};
    }
}

void Chip::rhythm_update() {
    constexpr std::array<std::size_t, 3> drum_channels = {6, 7, 8};
    if ((rhythm & rhythm_mode_bit) != 0) {
        const auto out = [&](std::size_t c, std::size_t n) { return output_source(channels[c].slots[n]); };
        constexpr std::uint8_t z = zero_source;
        // Each drum's slot is tapped twice, so it sounds at double amplitude.
        channels[6].taps = {out(6, 1), out(6, 1), z, z};
        channels[7].taps = {out(7, 0), out(7, 0), out(7, 1), out(7, 1)};
        channels[8].taps = {out(8, 0), out(8, 0), out(8, 1), out(8, 1)};
        for (const std::size_t c : drum_channels) {
            channels[c].kind = ChannelKind::Rhythm;
            channel_setup_alg(c);
        }
        // Sets or clears only the key_rhythm bit from the given drum bit. A key held by the
        // channel stays as it is.
        const auto drum_key = [&](std::size_t slot, unsigned bit) {
            Slot& s = slots[slot];
            s.key = static_cast<std::uint8_t>(((rhythm >> bit) & 1) != 0 ? s.key | key_rhythm : s.key & ~key_rhythm);
        };
        drum_key(13, 0);  // hi-hat
        drum_key(17, 1);  // top cymbal
        drum_key(14, 2);  // tom-tom
        drum_key(16, 3);  // snare drum
        drum_key(12, 4);  // bass drum, both slots
        drum_key(15, 4);
    } else {
        for (const std::size_t c : drum_channels) {
            // channel_setup_alg reuses the stored algorithm to rebuild ordinary wiring and taps.
            // Only the drum key bit is cleared afterwards, so channel keys are kept.
            channels[c].kind = ChannelKind::TwoOperator;
            channel_setup_alg(c);
            for (const std::uint8_t slot : channels[c].slots) {
                slots[slot].key = static_cast<std::uint8_t>(slots[slot].key & ~key_rhythm);
            }
        }
    }
}

}  // namespace audio::opl3
