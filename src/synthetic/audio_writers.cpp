/*
 * Serializes the game's music, sound patch and instrument bank formats, and WAV files, field by
 * field. MusEvents appends events to a byte buffer and remembers where the last descriptor sits,
 * so a later delay can mark it in place. MusFile, WavFormat and the chunk helpers wrap such
 * payloads in headers whose sizes default to the true values. GenmidiBank fills every instrument
 * deterministically before bytes() writes the bank.
 */
#include "synthetic/audio_writers.hpp"

namespace synthetic {

// ---- MUS scores -------------------------------------------------------------------

MusEvents& MusEvents::event(std::uint8_t type, std::uint8_t channel, std::initializer_list<std::uint8_t> data) {
    // Records where this descriptor sits so that the next delay or raw_delay can set its bit 7.
    last_descriptor_ = data_.size();
    // The type goes in bits 4 to 6 and the channel in bits 0 to 3; type 1 on channel 2 gives 0x12.
    data_.push_back(static_cast<std::uint8_t>((type & 7) << 4 | (channel & 0x0F)));
    data_.insert(data_.end(), data.begin(), data.end());
    return *this;
}

MusEvents& MusEvents::release(std::uint8_t channel, std::uint8_t note) { return event(0, channel, {note}); }
MusEvents& MusEvents::play(std::uint8_t channel, std::uint8_t note) { return event(1, channel, {note}); }
MusEvents& MusEvents::play(std::uint8_t channel, std::uint8_t note, std::uint8_t volume) {
    // Bit 7 of the note byte signals that a volume byte follows.
    return event(1, channel, {static_cast<std::uint8_t>(note | 0x80), volume});
}
MusEvents& MusEvents::bend(std::uint8_t channel, std::uint8_t value) { return event(2, channel, {value}); }
MusEvents& MusEvents::system(std::uint8_t channel, std::uint8_t number) { return event(3, channel, {number}); }
MusEvents& MusEvents::controller(std::uint8_t channel, std::uint8_t number, std::uint8_t value) {
    return event(4, channel, {number, value});
}
MusEvents& MusEvents::end() { return event(6, 0, {}); }

MusEvents& MusEvents::raw_delay(std::initializer_list<std::uint8_t> bytes) {
    // Before any event there is no descriptor to mark, and the bytes are appended anyway. A second
    // delay sets the same bit again, so it has no extra effect on the descriptor.
    if (last_descriptor_) data_[*last_descriptor_] |= 0x80;
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return *this;
}

// Writes 7-bit groups with the most significant first, setting bit 7 on all but the last. For 200
// ticks this writes 0x81 then 0x48, and for 0 ticks it writes a single zero byte.
MusEvents& MusEvents::delay(std::uint32_t ticks) {
    if (last_descriptor_) data_[*last_descriptor_] |= 0x80;
    // Five groups of 7 bits cover every 32-bit tick count.
    std::array<std::uint8_t, 5> groups{};
    std::size_t count = 0;
    do {
        groups[count++] = static_cast<std::uint8_t>(ticks & 0x7F);
        ticks >>= 7;
    } while (ticks != 0);
    while (count > 0) {
        --count;
        data_.push_back(static_cast<std::uint8_t>(groups[count] | (count > 0 ? 0x80 : 0)));
    }
    return *this;
}

// The header is 16 bytes: the four-byte signature followed by six 16-bit fields.
Bytes MusFile::bytes() const {
    ByteWriter w;
    w.text("MUS").u8(0x1A);
    w.u16(length.value_or(static_cast<std::uint16_t>(stream.size())));
    // By default the stream starts right after the header and the instrument list, which takes 2
    // bytes per instrument.
    w.u16(start.value_or(static_cast<std::uint16_t>(16 + 2 * instruments.size())));
    w.u16(primary_channels).u16(secondary_channels).u16(static_cast<std::uint16_t>(instruments.size())).u16(0);
    for (const std::uint16_t instrument : instruments) w.u16(instrument);
    // The trailing bytes follow the stream but are not counted in the length field.
    w.bytes(stream).bytes(trailing);
    return w.take();
}

// ---- Digital sound patches ------------------------------------------------------------

Bytes sound_patch(std::uint16_t rate, const Bytes& samples) {
    ByteWriter w;
    // The length field counts both 16-byte pads along with the samples.
    w.u16(3).u16(rate).u32(static_cast<std::uint32_t>(samples.size() + 32)).zeros(16).bytes(samples).zeros(16);
    return w.take();
}

// ---- WAV files ----------------------------------------------------------------------------

Bytes WavFormat::payload() const {
    // The defaults derive the block size from the format; 16-bit stereo gives 4 bytes, and at
    // 44100 Hz the byte rate is 176400.
    const auto align = block_align.value_or(static_cast<std::uint16_t>(bits * channels / 8));
    ByteWriter w;
    w.u16(tag).u16(channels).u32(rate).u32(byte_rate.value_or(rate * align)).u16(align).u16(bits);
    return w.take();
}

Bytes wav_chunk(std::string_view id, const Bytes& payload, bool pad) {
    ByteWriter w;
    w.text(id).u32(static_cast<std::uint32_t>(payload.size())).bytes(payload);
    // The pad byte is written after the payload but is not counted in the size field.
    if (pad && payload.size() % 2 != 0) w.u8(0);
    return w.take();
}

Bytes riff_wave(const std::vector<Bytes>& chunks) {
    // The size starts at 4 so that it counts the "WAVE" tag along with the chunks.
    std::size_t size = 4;
    for (const Bytes& chunk : chunks) size += chunk.size();
    ByteWriter w;
    w.text("RIFF").u32(static_cast<std::uint32_t>(size)).text("WAVE");
    for (const Bytes& chunk : chunks) w.bytes(chunk);
    return w.take();
}

Bytes wav_file(const WavFormat& format, const Bytes& data) {
    return riff_wave({wav_chunk("fmt ", format.payload()), wav_chunk("data", data)});
}

// ---- The GENMIDI instrument bank -----------------------------------------------------------

void GenmidiInstrument::set_note_offset(std::size_t voice, std::int16_t offset) {
    // Stored little-endian as two's complement; an offset of -12 becomes 0xFFF4, written as bytes
    // F4 then FF.
    const auto bits = static_cast<std::uint16_t>(offset);
    voices[voice][14] = static_cast<std::uint8_t>(bits & 0xFF);
    voices[voice][15] = static_cast<std::uint8_t>(bits >> 8);
}

// Indices 128 and above are percussion. The other fields vary with the index so that neighbouring
// instruments sound different.
GenmidiBank::GenmidiBank() {
    for (std::size_t i = 0; i < genmidi_instrument_count; ++i) {
        GenmidiInstrument& instrument = instruments[i];
        const bool percussion = i >= 128;
        const auto k = static_cast<std::uint8_t>(i);
        for (std::size_t v = 0; v < 2; ++v) {
            auto& r = instrument.voices[v];
            r[0] = static_cast<std::uint8_t>(0x20 | (1 + k % 4));             // sustain, multiplier
            r[1] = percussion ? 0xF6 : static_cast<std::uint8_t>(0xF2 + k % 3);  // attack, decay
            r[2] = percussion ? 0x38 : 0x44;                                   // sustain level, release
            r[3] = static_cast<std::uint8_t>(k % 4);                           // waveform
            r[4] = 0x40;                                                       // key scale
            r[5] = static_cast<std::uint8_t>(0x10 + k % 16);                   // modulator level
            // Bit 0 alternates with the index, which gives the additive connection on every other
            // instrument.
            r[6] = static_cast<std::uint8_t>(0x08 | (k % 2));                  // feedback, connection
            r[7] = static_cast<std::uint8_t>(0x20 | 1);
            r[8] = percussion ? 0xF5 : 0xF3;
            r[9] = percussion ? 0x37 : 0x25;
            r[10] = static_cast<std::uint8_t>((k + v) % 3);
            r[11] = 0x00;
        }
        // Every instrument's second voice is offset by 12.
        instrument.set_note_offset(1, 12);
        if (percussion) {
            // Every third percussion instrument gets flag bit 0 and a fixed note between 36 and
            // 59.
            instrument.flags = (i % 3 == 0) ? 1 : 0;
            instrument.fixed_note = static_cast<std::uint8_t>(36 + k % 24);
        }
    }
}

Bytes GenmidiBank::bytes() const {
    ByteWriter w;
    w.text("#OPL_II#");
    for (const GenmidiInstrument& instrument : instruments) {
        // Each instrument takes 2 + 1 + 1 + 32 = 36 bytes after the 8-byte signature, which
        // matches genmidi_size.
        w.u16(instrument.flags).u8(instrument.fine_tune).u8(instrument.fixed_note);
        for (const auto& voice : instrument.voices) w.bytes(voice);
    }
    return w.take();
}

}  // namespace synthetic
