/*
 * Tests the OPL3 chip model's register decoding and channel wiring by writing registers through
 * `write_reg` and the `opl3_test` helpers, then reading the chip's public slot and channel fields
 * directly. The cases cover address decoding, note select and waveform bits, four-operator
 * pairing, how a pair shares frequency and key writes, stereo output masks, and rhythm-mode drum
 * wiring and keys. Each test builds its own `Chip`, so no state carries between tests. Writes made
 * with `write_reg` take effect at once. Buffered writes only land as native samples are run.
 */
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "audio/opl3/chip.hpp"
#include "opl3_voice.hpp"

namespace {

using audio::opl3::Chip;
using audio::opl3::Frame;
using namespace opl3_test;

// The output tests show this rate gives a resampling ratio of 1024, one native sample per frame.
constexpr std::uint32_t native = audio::opl3::native_rate;
// Marks an unconnected modulation input or output tap in the expected tables.
constexpr std::uint8_t z = audio::opl3::zero_source;

// Collects the modulation source of four slots, in the order given, so one `EXPECT_EQ` compares
// them as an array.
std::array<std::uint8_t, 4> modulations(const Chip& chip, std::array<std::size_t, 4> slots) {
    std::array<std::uint8_t, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) out[i] = chip.slots[slots[i]].modulation;
    return out;
}

// Every slot and channel gets a distinct nonzero value, and then unassigned addresses are hit. If
// any of those writes aliased onto a real slot or channel, its value would differ from slot + 1 or
// channel + 1, and an untouched register would read 0.
TEST(Opl3Channels, RegisterAddressesReachTheirSlotsAndChannels) {
    Chip chip(native);
    for (std::size_t slot = 0; slot < audio::opl3::slot_count; ++slot) {
        chip.write_reg(operator_address(0x40, slot), static_cast<std::uint8_t>(slot + 1));
    }
    for (std::size_t channel = 0; channel < audio::opl3::channel_count; ++channel) {
        chip.write_reg(channel_address(0xA0, channel), static_cast<std::uint8_t>(channel + 1));
    }
    // Unassigned offsets and channel numbers are ignored.
    for (const std::uint16_t address : {0x46, 0x47, 0x4E, 0x56, 0x5F, 0x146, 0x15F, 0xA9, 0xAF, 0x1AF, 0x200, 0xFFFF}) {
        // Each bad address is sent both immediately and through the queue, so both paths must drop
        // it.
        chip.write_reg(address, 0xFF);
        chip.write_reg_buffered(address, 0xFF);
    }
    // Drains the buffered writes, which the output tests show landing two native samples apart,
    // with samples to spare.
    run(chip, 2 * 24 + 2);
    for (std::size_t slot = 0; slot < audio::opl3::slot_count; ++slot) {
        EXPECT_EQ(chip.slots[slot].total_level, slot + 1) << slot;
    }
    for (std::size_t channel = 0; channel < audio::opl3::channel_count; ++channel) {
        EXPECT_EQ(chip.channels[channel].f_number, channel + 1) << channel;
    }
}

// With block 3, `key_scale` is 2 × block plus one f-number bit. Note select off takes bit 9
// (0x200), so 0x200 gives 7 and 0x100 gives 6. Note select on takes bit 8 (0x100), so 0x100 gives
// 7 and 0x200 gives 6.
TEST(Opl3Channels, NoteSelectAndModeChooseRegisterBits) {
    struct Case {
        bool note_select;
        std::uint16_t f_number;
        std::uint8_t key_scale;  // block 3
    };
    for (const Case c : {Case{false, 0x200, 7}, Case{false, 0x100, 6}, Case{true, 0x100, 7}, Case{true, 0x200, 6}}) {
        Chip chip(native);
        chip.write_reg(0x08, c.note_select ? 0x40 : 0x00);
        key_on(chip, 0, c.f_number, 3);
        EXPECT_EQ(chip.channels[0].key_scale, c.key_scale) << c.note_select << " " << c.f_number;
        // A later change of note select waits for the next frequency write.
        chip.write_reg(0x08, c.note_select ? 0x00 : 0x40);
        // `key_scale` is latched at the last frequency write, so flipping note select alone
        // changes nothing.
        EXPECT_EQ(chip.channels[0].key_scale, c.key_scale);
        // Rewriting only the low f-number byte recomputes `key_scale` with the flipped select, so
        // its low bit toggles between 7 and 6.
        chip.write_reg(0xA0, static_cast<std::uint8_t>(c.f_number & 0xFF));
        EXPECT_EQ(chip.channels[0].key_scale, c.key_scale ^ 1);
    }

    // Waveforms 4-7 need OPL3 mode.
    Chip chip(native);
    // Before OPL3 mode only the low two waveform bits are kept, so 7 is stored as 3.
    chip.write_reg(0xE0, 0x07);
    EXPECT_EQ(chip.slots[0].waveform, 3);
    // Bit 0 of 0x105 enables OPL3 mode. The waveform register must be written again, because the
    // first write was stored masked.
    chip.write_reg(0x105, 0x01);
    chip.write_reg(0xE0, 0x07);
    EXPECT_EQ(chip.slots[0].waveform, 7);
}

