#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "synthetic/bytes.hpp"

// Writers of the game's sound formats and of WAV files, field by field.
namespace synthetic {

// ---- MUS scores -------------------------------------------------------------------

// An event stream, event by event. `delay` ends the group of the last event
// (sets its descriptor's bit 7) and writes the delay in as few bytes as it
// needs.
class MusEvents {
public:
    MusEvents& release(std::uint8_t channel, std::uint8_t note);
    MusEvents& play(std::uint8_t channel, std::uint8_t note);
    MusEvents& play(std::uint8_t channel, std::uint8_t note, std::uint8_t volume);
    MusEvents& bend(std::uint8_t channel, std::uint8_t value);
    MusEvents& system(std::uint8_t channel, std::uint8_t number);
    MusEvents& controller(std::uint8_t channel, std::uint8_t number, std::uint8_t value);
    MusEvents& end();
    MusEvents& delay(std::uint32_t ticks);
    // An event of any type with the data bytes given.
    MusEvents& event(std::uint8_t type, std::uint8_t channel, std::initializer_list<std::uint8_t> data);
    // Sets bit 7 of the last descriptor and appends these bytes as the delay.
    MusEvents& raw_delay(std::initializer_list<std::uint8_t> bytes);

    const Bytes& bytes() const { return data_; }

private:
    Bytes data_;
    std::optional<std::size_t> last_descriptor_;
};

struct MusFile {
    Bytes stream;
    std::uint16_t primary_channels = 9;
    std::uint16_t secondary_channels = 0;
    std::vector<std::uint16_t> instruments;
    // Header overrides; by default they describe the file truthfully.
    std::optional<std::uint16_t> length;
    std::optional<std::uint16_t> start;
    Bytes trailing;  // after the stream, not counted in its length

    Bytes bytes() const;
};

// ---- Digital sound patches ------------------------------------------------------------

// Format 3, the rate, the length (samples + 32) and 16 bytes of padding on
// either side of the samples.
Bytes sound_patch(std::uint16_t rate, const Bytes& samples);

// ---- WAV files ----------------------------------------------------------------------------

struct WavFormat {
    std::uint16_t tag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 11025;
    std::uint16_t bits = 8;
    // By default consistent with the fields above.
    std::optional<std::uint16_t> block_align;
    std::optional<std::uint32_t> byte_rate;

    Bytes payload() const;
};

// One chunk: id, size, payload and the pad byte after an odd payload when
// `pad` is set.
Bytes wav_chunk(std::string_view id, const Bytes& payload, bool pad = true);
// "RIFF", the size of what follows, "WAVE" and the chunks.
Bytes riff_wave(const std::vector<Bytes>& chunks);
// A plain WAV file: a format chunk, then the data chunk.
Bytes wav_file(const WavFormat& format, const Bytes& data);

// ---- The GENMIDI instrument bank -----------------------------------------------------------

inline constexpr std::size_t genmidi_instrument_count = 175;
inline constexpr std::size_t genmidi_size = 8 + 36 * genmidi_instrument_count;

struct GenmidiInstrument {
    std::uint16_t flags = 0;  // bit 0 fixed pitch, bit 2 double voice
    std::uint8_t fine_tune = 128;
    std::uint8_t fixed_note = 0;
    // Two 16-byte voice records; bytes 14 and 15 hold the base note offset.
    std::array<std::array<std::uint8_t, 16>, 2> voices{};

    void set_note_offset(std::size_t voice, std::int16_t offset);
};

// 175 audible instruments that differ from each other: melodic ones with
// varied multipliers, waveforms and envelopes, percussive ones with short
// decays; every other melodic instrument is additive.
struct GenmidiBank {
    std::array<GenmidiInstrument, genmidi_instrument_count> instruments;
    GenmidiBank();
    Bytes bytes() const;
};

}  // namespace synthetic
