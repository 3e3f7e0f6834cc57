#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "audio/mus_score.hpp"

// Package music: MUS scores with limits on size, length and density.
namespace sound {

inline constexpr std::uint64_t max_music_file_size = 131072;  // 128 KiB
inline constexpr std::uint32_t max_music_ticks = 126000;       // 30 minutes of 70 Hz ticks
inline constexpr std::uint64_t max_music_events = 16384;
inline constexpr std::uint64_t max_music_events_per_tick = 256;

// Decodes a package score and checks its limits; throws core::Error.
audio::MusScore decode_music(std::span<const std::uint8_t> bytes);

// Reads `relative` below the package root (through assets::contained) and
// decodes it with decode_music.
audio::MusScore load_music(const std::filesystem::path& root, std::string_view relative);

}  // namespace sound
