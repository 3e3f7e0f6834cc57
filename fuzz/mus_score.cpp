// MUS score bytes into frames of events, and the package music limits. A
// decoded score written back as a MUS stream decodes to the same score, and
// the package limits only ever refuse what the decoder accepts.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "audio/mus_score.hpp"
#include "core/error.hpp"
#include "sound/music_file.hpp"

namespace {

using audio::MusicEventKind;

// Writes a delay as a 7-bit variable-length number, most significant group first, with 0x80 set on
// every byte but the last. For 200 ticks the groups are 0x48 then 0x01, written as 0x81 0x48. A
// zero delay still writes one byte, 0x00, as the loop runs once.
void put_delay(std::vector<std::uint8_t>& out, std::uint32_t ticks) {
    std::uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = static_cast<std::uint8_t>(ticks & 0x7F);
        ticks >>= 7;
    } while (ticks != 0);
    while (count-- > 0) out.push_back(static_cast<std::uint8_t>(groups[count] | (count > 0 ? 0x80 : 0)));
}

std::vector<std::uint8_t> encode(const audio::MusScore& score) {
    std::vector<std::uint8_t> stream;
    for (std::size_t f = 0; f < score.frames.size(); ++f) {
        const auto& events = score.frames[f].events;
        for (std::size_t e = 0; e < events.size(); ++e) {
            const audio::MusicEvent event = events[e];
            // The flag marks a frame's final event, which a delay follows; an End event is written
            // without it.
            const bool last = e + 1 == events.size() && event.kind() != MusicEventKind::End;
            // The descriptor packs the flag in bit 7, the event type above bit 4 and the channel
            // below. A last Play on channel 3 gives 0x80 | 0x10 | 3 = 0x93.
            const auto descriptor = [&](std::uint8_t type) {
                stream.push_back(static_cast<std::uint8_t>((last ? 0x80 : 0) | type << 4 | event.channel()));
            };
            switch (event.kind()) {
                case MusicEventKind::Release: descriptor(0); stream.push_back(event.a()); break;
                // PlayVolume is a Play whose note byte has 0x80 set, followed by the volume byte.
                case MusicEventKind::PlayVolume:
                    descriptor(1);
                    stream.push_back(static_cast<std::uint8_t>(event.a() | 0x80));
                    stream.push_back(event.b());
                    break;
                case MusicEventKind::Play: descriptor(1); stream.push_back(event.a()); break;
                case MusicEventKind::PitchBend: descriptor(2); stream.push_back(event.a()); break;
                case MusicEventKind::System: descriptor(3); stream.push_back(event.a()); break;
                case MusicEventKind::Controller:
                    descriptor(4);
                    stream.push_back(event.a());
                    stream.push_back(event.b());
                    break;
                case MusicEventKind::End: descriptor(6); break;
                default: __builtin_trap();
            }
        }
        // The delay before the next frame is the difference of the two frame times; the final
        // frame gets none.
        if (f + 1 < score.frames.size()) put_delay(stream, score.frames[f + 1].time - score.frames[f].time);
    }
    // The header holds the stream length in 16 bits, so a longer stream can't be written; an empty
    // result skips the round trip.
    if (stream.size() > 0xFFFF) return {};
    // The 16-byte header gives the signature, the little-endian stream length, the stream's start
    // at 16, and the primary channel count.
    std::vector<std::uint8_t> out = {'M', 'U', 'S', 0x1A, static_cast<std::uint8_t>(stream.size()),
                                     static_cast<std::uint8_t>(stream.size() >> 8), 16, 0, score.primary_channels,
                                     0, 0, 0, 0, 0, 0, 0};
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<audio::MusScore> score;
    try {
        score = audio::MusScore::decode({data, size});
    } catch (const core::Error&) {
    }
    if (score) {
        // An accepted score has a frame and ends with an End event.
        if (score->frames.empty() || score->frames.back().events.back().kind() != MusicEventKind::End) {
            __builtin_trap();
        }
        const std::vector<std::uint8_t> again = encode(*score);
        if (!again.empty() && audio::MusScore::decode(again) != *score) __builtin_trap();
    }
    try {
        // The package decoder must give the same score and may only refuse more.
        const audio::MusScore music = sound::decode_music({data, size});
        if (!score || music != *score) __builtin_trap();
    } catch (const core::Error&) {
    }
    return 0;
}
