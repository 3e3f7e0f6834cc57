#pragma once

#include <cstdint>

#include "synthetic/audio_writers.hpp"

// The demo's instrument bank: a few FM voices designed for the demo's
// scores (bass, leads, pads, plucks, brass, drums), each melodic program
// number and each percussion note mapped to the design of its family.
namespace synthetic {

// Melodic programs the demo's scores choose (general MIDI numbering, so
// the bank reads sensibly to anyone who picks another program).
namespace program {
inline constexpr std::uint8_t pluck = 4;         // electric piano
inline constexpr std::uint8_t bell = 11;         // vibraphone
inline constexpr std::uint8_t finger_bass = 33;
inline constexpr std::uint8_t synth_bass = 38;
inline constexpr std::uint8_t strings = 48;
inline constexpr std::uint8_t brass = 61;
inline constexpr std::uint8_t flute = 73;
inline constexpr std::uint8_t square_lead = 80;
inline constexpr std::uint8_t saw_lead = 81;
inline constexpr std::uint8_t warm_pad = 89;
}  // namespace program

// Percussion notes on channel 15.
namespace drum {
inline constexpr std::uint8_t kick = 36;
inline constexpr std::uint8_t snare = 38;
inline constexpr std::uint8_t closed_hat = 42;
inline constexpr std::uint8_t low_tom = 45;
inline constexpr std::uint8_t open_hat = 46;
inline constexpr std::uint8_t high_tom = 50;
inline constexpr std::uint8_t crash = 49;
}  // namespace drum

GenmidiBank demo_bank();

}  // namespace synthetic
