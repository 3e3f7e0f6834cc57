/*
 * Two end-to-end tests of the resampled output. One measures the pitch of a single carrier from
 * its rising zero crossings. The other plays a scripted three-second arrangement through the write
 * queue at 44100 Hz. It pins the little-endian 16-bit stereo byte stream by its SHA-256 digest,
 * computed with OpenSSL's `EVP_Digest`. Any change to synthesis, resampling or write timing
 * changes that digest.
 */
#include <algorithm>
#include <cstdlib>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "audio/opl3/chip.hpp"
#include "opl3_voice.hpp"

namespace {

using audio::opl3::Chip;
using audio::opl3::Frame;
using namespace opl3_test;

TEST(Opl3Golden, VoiceSetForA440MeasuresA440ByZeroCrossings) {
    Chip chip(audio::opl3::native_rate);
    // Slot 0 is muted, so channel 0 plays slot 3's carrier with the f-number and block the
    // arrangement uses for A4.
    set_operator(chip, 0, muted);
    set_operator(chip, 3, {});
    key_on(chip, 0, 580, 4);
    std::vector<double> rising;
    int previous = 0;
    for (int i = 0; i < 2 * static_cast<int>(audio::opl3::native_rate); ++i) {
        const int value = chip.generate_resampled().left;
        // Linear interpolation between the last negative sample and the first non-negative one.
        // For example, previous −3 and value 1 put the crossing at i − 1 + 0.75.
        if (previous < 0 && value >= 0) rising.push_back(i - 1 + double(-previous) / double(value - previous));
        previous = value;
    }
    // Two seconds at 440 Hz give about 880 crossings.
    ASSERT_GT(rising.size(), 800u);
    // The number of whole periods between the first and last crossing is divided by the time they
    // span in samples, and the sample rate turns that into hertz. Partial periods at either end
    // are left out.
    const double hz = double(rising.size() - 1) / (rising.back() - rising.front()) * audio::opl3::native_rate;
    EXPECT_NEAR(hz, 440.0, 0.1);
}

struct Write {
    int frame;  // output frame before which the write is queued
    std::uint16_t reg;
    std::uint8_t value;
};

constexpr int rate = 44100;

// A three-second arrangement: a vibrato lead, two four-operator voices,
// tremolo pads panned apart, a bass line and, in the last second, drums.
std::vector<Write> arrangement() {
    std::vector<Write> w;
    // Turns a time in seconds into a frame index by truncation at the output rate.
    const auto at = [&](double seconds, std::uint16_t reg, std::uint8_t value) {
        w.push_back({static_cast<int>(seconds * rate), reg, value});
    };
    // Queues all five operator registers of a slot at time 0.
    const auto op = [&](std::size_t slot, Operator o) {
        at(0, operator_address(0x20, slot), o.r20);
        at(0, operator_address(0x40, slot), o.r40);
        at(0, operator_address(0x60, slot), o.r60);
        at(0, operator_address(0x80, slot), o.r80);
        at(0, operator_address(0xE0, slot), o.rE0);
    };
    // The 0xB0 byte packs the key bit 0x20, the block in bits 2–4 and the f-number's bits 8–9. For
    // example, 580 at block 4 gives A0 = 0x44 and B0 = 0x32. The key-off write repeats the
    // frequency without the key bit.
    const auto note = [&](double on, double off, std::size_t channel, std::uint16_t f, std::uint8_t block) {
        at(on, channel_address(0xA0, channel), static_cast<std::uint8_t>(f & 0xFF));
        at(on, channel_address(0xB0, channel), static_cast<std::uint8_t>(0x20 | block << 2 | f >> 8));
        at(off, channel_address(0xB0, channel), static_cast<std::uint8_t>(block << 2 | f >> 8));
    };

    // These writes are queued first at frame 0, and `stable_sort` keeps them ahead of the pairing
    // and voice setup.
    at(0, 0x105, 0x01);
    at(0, 0x104, 0x03);  // pairs 0+3 and 1+4
    at(0, 0xBD, 0xC0);   // deep tremolo and vibrato

    // Pair 0+3: two chains side by side.
    op(0, {0x21, 0x1A, 0xF2, 0x24, 0x01});
    op(3, {0x21, 0x00, 0xF3, 0x35, 0x00});
    op(6, {0x22, 0x20, 0xD4, 0x46, 0x02});
    op(9, {0x01, 0x02, 0xE5, 0x57, 0x00});
    at(0, 0xC0, 0x36);
    at(0, 0xC3, 0x31);
    // Pair 1+4: one chain of four with feedback and tremolo at both ends.
    op(1, {0xA4, 0x24, 0xF1, 0x11, 0x04});
    op(4, {0x22, 0x28, 0xF2, 0x22, 0x00});
    op(7, {0x21, 0x30, 0xF3, 0x33, 0x07});
    op(10, {0x81, 0x00, 0xF4, 0x25, 0x00});
    at(0, 0xC1, 0x3A);
    at(0, 0xC4, 0x30);
    // Lead with vibrato on channel 2.
    op(2, {0x61, 0x18, 0xF3, 0x15, 0x00});
    op(5, {0x61, 0x00, 0xC4, 0x26, 0x00});
    at(0, 0xC2, 0x38);
    // Pads on channels 9-11 (second bank): slow attack, tremolo, panned.
    for (const std::size_t slot : {18, 19, 20}) op(slot, {0x01, 0x10, 0x84, 0x47, 0x01});
    for (const std::size_t slot : {21, 22, 23}) op(slot, {0xA1, 0x04, 0x65, 0x58, 0x00});
    // Bit 4 of 0xC0 selects left and bit 5 right: channel 9 plays on both sides, 10 on the left,
    // 11 on the right.
    at(0, 0x1C0, 0x31);
    at(0, 0x1C1, 0x11);
    at(0, 0x1C2, 0x21);
    // Bass on channel 15.
    op(30, {0x20, 0x14, 0xF6, 0x28, 0x07});
    op(33, {0x21, 0x00, 0xF5, 0x3A, 0x00});
    at(0, 0x1C6, 0x3C);
    // Drums on channels 6-8.
    op(12, {0x00, 0x0B, 0xF8, 0x47, 0});
    op(15, {0x00, 0x00, 0xF6, 0x48, 0});
    op(13, {0x00, 0x00, 0xF9, 0x48, 0});
    op(16, {0x00, 0x00, 0xF8, 0x47, 0});
    op(14, {0x01, 0x00, 0xF7, 0x47, 0});
    op(17, {0x01, 0x00, 0xF9, 0x4A, 0});
    at(0, 0xC6, 0x38);
    at(0, 0xC7, 0x30);
    at(0, 0xC8, 0x30);
    // The drum frequencies are written without the 0x20 key bit, so only the 0xBD drum bits sound
    // them.
    at(0, 0xA6, 0x00);
    at(0, 0xB6, 0x08);
    at(0, 0xA7, 0x58);
    at(0, 0xB7, 0x11);
    at(0, 0xA8, 0xC0);
    at(0, 0xB8, 0x15);

    // f-numbers at block 4 (and an octave per block): E4 G4 A4 C5 B4 D4.
    constexpr std::uint16_t e = 435, g = 517, a = 580, c = 690, b = 651, d = 387, f = 460;
    const std::array<std::uint16_t, 12> melody = {e, g, a, c, b, a, g, e, d, e, g, a};
    // Twelve lead notes, 0.25 s apart, each held for 0.2 s.
    for (std::size_t i = 0; i < melody.size(); ++i) note(0.25 * i, 0.25 * i + 0.2, 2, melody[i], 4);

    const std::array<std::uint16_t, 4> low = {a, f, c, g};
    for (std::size_t i = 0; i < low.size(); ++i) note(0.75 * i, 0.75 * i + 0.6, 0, low[i], 2);
    note(0.5, 1.0, 1, c, 5);
    note(1.75, 2.25, 1, e, 6);

    note(0.0, 1.45, 9, a, 3);
    note(0.0, 1.45, 10, 345, 4);
    note(0.0, 1.45, 11, e, 4);
    note(1.5, 2.9, 9, f, 3);
    note(1.5, 2.9, 10, a, 3);
    note(1.5, 2.9, 11, 345, 4);

    // Bass notes every 0.125 s alternate between blocks 1 and 2, an octave apart.
    for (int i = 0; i < 24; ++i) note(0.125 * i, 0.125 * i + 0.1, 15, a, static_cast<std::uint8_t>(1 + i % 2));

    // Drums: bass drum, hi-hat, snare with hi-hat, hi-hat, cymbal with tom.
    const std::array<std::uint8_t, 5> hits = {0x10, 0x01, 0x09, 0x01, 0x06};
    for (std::size_t i = 0; i < hits.size(); ++i) {
        // 0xE0 keeps deep tremolo, vibrato and the rhythm bit while adding the drum bits. The
        // write 0.1 s later clears only the drum bits.
        at(2.0 + 0.2 * i, 0xBD, static_cast<std::uint8_t>(0xE0 | hits[i]));
        at(2.0 + 0.2 * i + 0.1, 0xBD, 0xE0);
    }

    // A stable sort keeps insertion order among writes for the same frame, so setup stays ahead of
    // notes and each key on stays ahead of any later write at that frame.
    std::stable_sort(w.begin(), w.end(), [](const Write& x, const Write& y) { return x.frame < y.frame; });
    return w;
}

std::string sha256_hex(const std::vector<std::uint8_t>& bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned length = 0;
    // `EVP_Digest` returns 1 on success. `EXPECT_EQ` records a failure but lets the helper go on,
    // so a failed call yields a wrong digest.
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr), 1);
    std::string hex;
    for (unsigned i = 0; i < length; ++i) {
        constexpr char digits[] = "0123456789abcdef";
        // Each byte is written high nibble first, as two lowercase hex digits.
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

TEST(Opl3Golden, ArrangementOutputIsPinned) {
    Chip chip(rate);
    const std::vector<Write> script = arrangement();
    std::vector<std::uint8_t> bytes;
    std::size_t next = 0;
    int peak = 0;
    for (int frame = 0; frame < 3 * rate; ++frame) {
        // The script is sorted and every frame is visited, so this consumes exactly the writes due
        // before this frame's output.
        for (; next < script.size() && script[next].frame == frame; ++next) {
            chip.write_reg_buffered(script[next].reg, script[next].value);
        }
        const Frame out = chip.generate_resampled();
        peak = std::max({peak, std::abs(int{out.left}), std::abs(int{out.right})});
        // Each sample is stored low byte first, left then right.
        for (const std::int16_t v : {out.left, out.right}) {
            bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        }
    }
    // Every scripted write must fall inside the three seconds, including the last key offs.
    EXPECT_EQ(next, script.size());
    // A silent render would still hash consistently, so the peak check guards against pinning
    // silence.
    EXPECT_GT(peak, 4000);
    EXPECT_EQ(sha256_hex(bytes), "849aa7c93426db4b05228e802f86212633ffe3958f9529dc0e45caebafb360bc");
}

}  // namespace