TEST(Opl3Channels, FourOperatorWiring) {
    // Pair of channels 0 (slots 0, 3) and 3 (slots 6, 9). Sources: out(s) = 2s, fb(s) = 2s + 1.
    struct Case {
        std::uint8_t first_connection;
        std::uint8_t second_connection;
        // Slot 0 always takes its own feedback (1). Connections 0,0 form one chain 0→3→6→9 tapped
        // at out(9). Connections 0,1 form chains 0→3 and 6→9. Connections 1,0 leave slot 0 alone
        // and chain 3→6→9. Connections 1,1 leave slots 0 and 9 alone and chain 3→6.
        std::array<std::uint8_t, 4> modulation;  // slots 0, 3, 6, 9
        std::array<std::uint8_t, 4> taps;        // of channel 3
    };
    const Case cases[] = {
        {0, 0, {1, 0, 6, 12}, {18, z, z, z}},
        {0, 1, {1, 0, z, 12}, {6, 18, z, z}},
        {1, 0, {1, z, 6, 12}, {0, 18, z, z}},
        {1, 1, {1, z, 6, z}, {0, 12, 18, z}},
    };
    for (const Case& c : cases) {
        for (const bool second_first : {false, true}) {
            Chip chip(native);
            // OPL3 mode must be on, then bit 0 of 0x104 pairs channels 0 and 3.
            chip.write_reg(0x105, 1);
            chip.write_reg(0x104, 0x01);
            // 0x30 sets both output masks, and the low bit carries the connection.
            const auto first = [&] { chip.write_reg(0xC0, static_cast<std::uint8_t>(0x30 | c.first_connection)); };
            const auto second = [&] { chip.write_reg(0xC3, static_cast<std::uint8_t>(0x30 | c.second_connection)); };
            // Both write orders are tried, so the wiring must not depend on which connection
            // register is written last.
            if (second_first) {
                second();
                first();
            } else {
                first();
                second();
            }
            const auto label = testing::Message() << int{c.first_connection} << int{c.second_connection};
            EXPECT_EQ(modulations(chip, {0, 3, 6, 9}), c.modulation) << label;
            EXPECT_EQ(chip.channels[3].taps, c.taps) << label;
            // The pair's whole output is tapped through channel 3, leaving the first channel with
            // no taps.
            EXPECT_EQ(chip.channels[0].taps, (std::array<std::uint8_t, 4>{z, z, z, z})) << label;
            EXPECT_EQ(chip.channels[0].algorithm, 8) << label;

            // Clearing the pair wires both channels as two-operator again.
            chip.write_reg(0x104, 0x00);
            // Unpaired, channel 0's first tap is out(3) = 6 when slot 0 modulates slot 3, and
            // out(0) = 0 otherwise.
            EXPECT_EQ(chip.channels[0].taps[0], c.first_connection == 0 ? 6 : 0) << label;
            // Likewise, channel 3 taps out(9) = 18 under connection 0, or out(6) = 12.
            EXPECT_EQ(chip.channels[3].taps[0], c.second_connection == 0 ? 18 : 12) << label;
            // Slot 6 is again the first slot of a two-operator channel and takes its own feedback,
            // fb(6) = 13.
            EXPECT_EQ(chip.slots[6].modulation, 13) << label;
        }
    }
}

