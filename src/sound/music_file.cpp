/*
 * Reads MUS music from a package and refuses scores that are too big, too long or too dense.
 * load_music checks that the path is a regular file of allowed size, then reads it and passes the
 * bytes to decode_music. decode_music checks the byte size again before decoding, then walks the
 * frames once to enforce the length and event limits.
 */
#include "sound/music_file.hpp"

#include <system_error>

#include "assets/contained.hpp"
#include "core/error.hpp"
#include "core/read_file.hpp"

namespace sound {

audio::MusScore decode_music(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > max_music_file_size) throw core::Error("music exceeds 128 KiB");
    audio::MusScore score = audio::MusScore::decode(bytes);
    if (score.frames.empty()) throw core::Error("music must have positive duration");
    // The single pass keeps a running total of events and a separate count for the current run of
    // frames that share a time.
    std::uint64_t events = 0;
    std::uint64_t events_this_tick = 0;
    std::uint32_t tick = 0;
    for (const audio::MusFrame& frame : score.frames) {
        if (frame.time > max_music_ticks) throw core::Error("music duration exceeds 30 minutes");
        events += frame.events.size();
        if (events > max_music_events) throw core::Error("music exceeds 16384 events");
        // Only adjacent frames with equal time are summed: two frames at time 5 with 200 and 100
        // events give 300 and throw.
        if (frame.time != tick) events_this_tick = 0;
        tick = frame.time;
        events_this_tick += frame.events.size();
        if (events_this_tick > max_music_events_per_tick) {
            throw core::Error("music exceeds 256 events on one service tick");
        }
    }
    // The frames were checked as non-empty above, so back() exists. A score whose last frame is at
    // time 0 has no length.
    if (score.frames.back().time == 0) throw core::Error("music must have positive duration");
    return score;
}

audio::MusScore load_music(const std::filesystem::path& root, std::string_view relative) {
    const std::filesystem::path path = assets::contained(root, relative);
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) throw core::Error(error.message());
    if (!std::filesystem::is_regular_file(status)) throw core::Error("music must be a regular file");
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) throw core::Error(error.message());
    // Checked before reading, so an oversized file is refused without being loaded.
    if (size > max_music_file_size) throw core::Error("music exceeds 128 KiB");
    // One byte past the limit is enough for decode_music to refuse a file
    // that grew after its size was checked.
    return decode_music(core::read_file(path, {}, max_music_file_size + 1));
}

}  // namespace sound
