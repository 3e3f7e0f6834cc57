#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/opl3/chip.hpp"

// Register-level helpers for driving the FM chip in tests.
namespace opl3_test {

using audio::opl3::Chip;

using audio::opl3::channel_address;
using audio::opl3::operator_address;

// Register values of one operator; the defaults give a loud sine with an
// instant attack, no decay and the fastest release.
struct Operator {
    std::uint8_t r20 = 0x21;  // sustain, multiple 1
    std::uint8_t r40 = 0x00;
    std::uint8_t r60 = 0xF0;
    std::uint8_t r80 = 0x0F;
    std::uint8_t rE0 = 0x00;
};

// An operator that never leaves full attenuation once keyed: attack rate 0.
inline constexpr Operator muted{0x21, 0x3F, 0x00, 0x0F, 0x00};

inline void set_operator(Chip& chip, std::size_t slot, const Operator& op) {
    chip.write_reg(operator_address(0x20, slot), op.r20);
    chip.write_reg(operator_address(0x40, slot), op.r40);
    chip.write_reg(operator_address(0x60, slot), op.r60);
    chip.write_reg(operator_address(0x80, slot), op.r80);
    chip.write_reg(operator_address(0xE0, slot), op.rE0);
}

inline void key_on(Chip& chip, std::size_t channel, std::uint16_t f_number, std::uint8_t block) {
    chip.write_reg(channel_address(0xA0, channel), static_cast<std::uint8_t>(f_number & 0xFF));
    chip.write_reg(channel_address(0xB0, channel), static_cast<std::uint8_t>(0x20 | (block << 2) | (f_number >> 8)));
}

inline void key_off(Chip& chip, std::size_t channel, std::uint16_t f_number, std::uint8_t block) {
    chip.write_reg(channel_address(0xB0, channel), static_cast<std::uint8_t>((block << 2) | (f_number >> 8)));
}

// Channel 0 with both slots audible side by side (connection 1), A 440 Hz.
inline Chip audible_channel_zero(std::uint32_t rate = audio::opl3::native_rate) {
    Chip chip(rate);
    set_operator(chip, 0, {});
    set_operator(chip, 3, {});
    chip.write_reg(0xC0, 0x01);
    key_on(chip, 0, 580, 4);
    return chip;
}

inline void run(Chip& chip, int native_samples) {
    for (int i = 0; i < native_samples; ++i) chip.native_sample();
}

}  // namespace opl3_test
