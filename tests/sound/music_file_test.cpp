/*
 * Checks that the MUS decoder accepts each limit (file size, duration, total events, events on one
 * service tick) exactly at its boundary and fails one step past it with a fixed message. It also
 * checks that loading resolves a relative path under a root and refuses directories, oversized
 * files, escaping paths and missing files. Scores are synthetic event streams wrapped in a MUS
 * file. One helper spaces the events apart in time and another piles them onto one tick.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "sound/music_file.hpp"
#include "synthetic/audio_writers.hpp"
#include "support/failure.hpp"
#include "synthetic/game_data.hpp"

namespace {

using synthetic::Bytes;
using synthetic::MusEvents;
using synthetic::MusFile;

Bytes score_of(const MusEvents& events, std::size_t file_size = 0) {
    MusFile file;
    file.stream = events.bytes();
    Bytes bytes = file.bytes();
    // Padding with bytes after the score grows the file to the size limit without adding events,
    // so only the size check is exercised; a score already larger is left as is.
    if (bytes.size() < file_size) bytes.resize(file_size, 0xEE);  // unread bytes after the score
    return bytes;
}

// `count` events, one per frame and `ticks` apart, then the end event.
MusEvents spread(std::size_t count, std::uint32_t ticks) {
    MusEvents events;
    // Each play is followed by its own delay, so every event sits in a separate frame; with the
    // end event, spread(n) yields n + 1 events.
    for (std::size_t i = 0; i < count; ++i) events.play(0, 60).delay(ticks);
    return events.end();
}

// `count` events in frames that all share time `at` (delays of 0), after
// one event at time 0 when `at` is later, then the end a tick later.
MusEvents run(std::size_t count, std::uint32_t at) {
    MusEvents events;
    if (at > 0) events.play(0, 1).delay(at);
    // Zero delays keep every event of the run on the same time, and the last delay of 1 moves the
    // end event off that tick. For example, run(256, 1) puts one event at 0, 256 at tick 1 and the
    // end at tick 2.
    for (std::size_t i = 0; i < count; ++i) events.play(0, 60).delay(i + 1 < count ? 0 : 1);
    return events.end();
}

TEST(MusicFile, LimitsHoldAtTheirBoundaryAndFailOnePast) {
    struct Case {
        std::string name;
        Bytes bytes;
        std::string expected;
    };
    MusEvents at_limit_time;
    // The end event lands exactly at max_music_ticks, and one tick later in the next stream.
    at_limit_time.play(0, 1).delay(sound::max_music_ticks).end();
    MusEvents past_limit_time;
    past_limit_time.play(0, 1).delay(sound::max_music_ticks + 1).end();
    // The event cases rely on spread adding the end event: max_music_events - 1 plays plus the end
    // reach the limit exactly.
    const std::vector<Case> cases = {
        {"128 KiB", score_of(spread(1, 1), sound::max_music_file_size), "ok"},
        {"128 KiB and a byte", score_of(spread(1, 1), sound::max_music_file_size + 1), "music exceeds 128 KiB"},
        {"30 minutes", score_of(at_limit_time), "ok"},
        {"30 minutes and a tick", score_of(past_limit_time), "music duration exceeds 30 minutes"},
        {"16384 events", score_of(spread(sound::max_music_events - 1, 1)), "ok"},
        {"16385 events", score_of(spread(sound::max_music_events, 1)), "music exceeds 16384 events"},
        {"256 events on one tick", score_of(run(256, 1)), "ok"},
        {"257 events on one tick", score_of(run(257, 1)), "music exceeds 256 events on one service tick"},
        {"256 events at the start", score_of(run(256, 0)), "ok"},
        {"257 events at the start", score_of(run(257, 0)), "music exceeds 256 events on one service tick"},
        {"end at time 0", score_of(MusEvents().play(0, 1).end()), "music must have positive duration"},
        {"decoder errors pass through", {'M', 'U', 'S'}, "invalid MUS signature"},
    };
    for (const Case& c : cases) {
        // Passing cases expect "ok", which is what failure_of reports when decode_music returns
        // without throwing.
        EXPECT_EQ(failure_of([&] { sound::decode_music(c.bytes); }), c.expected) << c.name;
    }
}

TEST(MusicFile, LoadsThroughTheContainedPath) {
    synthetic::TempDir root;
    const Bytes score = score_of(spread(3, 5));
    synthetic::write_file(root.path() / "music" / "theme.mus", score);
    // An all-zero file one byte over the limit; it is not valid MUS data either.
    synthetic::write_file(root.path() / "big.mus", Bytes(sound::max_music_file_size + 1, 0));
    std::filesystem::create_directories(root.path() / "folder.mus");

    // Loading must give the same score as decoding the same bytes directly.
    EXPECT_EQ(sound::load_music(root.path(), "music/theme.mus"), sound::decode_music(score));
    EXPECT_EQ(failure_of([&] { sound::load_music(root.path(), "folder.mus"); }), "music must be a regular file");
    // The size message, not a signature error, is expected for the zero-filled file, so the size
    // limit is enforced before the content is decoded.
    EXPECT_EQ(failure_of([&] { sound::load_music(root.path(), "big.mus"); }), "music exceeds 128 KiB");
    EXPECT_EQ(failure_of([&] { sound::load_music(root.path(), "../theme.mus"); }),
              "asset path must stay inside its root: ../theme.mus");
    EXPECT_EQ(failure_of([&] { sound::load_music(root.path(), "none.mus"); }),
              "missing asset none.mus: No such file or directory");
}

}  // namespace
