#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The layout of the game's pilot saves: an 88-byte header and up to twenty
// 24-byte item records, header and records each scrambled with a running key.
namespace persistence::legacy_save {

inline constexpr std::size_t header_size = 88;
inline constexpr std::size_t record_size = 24;
inline constexpr std::size_t max_records = 20;
inline constexpr std::size_t max_size = header_size + record_size * max_records;

// The running key: the key word, the key index of the first byte and the
// byte taken as the one before the first.
inline constexpr std::array<std::uint8_t, 6> key{'K', 'E', 'L', 'D', 'E', 'R'};
inline constexpr std::size_t first_key_index = 1;
inline constexpr std::uint8_t initial_previous = 0x5A;

// Header fields: offsets of the descrambled header.
namespace header {
inline constexpr std::size_t name = 0;
inline constexpr std::size_t name_size = 20;
inline constexpr std::size_t callsign = 20;
inline constexpr std::size_t callsign_size = 12;
inline constexpr std::size_t portrait = 32;
inline constexpr std::size_t credits = 36;
inline constexpr std::size_t selected = 40;
inline constexpr std::size_t sector = 44;
inline constexpr std::size_t waves = 48;  // three
inline constexpr std::size_t item_count = 60;
inline constexpr std::size_t difficulties = 64;  // four
inline constexpr std::size_t training = 80;
inline constexpr std::size_t training_completed = 84;
}  // namespace header

// Item record fields.
namespace record {
inline constexpr std::size_t count = 8;
inline constexpr std::size_t object = 12;
inline constexpr std::size_t equipped = 20;
}  // namespace record

// The game's shop object number of the super-shield module.
inline constexpr std::int32_t super_shield_object = 15;

}  // namespace persistence::legacy_save

namespace persistence {

// Undoes the running-key scrambling of one run of bytes (the header, or all
// the records); same length.
std::vector<std::uint8_t> decrypt(std::span<const std::uint8_t> bytes);

}  // namespace persistence
