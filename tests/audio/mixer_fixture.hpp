/*
 * Shared helpers for the mixer tests. They build a Mixer from a synthetic GENMIDI bank, read back
 * the OPL register writes it has queued, and make the music events and scores the tests feed it.
 * writes_since walks the chip's circular write queue from a remembered index. A test records
 * chip.queue_write before an action and then compares only the writes that action caused.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "audio/mixer.hpp"
#include "synthetic/audio_writers.hpp"

namespace mixer_test {

inline audio::Mixer make_mixer(std::uint32_t rate = 44100,
                               const synthetic::GenmidiBank& bank = synthetic::GenmidiBank()) {
    return audio::Mixer(rate, bank.bytes());
}

// One queued register write; comparable with == so tests can compare whole writes and search for
// them.
struct Write {
    std::uint16_t reg = 0;
    std::uint8_t value = 0;
    friend bool operator==(const Write&, const Write&) = default;
};

// The register writes queued since the queue's write index was `from`.
inline std::vector<Write> writes_since(const audio::opl3::Chip& chip, std::uint16_t from) {
    std::vector<Write> out;
    // The queue is a ring: the index wraps at write_queue_size and stops at queue_write. The 0x1FF
    // mask keeps the nine register-address bits and drops anything stored above them.
    for (std::uint16_t i = from; i != chip.queue_write; i = (i + 1) % audio::opl3::write_queue_size) {
        out.push_back({static_cast<std::uint16_t>(chip.queue[i].reg & 0x1FF), chip.queue[i].value});
    }
    return out;
}

inline audio::MusicEvent play(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) {
    return audio::MusicEvent::make(audio::MusicEventKind::PlayVolume, channel, note, velocity);
}
inline audio::MusicEvent release(std::uint8_t channel, std::uint8_t note) {
    return audio::MusicEvent::make(audio::MusicEventKind::Release, channel, note);
}
inline audio::MusicEvent controller(std::uint8_t channel, std::uint8_t number, std::uint8_t value) {
    return audio::MusicEvent::make(audio::MusicEventKind::Controller, channel, number, value);
}
inline audio::MusicEvent end() { return audio::MusicEvent::make(audio::MusicEventKind::End, 0); }

// A score of the given frames.
inline audio::MusScore score(std::vector<audio::MusFrame> frames, std::uint8_t primary = 15) {
    // primary is the score's primary channel count, 15 unless a test passes another.
    return audio::MusScore{std::move(frames), primary};
}

}  // namespace mixer_test