TEST(Opl3Channels, FirstChannelOfAPairDrivesAllFourSlots) {
    Chip chip(native);
    // `key_off` keeps the frequency and block, so channel 3 retains block 5 when the pair is
    // formed.
    key_on(chip, 3, 0x123, 5);  // channel 3 gets block 5 while still two-operator
    key_off(chip, 3, 0x123, 5);
    chip.write_reg(0x105, 1);
    chip.write_reg(0x104, 0x01);

    // The f-number of channel 0 (high bits 0) reaches channel 3 as a whole, but channel 3's block
    // is not overwritten.
    chip.write_reg(0xA0, 0x80);  // f-number low byte crosses without the block
    EXPECT_EQ(chip.channels[3].f_number, 0x080);
    EXPECT_EQ(chip.channels[3].block, 5);
    // Both channels have the same f-number, and the block is 5 against channel 0's block 0, so
    // slot 6's increment is 2^5 times slot 0's.
    EXPECT_EQ(chip.slots[6].phase_increment, chip.slots[0].phase_increment << 5);

    key_on(chip, 0, 0x2A0, 3);
    EXPECT_EQ(chip.channels[3].f_number, 0x2A0);
    EXPECT_EQ(chip.channels[3].block, 3);
    EXPECT_EQ(chip.channels[3].key_scale, chip.channels[0].key_scale);
    // Key value 1 is the key-on source from the 0xB0 registers. The rhythm test shows 2 for drum
    // keys and 3 for both together.
    for (const std::size_t slot : {0, 3, 6, 9}) EXPECT_EQ(chip.slots[slot].key, 1) << slot;

    // The second channel's frequency and key writes are ignored.
    key_off(chip, 3, 0x3FF, 7);
    // A low f-number byte written to the second channel of a pair is dropped, just like its key
    // and block write.
    chip.write_reg(0xA3, 0x11);
    EXPECT_EQ(chip.channels[3].f_number, 0x2A0);
    EXPECT_EQ(chip.channels[3].block, 3);
    for (const std::size_t slot : {0, 3, 6, 9}) EXPECT_EQ(chip.slots[slot].key, 1) << slot;

    key_off(chip, 0, 0x2A0, 3);
    for (const std::size_t slot : {0, 3, 6, 9}) EXPECT_EQ(chip.slots[slot].key, 0) << slot;

    // Outside OPL3 mode every channel keys its own slots.
    chip.write_reg(0x105, 0);
    // Bit 0 of 0x104 is still set, but with OPL3 mode off the pairing no longer applies.
    key_on(chip, 3, 0x100, 2);
    EXPECT_EQ(chip.channels[3].f_number, 0x100);
    for (const std::size_t slot : {6, 9}) EXPECT_EQ(chip.slots[slot].key, 1) << slot;
    // Slots 0 and 3 stay released from the earlier key off of channel 0.
    for (const std::size_t slot : {0, 3}) EXPECT_EQ(chip.slots[slot].key, 0) << slot;
}

// Peak absolute left and right over some native samples of channel 0 with
// both slots audible.
std::array<int, 2> peaks(Chip& chip, int samples = 400) {
    std::array<int, 2> peak{};
    for (int n = 0; n < samples; ++n) {
        const Frame f = chip.native_sample();
        peak[0] = std::max(peak[0], std::abs(int{f.left}));
        peak[1] = std::max(peak[1], std::abs(int{f.right}));
    }
    return peak;
}

