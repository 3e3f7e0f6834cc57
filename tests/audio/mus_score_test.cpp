/*
 * Checks that MusScore::decode reads a MUS file into frames, each holding a time and the events
 * that share it. A frame's time is the running sum of the variable-length delays between groups.
 * Inputs come from the MusFile and MusEvents writers: score_of wraps an event stream in a default
 * header, and with_header sets header fields around a lone end event. The tests also check how
 * MusicEvent packs its fields into one 32-bit value, and that each malformed input fails with its
 * own message.
 */
#include <gtest/gtest.h>

#include "audio/mus_score.hpp"
#include "synthetic/audio_writers.hpp"
#include "support/failure.hpp"

namespace {

// One row of a failure table: bytes in, message out.
struct FailureCase {
    std::string name;
    synthetic::Bytes bytes;
    std::string expected;
};

using audio::MusFrame;
using audio::MusicEvent;
using audio::MusScore;
using Kind = audio::MusicEventKind;
using synthetic::Bytes;
using synthetic::MusEvents;
using synthetic::MusFile;

Bytes score_of(const MusEvents& events) {
    MusFile file;
    file.stream = events.bytes();
    return file.bytes();
}

// The stream is a single end event, so any accepted header decodes to exactly one frame.
MusFile with_header(std::uint16_t primary, std::optional<std::uint16_t> start, std::optional<std::uint16_t> length,
                    std::vector<std::uint16_t> instruments = {}) {
    MusFile file;
    file.stream = MusEvents().end().bytes();
    file.primary_channels = primary;
    file.instruments = std::move(instruments);
    file.start = start;
    file.length = length;
    return file;
}

TEST(MusScore, DecodesGroupsDelaysAndEveryEventKind) {
    const MusEvents events = MusEvents()
                                 .controller(0, 0, 33)
                                 .play(0, 60, 100)
                                 .delay(3)
                                 .play(1, 62)
                                 .release(0, 0x80 | 60)
                                 .delay(0)
                                 .bend(15, 200)
                                 .system(2, 14)
                                 .delay(200)
                                 .end()
                                 .play(0, 1);  // after the end: never read
    // Each delay closes the current frame, and the next frame's time is the running sum: 0, 3, 3 +
    // 0 = 3, then 203. Play with a volume decodes as PlayVolume, the release byte's top bit is
    // dropped to give note 60, and nothing after End is read.
    const MusScore score = MusScore::decode(score_of(events));
    EXPECT_EQ(score.primary_channels, 9);
    const std::vector<MusFrame> expected = {
        {0, {MusicEvent::make(Kind::Controller, 0, 0, 33), MusicEvent::make(Kind::PlayVolume, 0, 60, 100)}},
        {3, {MusicEvent::make(Kind::Play, 1, 62), MusicEvent::make(Kind::Release, 0, 60)}},
        {3, {MusicEvent::make(Kind::PitchBend, 15, 200), MusicEvent::make(Kind::System, 2, 14)}},
        {203, {MusicEvent::make(Kind::End, 0)}},
    };
    EXPECT_EQ(score.frames, expected);
}

TEST(MusScore, PackingPutsKindChannelAndDataBytesFromTheLowByteUp) {
    const MusicEvent event = MusicEvent::make(Kind::Controller, 0x0C, 0x03, 0x7F);
    // Kind 5 sits in the low byte, followed by channel 0x0C, then a as 0x03, then b as 0x7F.
    EXPECT_EQ(event.value, 0x7F030C05u);
    EXPECT_EQ(event.kind(), Kind::Controller);
    EXPECT_EQ(event.channel(), 0x0C);
    EXPECT_EQ(event.a(), 0x03);
    EXPECT_EQ(event.b(), 0x7F);
}

TEST(MusScore, EndWithoutDelayMakesOneFrameAtTimeZeroHoldingEarlierEvents) {
    // An End with no delay before it still closes a frame at time 0, and any earlier events join
    // that frame.
    const MusScore alone = MusScore::decode(score_of(MusEvents().end()));
    ASSERT_EQ(alone.frames.size(), 1u);
    EXPECT_EQ(alone.frames[0].time, 0u);

    const MusScore shared = MusScore::decode(score_of(MusEvents().play(3, 40).end()));
    ASSERT_EQ(shared.frames.size(), 1u);
    EXPECT_EQ(shared.frames[0].events.size(), 2u);
}

TEST(MusScore, FiveByteDelayFillsThirtyTwoBits) {
    // Each delay byte holds 7 bits, and 0x80 marks that another byte follows. The 0x0F of the
    // first byte plus four 7-bit groups fill all 32 bits, while a first byte of 0x90 overflows.
    const MusScore score =
        MusScore::decode(score_of(MusEvents().play(0, 1).raw_delay({0x8F, 0xFF, 0xFF, 0xFF, 0x7F}).end()));
    ASSERT_EQ(score.frames.size(), 2u);
    EXPECT_EQ(score.frames[1].time, 0xFFFFFFFFu);
}

TEST(MusScore, HeaderLimitsAcceptTheirBoundary) {
    // 15 primary channels is the highest value accepted; 16 is refused below.
    EXPECT_EQ(MusScore::decode(with_header(15, std::nullopt, std::nullopt).bytes()).primary_channels, 15);
    // The score may start past the instrument list and end at the last byte.
    MusFile gap = with_header(0, 20, 1, {1});
    gap.stream.insert(gap.stream.begin(), {0xEE, 0xEE});
    EXPECT_EQ(MusScore::decode(gap.bytes()).frames.size(), 1u);
}

TEST(MusScore, RefusesMalformedInputWithItsMessage) {
    const auto stream = [](const MusEvents& events) { return score_of(events); };
    // Thirteen bytes cut a 16-bit header field short.
    Bytes thirteen = score_of(MusEvents().end());
    thirteen.resize(13);
    Bytes no_end_in_length = score_of(MusEvents().play(0, 1).delay(1).end());
    // Byte 4 holds the score length. The value 3 covers the play and its delay but not the end
    // event.
    no_end_in_length[4] = 3;  // the length stops before the end event

    // Each case sits at a limit. Note velocity and controller values stop at 127, and system
    // events 9 and 15 and controller 15 fail. Six delay bytes are too many, and time 0xFFFFFFFF
    // plus a delay of 1 no longer fits in 32 bits.
    const std::vector<FailureCase> cases = {
        {"empty", {}, "invalid MUS signature"},
        {"three bytes", {'M', 'U', 'S'}, "invalid MUS signature"},
        {"wrong signature", {'M', 'U', 'S', 0x1B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "invalid MUS signature"},
        {"thirteen bytes", thirteen, "truncated 16-bit field"},
        {"16 primary channels", with_header(16, std::nullopt, std::nullopt).bytes(),
         "MUS has too many primary channels"},
        {"start inside the instrument list", with_header(0, 17, std::nullopt, {1}).bytes(),
         "MUS score range is invalid"},
        {"length past the end", with_header(0, std::nullopt, 2).bytes(), "MUS score range is invalid"},
        {"length 0", with_header(0, std::nullopt, 0).bytes(), "MUS score has no end event"},
        {"no end in the length", no_end_in_length, "MUS score has no end event"},
        {"event type 5", stream(MusEvents().event(5, 0, {}).end()), "unsupported MUS event 5"},
        {"event type 7", stream(MusEvents().event(7, 0, {}).end()), "unsupported MUS event 7"},
        {"note byte missing", stream(MusEvents().event(1, 0, {})), "truncated MUS event"},
        {"volume byte missing", stream(MusEvents().event(1, 0, {0x80})), "truncated MUS event"},
        {"controller value missing", stream(MusEvents().event(4, 0, {3})), "truncated MUS event"},
        {"delay cut off", stream(MusEvents().play(0, 1).raw_delay({0x81})), "truncated MUS event"},
        {"delay missing", stream(MusEvents().play(0, 1).raw_delay({})), "truncated MUS event"},
        {"volume 128", stream(MusEvents().play(0, 1, 128).end()), "invalid MUS note velocity"},
        {"system event 9", stream(MusEvents().system(0, 9).end()), "invalid MUS system event"},
        {"system event 15", stream(MusEvents().system(0, 15).end()), "invalid MUS system event"},
        {"controller 15", stream(MusEvents().controller(0, 15, 0).end()), "invalid MUS controller event"},
        {"controller value 128", stream(MusEvents().controller(0, 1, 128).end()), "invalid MUS controller event"},
        {"five-byte delay from 16", stream(MusEvents().play(0, 1).raw_delay({0x90, 0x80, 0x80, 0x80, 0x00}).end()),
         "MUS delay overflow"},
        {"six-byte delay", stream(MusEvents().play(0, 1).raw_delay({0x80, 0x80, 0x80, 0x80, 0x80, 0x00}).end()),
         "MUS delay too long"},
        {"time past 32 bits", stream(MusEvents().play(0, 1).delay(0xFFFFFFFF).play(0, 1).delay(1).end()),
         "MUS time overflow"},
    };
    // failure_of turns a failed decode into its message string, so each row compares text.
    for (const FailureCase& c : cases) {
        EXPECT_EQ(failure_of([&] { MusScore::decode(c.bytes); }), c.expected) << c.name;
    }
}

}  // namespace
