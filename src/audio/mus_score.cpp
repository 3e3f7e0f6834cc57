/*
 * Decodes a MUS file into frames of packed events, each frame stamped with a tick time. The header
 * is checked first: the signature, the 16-bit fields at offsets 4, 6, 8 and 12, and a score range
 * that must start after the 16-byte header plus two bytes per instrument and must fit in the
 * buffer. A Stream reads only that range. read_event turns each descriptor's type and channel into
 * a MusicEvent. decode gathers events into a group until a descriptor with bit 7 set closes it;
 * the group becomes a frame at the running time, and the delay that follows is then added to that
 * time.
 */
#include "audio/mus_score.hpp"

#include <algorithm>
#include <array>

#include "assets/fields.hpp"
#include "core/error.hpp"

namespace audio {
namespace {

constexpr std::array<std::uint8_t, 4> signature = {'M', 'U', 'S', 0x1A};
constexpr std::size_t header_size = 16;
constexpr std::size_t header_fields_end = 14;  // the last field read ends here
constexpr std::uint8_t max_primary_channels = 15;
constexpr std::uint8_t max_controller = 14;
constexpr std::uint8_t first_system_event = 10;
constexpr std::uint8_t last_system_event = 14;
constexpr std::size_t max_delay_bytes = 5;
// A five-byte delay's first byte may bring at most four bits: 4 + 4 * 7 = 32.
constexpr std::uint8_t max_leading_delay_bits = 16;

// Types come from bits 4-6 of a descriptor; values 5 and 7 have no case in read_event and throw
// there.
enum EventType : std::uint8_t {
    release_note = 0,
    play_note = 1,
    pitch_bend = 2,
    system_event = 3,
    controller = 4,
    score_end = 6,
};

// The event stream, bounded by the header's score length.
class Stream {
public:
    explicit Stream(std::span<const std::uint8_t> score) : score_(score) {}

    // decode loops until this is true, and reaching it without an End event is an error.
    bool done() const { return position_ >= score_.size(); }

    std::uint8_t next() {
        if (done()) throw core::Error("truncated MUS event");
        return score_[position_++];
    }

    // One to five bytes of seven bits each, most significant first; bit 7
    // says another byte follows.
    std::uint32_t delay() {
        // Example: bytes 0x81 0x00 give 1, then 1 << 7 | 0 = 128. On a fifth byte, the first
        // byte's seven bits must be below 16 and the fifth byte must not ask for a sixth, so the
        // value stays within 32 bits.
        const std::uint8_t first = next();
        std::uint32_t value = first & 0x7F;
        std::uint8_t byte = first;
        for (std::size_t count = 2; (byte & 0x80) != 0; ++count) {
            byte = next();
            if (count == max_delay_bytes) {
                if ((first & 0x7F) >= max_leading_delay_bits) throw core::Error("MUS delay overflow");
                if ((byte & 0x80) != 0) throw core::Error("MUS delay too long");
            }
            value = value << 7 | (byte & 0x7F);
        }
        return value;
    }

private:
    std::span<const std::uint8_t> score_;
    std::size_t position_ = 0;
};

// A release keeps only the low seven bits of its note. A play note with bit 7 set is followed by a
// volume byte. The pitch-bend byte is stored as read. Volumes or controller values of 128 or more
// throw.
MusicEvent read_event(Stream& stream, std::uint8_t type, std::uint8_t channel) {
    switch (type) {
        case release_note:
            return MusicEvent::make(MusicEventKind::Release, channel, stream.next() & 0x7F);
        case play_note: {
            const std::uint8_t note = stream.next();
            if ((note & 0x80) == 0) return MusicEvent::make(MusicEventKind::Play, channel, note);
            const std::uint8_t volume = stream.next();
            if (volume >= 128) throw core::Error("invalid MUS note velocity");
            return MusicEvent::make(MusicEventKind::PlayVolume, channel, note & 0x7F, volume);
        }
        case pitch_bend:
            return MusicEvent::make(MusicEventKind::PitchBend, channel, stream.next());
        case system_event: {
            const std::uint8_t number = stream.next();
            if (number < first_system_event || number > last_system_event) {
                throw core::Error("invalid MUS system event");
            }
            return MusicEvent::make(MusicEventKind::System, channel, number);
        }
        case controller: {
            const std::uint8_t number = stream.next();
            const std::uint8_t value = stream.next();
            if (number > max_controller || value >= 128) throw core::Error("invalid MUS controller event");
            return MusicEvent::make(MusicEventKind::Controller, channel, number, value);
        }
        case score_end:
            return MusicEvent::make(MusicEventKind::End, channel);
        default:
            throw core::Error::format("unsupported MUS event {}", type);
    }
}

}  // namespace

MusScore MusScore::decode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < signature.size() || !std::equal(signature.begin(), signature.end(), bytes.begin())) {
        throw core::Error("invalid MUS signature");
    }
    // Bytes up to offset 13 are needed; the field at offset 10 is never read.
    if (bytes.size() < header_fields_end) throw core::Error("truncated 16-bit field");
    const std::size_t length = assets::u16_at(bytes, 4);
    const std::size_t start = assets::u16_at(bytes, 6);
    const std::uint16_t primary = assets::u16_at(bytes, 8);
    const std::size_t instruments = assets::u16_at(bytes, 12);
    if (primary > max_primary_channels) throw core::Error("MUS has too many primary channels");
    // Example: 3 instruments need a start of at least 22, and start 30 with length 100 needs at
    // least 130 bytes.
    if (start < header_size + 2 * instruments || start + length > bytes.size()) {
        throw core::Error("MUS score range is invalid");
    }

    MusScore score;
    score.primary_channels = static_cast<std::uint8_t>(primary);
    Stream stream(bytes.subspan(start, length));
    std::uint32_t time = 0;
    std::vector<MusicEvent> group;
    while (!stream.done()) {
        const std::uint8_t descriptor = stream.next();
        // Bits 4-6 give the type, bits 0-3 give the channel, and bit 7 closes the group.
        const auto type = static_cast<std::uint8_t>((descriptor >> 4) & 0x07);
        const MusicEvent event = read_event(stream, type, descriptor & 0x0F);
        group.push_back(event);
        const bool last_of_group = (descriptor & 0x80) != 0;
        const bool end = event.kind() == MusicEventKind::End;
        if (last_of_group || end) {
            // An End event closes its group even without bit 7, so the frame that holds it is
            // kept.
            score.frames.push_back({time, std::move(group)});
            // clear leaves the moved-from vector empty for the next group.
            group.clear();
        }
        // Nothing after End is read, not even a delay.
        if (end) return score;
        if (last_of_group) {
            // The sum is taken in 64 bits so a large delay cannot wrap the time backwards; for
            // example, time 100 plus delay 128 gives 228.
            const std::uint64_t later = std::uint64_t{time} + stream.delay();
            if (later > UINT32_MAX) throw core::Error("MUS time overflow");
            time = static_cast<std::uint32_t>(later);
        }
    }
    throw core::Error("MUS score has no end event");
}

}  // namespace audio