TEST(Opl3Channels, OutputMasks) {
    // Two-operator mode feeds both sides, even after OPL3 mode is switched on.
    Chip chip = audible_channel_zero();
    EXPECT_GT(peaks(chip)[0], 1000);
    // Channel 0's 0xC0 value from `audible_channel_zero` stays in force across the mode switch.
    chip.write_reg(0x105, 1);
    auto both = peaks(chip);
    EXPECT_GT(both[0], 1000);
    EXPECT_GT(both[1], 1000);

    struct Case {
        std::uint8_t c0;
        bool left;
        bool right;
    };
    // Bit 4 of 0xC0 feeds the left side and bit 5 the right. The C and D masks (0xC0) alone, or no
    // mask at all, leave both sides silent.
    const Case cases[] = {
        {0x31, true, true}, {0x11, true, false}, {0x21, false, true}, {0xC1, false, false}, {0x01, false, false},
    };
    for (const Case& c : cases) {
        Chip masked = audible_channel_zero();
        masked.write_reg(0x105, 1);
        masked.write_reg(0xC0, c.c0);
        const auto peak = peaks(masked);
        for (std::size_t side = 0; side < 2; ++side) {
            const bool audible = side == 0 ? c.left : c.right;
            if (audible) {
                EXPECT_GT(peak[side], 1000) << std::hex << int{c.c0} << " side " << side;
            } else {
                // A masked side must be exactly zero, not just quieter.
                EXPECT_EQ(peak[side], 0) << std::hex << int{c.c0} << " side " << side;
            }
        }
    }

    // Masks C and D feed nothing: the output is the same bit for bit.
    Chip plain = audible_channel_zero();
    Chip extra = audible_channel_zero();
    for (Chip* c : {&plain, &extra}) c->write_reg(0x105, 1);
    plain.write_reg(0xC0, 0x31);
    extra.write_reg(0xC0, 0xF1);
    // `ASSERT_EQ` stops at the first differing sample, so the failure message shows where the
    // outputs part.
    for (int n = 0; n < 2000; ++n) ASSERT_EQ(plain.native_sample(), extra.native_sample()) << n;
}

TEST(Opl3Channels, RhythmModeDoublesDrumTapsAndKeysFromBothRegisters) {
    Chip chip(native);
    // Bit 5 (0x20) of 0xBD turns on rhythm mode. Each drum output is then tapped twice: channel 6
    // taps out(15) = 30, channel 7 taps out(13) and out(16), and channel 8 taps out(14) and
    // out(17).
    chip.write_reg(0xBD, 0x20);
    EXPECT_EQ(chip.channels[6].taps, (std::array<std::uint8_t, 4>{30, 30, z, z}));
    EXPECT_EQ(chip.channels[7].taps, (std::array<std::uint8_t, 4>{26, 26, 32, 32}));
    EXPECT_EQ(chip.channels[8].taps, (std::array<std::uint8_t, 4>{28, 28, 34, 34}));
    for (const std::size_t slot : {13, 14, 16, 17}) EXPECT_EQ(chip.slots[slot].modulation, z) << slot;
    EXPECT_EQ(chip.slots[12].modulation, 25);
    // Slot 12 keeps its own feedback, fb(12) = 25, and slot 15 is modulated by out(12) = 24. The
    // other drum slots have no modulation.
    EXPECT_EQ(chip.slots[15].modulation, 24);

    // Each drum key bit reaches its own slots only.
    const std::array<std::array<std::size_t, 2>, 5> drum_slots = {{{13, 13}, {17, 17}, {14, 14}, {16, 16}, {12, 15}}};
    for (unsigned bit = 0; bit < 5; ++bit) {
        // Each write sets only one drum bit, so the previous drum's key must clear.
        chip.write_reg(0xBD, static_cast<std::uint8_t>(0x20 | (1u << bit)));
        for (std::size_t slot = 12; slot < 18; ++slot) {
            const bool keyed = slot == drum_slots[bit][0] || slot == drum_slots[bit][1];
            EXPECT_EQ(chip.slots[slot].key, keyed ? 2 : 0) << "bit " << bit << " slot " << slot;
        }
    }

    // A bass drum keyed through 0xB6 and 0xBD stays keyed until both clear.
    chip.write_reg(0xBD, 0x30);
    key_on(chip, 6, 0x100, 2);
    EXPECT_EQ(chip.slots[12].key, 3);
    chip.write_reg(0xBD, 0x20);
    EXPECT_EQ(chip.slots[12].key, 1);
    key_off(chip, 6, 0x100, 2);
    EXPECT_EQ(chip.slots[12].key, 0);

    // Leaving rhythm mode rewires channels 6-8 and drops the drum keys.
    chip.write_reg(0xBD, 0x3F);
    chip.write_reg(0xBD, 0x00);
    for (const std::size_t c : {6, 7, 8}) {
        // Each of channels 6–8 taps only its second slot's output again, as a two-operator channel
        // with connection 0.
        EXPECT_EQ(chip.channels[c].taps, (std::array<std::uint8_t, 4>{
                                             static_cast<std::uint8_t>(2 * chip.channels[c].slots[1]), z, z, z}));
        for (const std::uint8_t slot : chip.channels[c].slots) EXPECT_EQ(chip.slots[slot].key, 0) << int{slot};
    }
}

}  // namespace
