#pragma once

#include <cstdint>
#include <span>
#include <vector>

// MUS scores: note events on 16 channels, grouped into frames timed in ticks
// of 1/70 second.
namespace audio {

inline constexpr std::uint32_t score_tick_rate = 70;
inline constexpr std::uint8_t mus_channel_count = 16;
inline constexpr std::uint8_t percussion_channel = 15;

enum class MusicEventKind : std::uint8_t {
    Release = 0,      // a: note
    PlayVolume = 1,   // a: note, b: volume
    Play = 2,         // a: note, at the channel's last volume
    PitchBend = 3,    // a: bend, 128 none
    System = 4,       // a: 10..14
    Controller = 5,   // a: controller 0..14, b: value
    End = 6,
};

// One event packed in 32 bits: kind, channel, first and second data byte,
// from the low byte up. Bytes an event kind gives no meaning may hold
// anything.
struct MusicEvent {
    std::uint32_t value = 0;

    static constexpr MusicEvent make(MusicEventKind kind, std::uint8_t channel, std::uint8_t a = 0,
                                     std::uint8_t b = 0) {
        return {static_cast<std::uint32_t>(kind) | std::uint32_t{channel} << 8 | std::uint32_t{a} << 16 |
                std::uint32_t{b} << 24};
    }
    constexpr MusicEventKind kind() const { return static_cast<MusicEventKind>(value & 0xFF); }
    constexpr std::uint8_t channel() const { return static_cast<std::uint8_t>(value >> 8); }
    constexpr std::uint8_t a() const { return static_cast<std::uint8_t>(value >> 16); }
    constexpr std::uint8_t b() const { return static_cast<std::uint8_t>(value >> 24); }

    friend bool operator==(const MusicEvent&, const MusicEvent&) = default;
};

struct MusFrame {
    std::uint32_t time = 0;  // 70 Hz ticks from the start, never decreasing
    std::vector<MusicEvent> events;

    friend bool operator==(const MusFrame&, const MusFrame&) = default;
};

struct MusScore {
    std::vector<MusFrame> frames;
    std::uint8_t primary_channels = 0;  // 0..15

    // Decodes a MUS file; throws core::Error on anything malformed. Events
    // after the score end are never read.
    static MusScore decode(std::span<const std::uint8_t> bytes);

    friend bool operator==(const MusScore&, const MusScore&) = default;
};

}  // namespace audio
