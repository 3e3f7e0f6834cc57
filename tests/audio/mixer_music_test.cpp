/*
 * Tests the FM music mixer: its frequency table, construction checks, voice allocation and
 * stealing, and the register writes a keyed voice queues. It also covers MUS event handling, score
 * playback with looping, and the music-volume fade. Most tests call Mixer methods directly
 * (voice_on, release, voice_frequency, event, score_step, volume_step). They then inspect its
 * public state: fm_voices, the free_voices and used_voices queues, the per-channel arrays, and the
 * chip's write queue read through writes_since. Behaviour marked Deliberate is expected exactly as
 * it stands.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <span>

#include "audio/mixer.hpp"
#include "audio/tables.hpp"
#include "mixer_fixture.hpp"
#include "support/failure.hpp"

namespace {

using audio::Mixer;
using audio::MusicEvent;
using Kind = audio::MusicEventKind;
using namespace mixer_test;
using synthetic::Bytes;
using synthetic::GenmidiBank;

// Two segments of 384 steps per octave, rounded to nearest, with the listed entries one lower or
// one higher. The second segment starts at index 284 from 512.69, continuing the first curve.
TEST(MixerTables, FrequencyCurveFollowsTwoOctaveSegmentsWithItsCorrections) {
    const std::set<int> lower = {3,   12,  19,  31,  56,  69,  80,  153, 285, 286, 301, 302, 303, 304, 349,
                                 350, 351, 367, 368, 379, 388, 396, 403, 421, 436, 449, 453, 464, 471, 501};
    const std::set<int> higher = {226, 262, 272, 283, 567, 576, 607, 610, 613, 646, 651, 656};
    for (int k = 0; k < 667; ++k) {
        const double curve = k < 284 ? 306.89 * std::pow(2.0, k / 384.0) : 512.69 * std::pow(2.0, (k - 284) / 384.0);
        const int expected = static_cast<int>(std::floor(curve + 0.5)) - int(lower.count(k)) + int(higher.count(k));
        EXPECT_EQ(audio::tables::fm_frequencies[k], expected) << k;
    }
    // Deliberate: the last step of every octave dips instead of reaching 1024.
    EXPECT_EQ(audio::tables::fm_frequencies[667], 876);
}

// The bank is checked before the rate, so a short bank with a bad rate reports the bank. Rates
// from 8000 to 192000 Hz inclusive pass. A 6308-byte bank passes and one byte fewer fails.
TEST(MixerConstruction, RefusesShortBanksAndRatesOutsideTheRange) {
    const Bytes bank = GenmidiBank().bytes();
    const Bytes short_bank(bank.begin(), bank.end() - 1);
    Bytes unsigned_bank = bank;
    // Overwriting byte 7 spoils the bank's signature.
    unsigned_bank[7] = '!';
    struct Case {
        const char* name;
        Bytes genmidi;
        std::uint32_t rate;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"6308 bytes", bank, 44100, "ok"},
        {"6307 bytes", short_bank, 44100, "invalid GENMIDI instrument table"},
        {"no signature", unsigned_bank, 44100, "invalid GENMIDI instrument table"},
        {"empty", {}, 44100, "invalid GENMIDI instrument table"},
        {"bad bank and bad rate", short_bank, 7999, "invalid GENMIDI instrument table"},
        {"7999 Hz", bank, 7999, "invalid mixer sample rate"},
        {"8000 Hz", bank, 8000, "ok"},
        {"192000 Hz", bank, 192000, "ok"},
        {"192001 Hz", bank, 192001, "invalid mixer sample rate"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure_of([&] { Mixer(c.rate, c.genmidi); }), c.expected) << c.name;
    }
}

// Instrument 174 is altered so the test proves the last percussion instrument is copied field by
// field from the bank.
TEST(MixerConstruction, QueuesTheStartUpWritesAndReadsEveryInstrument) {
    GenmidiBank bank;
    bank.instruments[174].flags = 5;
    bank.instruments[174].fine_tune = 77;
    bank.instruments[174].fixed_note = 44;
    bank.instruments[174].voices[1][15] = 0x9A;
    const Mixer mixer = make_mixer(44100, bank);
    // Construction queues 476 start-up writes, from 0x40 = 0x3F through 0x08 = 0x40 to 0x105 =
    // 0x01.
    EXPECT_EQ(mixer.chip.queue_write, 476);
    const auto writes = writes_since(mixer.chip, 0);
    EXPECT_EQ(writes.front(), (Write{0x40, 0x3F}));
    EXPECT_EQ(writes[22], (Write{0x60, 0}));
    EXPECT_EQ(writes.back(), (Write{0x105, 0x01}));
    EXPECT_EQ(writes[474], (Write{0x08, 0x40}));
    EXPECT_EQ(mixer.instruments[174].flags, 5);
    EXPECT_EQ(mixer.instruments[174].fine_tune, 77);
    EXPECT_EQ(mixer.instruments[174].fixed_note, 44);
    EXPECT_EQ(mixer.instruments[174].voices[1], bank.instruments[174].voices[1]);
    // All 18 voices start free, with voice 0 first in the queue.
    EXPECT_EQ(mixer.free_voices.size(), 18u);
    EXPECT_EQ(mixer.free_voices[0], 0);
}

TEST(MixerVoices, KeyingWritesTheRecordOnceAndThenOnlyLevelsAndFrequency) {
    Mixer mixer = make_mixer();
    const auto& r = mixer.instruments[4].voices[0];  // not additive
    std::uint16_t mark = mixer.chip.queue_write;
    mixer.voice_on(3, 60, 127, 4, 0);  // voice 0, channel 0 of the first bank
    const auto first = writes_since(mixer.chip, mark);
    // The record's eleven writes come first. The carrier level is then rewritten from velocity and
    // volume, and finally the frequency pair A0 and B0 is written.
    ASSERT_EQ(first.size(), 11u + 1 + 2);  // the record, the carrier level, the frequency pair
    // The record's carrier level goes out with all level bits set (0x3F, most attenuated) until
    // the level update that follows.
    EXPECT_EQ(first[0], (Write{0x43, static_cast<std::uint8_t>(r[11] | 0x3F)}));
    // 0xC0 gets byte 6 of the record with both output bits 0x30 set, the default centre pan.
    EXPECT_EQ(first[10], (Write{0xC0, static_cast<std::uint8_t>(r[6] | 0x30)}));
    EXPECT_EQ(first[11].reg, 0x43);  // level update
    EXPECT_EQ(first[12].reg, 0xA0);
    EXPECT_EQ(first[13].reg, 0xB0);
    // Bit 0x20 of the B0 value is the key-on bit.
    EXPECT_EQ(first[13].value & 0x20, 0x20);

    // Releasing voice 0 puts it at the back of the free queue. The next 17 notes therefore take
    // voices 1 to 17 with instrument 9. The following note gets voice 0, which still holds
    // instrument 4's first record.
    mixer.release(0);
    mark = mixer.chip.queue_write;
    // Voices 1..17 come first from the free queue; key them all, then voice 0 again.
    for (int i = 1; i < 18; ++i) mixer.voice_on(3, 60, 127, 9, 0);
    mark = mixer.chip.queue_write;
    mixer.voice_on(3, 62, 127, 4, 0);
    const auto again = writes_since(mixer.chip, mark);
    // Same instrument and record, same level: only the frequency pair.
    ASSERT_EQ(again.size(), 2u);
    // The rekeyed voice 0 is now the newest entry at the back of used_voices.
    EXPECT_EQ(mixer.used_voices[17], 0);
}

TEST(MixerVoices, StealsSecondRecordsThenTheHighestChannel) {
    Mixer mixer = make_mixer();
    // used_voices in order: channel 9 first record, channel 2 second record,
    // channel 3 first record, then fifteen first records on channels 0 to 2.
    mixer.voice_on(9, 60, 100, 0, 0);
    // The last argument picks the record; 1 keys channel 2's note on the instrument's second
    // record.
    mixer.voice_on(2, 60, 100, 0, 1);
    mixer.voice_on(3, 60, 100, 0, 0);
    for (int i = 0; i < 15; ++i) mixer.voice_on(static_cast<std::uint8_t>(i % 3), 60, 100, 0, 0);
    ASSERT_TRUE(mixer.free_voices.empty());
    mixer.event(play(4, 70, 100));
    EXPECT_FALSE(mixer.fm_voices[2].keyed && mixer.fm_voices[2].channel == 3);
    EXPECT_EQ(mixer.fm_voices[2].channel, 4) << "the channel-3 voice was stolen and rekeyed";
    EXPECT_EQ(mixer.used_voices[17], 2);

    // Voice i plays on channel i mod 4, so channel 3, the highest, owns voices 3, 7, 11 and 15.
    Mixer plain = make_mixer();
    for (int i = 0; i < 18; ++i) plain.voice_on(static_cast<std::uint8_t>(i % 4), 60, 100, 0, 0);
    plain.event(play(8, 70, 100));
    // Voices on channel 3: 3, 7, 11, 15; the last of them goes.
    EXPECT_EQ(plain.fm_voices[15].channel, 8);
    EXPECT_EQ(plain.fm_voices[11].channel, 3);
}

// Flag 4 makes the instrument play both records. The second record is dropped when only one voice
// is free.
TEST(MixerVoices, DoubleVoiceSoundsItsSecondRecordOnlyWhenAVoiceIsFree) {
    GenmidiBank bank;
    bank.instruments[7].flags = 4;
    Mixer mixer = make_mixer(44100, bank);
    // Controller 0 selects channel 0's instrument.
    mixer.event(controller(0, 0, 7));
    mixer.event(play(0, 60, 100));
    EXPECT_EQ(mixer.used_voices.size(), 2u);
    EXPECT_EQ(mixer.fm_voices[1].sub_voice, 1u);
    // Fifteen more voices on channel 1 leave exactly one free.
    for (int i = 0; i < 15; ++i) mixer.voice_on(1, 60, 100, 0, 0);
    ASSERT_EQ(mixer.free_voices.size(), 1u);
    mixer.event(play(0, 64, 100));
    EXPECT_EQ(mixer.used_voices.size(), 18u);
    EXPECT_EQ(mixer.fm_voices[17].sub_voice, 0u);
    EXPECT_EQ(mixer.fm_voices[17].mus_note, 64);
}

// Channel 15 is percussion: notes 35 to 81 pick instruments 128 to 174, and notes outside that
// range play nothing. Both sounding notes equal 60 plus the record's note offset (60 - 3 = 57, 60
// + 5 = 65), not the MUS note.
TEST(MixerVoices, PercussionMapsNotes35To81OntoTheUpperInstruments) {
    GenmidiBank bank;
    bank.instruments[128].set_note_offset(0, -3);
    bank.instruments[174].set_note_offset(0, 5);
    struct Case {
        std::uint8_t note;
        bool sounds;
        std::uint64_t instrument;
        std::int32_t sounding;
    };
    for (const Case c : {Case{34, false, 0, 0}, Case{35, true, 128, 57}, Case{81, true, 174, 65},
                         Case{82, false, 0, 0}}) {
        Mixer mixer = make_mixer(44100, bank);
        // Instrument 174's flags are cleared on the mixer's copy, so only the note offset shapes
        // its sounding note.
        mixer.instruments[174].flags = 0;
        mixer.event(play(15, c.note, 100));
        EXPECT_EQ(mixer.used_voices.size(), c.sounds ? 1u : 0u) << int(c.note);
        if (c.sounds) {
            EXPECT_EQ(mixer.fm_voices[0].instrument, c.instrument);
            EXPECT_EQ(mixer.fm_voices[0].note, c.sounding);
        }
    }
}

// Flag 1 makes the voice sound fixed_note as given: 50, without the offset of 12.
TEST(MixerVoices, FixedPitchInstrumentsSoundTheirFixedNote) {
    GenmidiBank bank;
    bank.instruments[10].flags = 1;
    bank.instruments[10].fixed_note = 50;
    bank.instruments[10].set_note_offset(0, 12);
    Mixer mixer = make_mixer(44100, bank);
    mixer.voice_on(0, 70, 100, 10, 0);
    EXPECT_EQ(mixer.fm_voices[0].note, 50);
}

TEST(MixerVoices, NotesFoldIntoEightOctaves) {
    // Notes outside 0..95 move by whole octaves into range: -1 and -13 give 11, 96 and 108 give
    // 84, and 107 gives 95. Each note is checked against the frequency word of its folded note.
    for (const auto& [note, folded] : {std::pair{-1, 11}, {96, 84}, {107, 95}, {108, 84}, {-13, 11}, {95, 95}}) {
        Mixer mixer = make_mixer();
        mixer.voice_on(0, 60, 100, 0, 0);
        mixer.fm_voices[0].note = folded;
        mixer.voice_frequency(0);
        const std::uint16_t expected = mixer.fm_voices[0].frequency;
        mixer.fm_voices[0].note = note;
        mixer.fm_voices[0].frequency = 0;
        mixer.voice_frequency(0);
        EXPECT_EQ(mixer.fm_voices[0].frequency, expected) << note;
    }
}

// Below 284 the step indexes the table in block 0. From 284, block = (f - 284) / 384 and index =
// 284 + (f - 284) % 384. So 668 gives block 1 at index 284 (513), while 667 stays in block 0 at
// index 667, the 876 dip. The word holds the block from bit 10 up and the table value below.
TEST(MixerVoices, FrequencyStepsMapOntoBlocksAndTheOctaveTable) {
    // f = 32 x note + bend / 2 on a first record.
    struct Case {
        std::int32_t note;
        std::uint8_t bend;
        std::uint16_t word;
    };
    const std::vector<Case> cases = {
        {8, 54, 512},               // f 283
        {8, 56, 513},               // f 284
        {20, 54, 876},              // f 667: the dip
        {20, 56, 1024 | 513},       // f 668: block 1
        {0, 0, 307},                // f 0
        {92, 56, (7 << 10) | 513},  // f 2972: block 7
        {95, 255, (7 << 10) | audio::tables::fm_frequencies[284 + (3167 - 284) % 384]},
    };
    for (const Case& c : cases) {
        Mixer mixer = make_mixer();
        mixer.voice_on(0, 60, 100, 0, 0);
        mixer.channel_bend[0] = c.bend;
        mixer.fm_voices[0].note = c.note;
        mixer.voice_frequency(0);
        EXPECT_EQ(mixer.fm_voices[0].frequency, c.word) << c.note << "/" << int(c.bend);
    }
}

// With the bend at its centre 128, the bend adds 64 to a second record's step, and fine tune 0
// takes 64 away again.
TEST(MixerVoices, SecondRecordsAreDetunedByTheFineTune) {
    GenmidiBank bank;
    bank.instruments[0].fine_tune = 0;  // d = -64
    bank.instruments[0].set_note_offset(1, 0);
    Mixer mixer = make_mixer(44100, bank);
    mixer.voice_on(0, 8, 100, 0, 1);
    // f = 256 + 64 - 64 = 256
    EXPECT_EQ(mixer.fm_voices[0].frequency, audio::tables::fm_frequencies[256]);
    mixer.release(0);
    // Voice 0 went to the back of the free queue, so this note takes voice 1. A step of 0 reads
    // entry 0, which is 307.
    mixer.voice_on(0, 0, 100, 0, 1);  // f = 0 + 64 - 64 = 0
    EXPECT_EQ(mixer.fm_voices[1].frequency, 307);
}

// Carrier attenuation is 0 at full volume and velocity and 63 when either is 0; volume 100 with
// velocity 64 gives 24.
TEST(MixerVoices, CarrierLevelFollowsChannelVolumeAndVelocity) {
    struct Case {
        std::uint8_t volume;
        std::uint8_t velocity;
        std::uint8_t level;
    };
    for (const Case c : {Case{127, 127, 0}, Case{0, 127, 63}, Case{127, 0, 63}, Case{100, 64, 24}}) {
        Mixer mixer = make_mixer();
        mixer.set_channel_volume(0, c.volume);
        mixer.voice_on(0, 60, c.velocity, 0, 0);
        EXPECT_EQ(mixer.fm_voices[0].carrier_level & 0x3F, c.level) << int(c.volume) << "/" << int(c.velocity);
    }
}

// Connection bit 0x01 in byte 6 makes the modulator audible. It is then attenuated like the
// carrier, but never below its own level from byte 5. At full volume it keeps 20; at volume 10 it
// takes the carrier's higher attenuation.
TEST(MixerVoices, AdditiveModulatorFollowsTheVolumeNoLouderThanItsOwnLevel) {
    GenmidiBank bank;
    auto& r = bank.instruments[1].voices[0];
    r[6] = 0x01;  // additive
    r[4] = 0x40;
    r[5] = 20;
    Mixer mixer = make_mixer(44100, bank);
    mixer.voice_on(0, 60, 127, 1, 0);  // level 0: the modulator keeps 20
    EXPECT_EQ(mixer.fm_voices[0].modulator_level & 0x3F, 20);
    mixer.set_channel_volume(0, 10);  // quieter than 20
    const std::uint8_t level = mixer.fm_voices[0].carrier_level & 0x3F;
    ASSERT_GT(level, 20);
    EXPECT_EQ(mixer.fm_voices[0].modulator_level & 0x3F, level);
}

TEST(MixerEvents, ControllersAndSystemEvents) {
    Mixer mixer = make_mixer();
    // Controller 0 clamps the instrument number to 127.
    mixer.event(controller(2, 0, 200));
    EXPECT_EQ(mixer.channel_instrument[2], 127u);
    // Pan bits: values up to 48 give 0x20, 49 to 95 give 0x30 (centre), and 96 and above give
    // 0x10.
    for (const auto& [value, bits] : {std::pair<std::uint8_t, std::uint8_t>{48, 0x20}, {49, 0x30}, {95, 0x30}, {96, 0x10}}) {
        mixer.event(controller(2, 4, value));
        EXPECT_EQ(mixer.channel_pan[2], bits) << int(value);
    }

    mixer.music_volume = 127;
    // Controller 3 stores the score volume. With music_volume at 127 the channel volume equals it.
    mixer.event(controller(1, 3, 90));
    EXPECT_EQ(mixer.channel_score_volume[1], 90);
    EXPECT_EQ(mixer.channel_volume[1], 90);

    // Deliberate: controller 14 sets the volume from the last velocity.
    mixer.event(play(1, 60, 33));
    // Besides taking the volume from the last velocity, controller 14 left no note sounding on the
    // channel.
    mixer.event(controller(1, 14, 0));
    EXPECT_EQ(mixer.channel_volume[1], 33);
    EXPECT_TRUE(mixer.used_voices.empty());

    mixer.event(play(1, 60, 70));
    mixer.event(MusicEvent::make(Kind::PitchBend, 1, 10));
    // System event 14 releases the channel's notes, returns the bend to the centre 128 and sets
    // the pan back to 0x30.
    mixer.event(MusicEvent::make(Kind::System, 1, 14));
    EXPECT_TRUE(mixer.used_voices.empty());
    EXPECT_EQ(mixer.channel_bend[1], 128);
    EXPECT_EQ(mixer.channel_pan[1], 0x30);
}

// A pan change rewrites 0xC0 only for keyed voices of that channel, so channel 1's voice gets no
// write. A value that maps to the same bits writes nothing.
TEST(MixerEvents, PanChangeRewritesTheKeyedVoicesOfTheChannel) {
    Mixer mixer = make_mixer();
    mixer.event(play(0, 60, 100));
    mixer.event(play(1, 60, 100));
    const std::uint16_t mark = mixer.chip.queue_write;
    mixer.event(controller(0, 4, 10));
    const auto writes = writes_since(mixer.chip, mark);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], (Write{0xC0, static_cast<std::uint8_t>(0x20 | mixer.instruments[0].voices[0][6])}));
    mixer.event(controller(0, 4, 20));  // same bits: nothing written
    EXPECT_EQ(mixer.chip.queue_write, mark + 1);
}

struct SideLevels {
    std::int64_t left = 0;
    std::int64_t right = 0;
};

// Frames are interleaved stereo, left at even indices and right at odd. A trailing unpaired sample
// is ignored.
SideLevels side_levels(std::span<const std::int16_t> frames) {
    SideLevels out;
    for (std::size_t i = 0; i + 1 < frames.size(); i += 2) {
        out.left += std::abs(frames[i]);
        out.right += std::abs(frames[i + 1]);
    }
    return out;
}

TEST(MixerEvents, AReusedVoiceTakesThePanOfItsNewChannel) {
    Mixer mixer = make_mixer(11025);
    // Channel 0 keys and releases every voice with one instrument, silently,
    // so each voice keeps that record loaded.
    mixer.event(controller(0, 0, 57));
    mixer.event(controller(0, 3, 0));
    // Each play-and-release cycle takes the next free voice, leaving all 18 loaded with instrument
    // 57's record and voice 0 back at the front.
    for (std::size_t i = 0; i < audio::fm_voice_count; ++i) {
        mixer.event(play(0, 60, 127));
        mixer.event(release(0, 60));
    }
    ASSERT_EQ(mixer.free_voices[0], 0);
    mixer.event(controller(1, 0, 57));
    mixer.event(controller(1, 4, 127));  // left output only
    const std::uint16_t mark = mixer.chip.queue_write;
    mixer.event(play(1, 60, 127));
    const auto writes = writes_since(mixer.chip, mark);
    // Reusing voice 0 on channel 1 must still write its new pan bits even though the record is not
    // rewritten.
    const Write left_only{0xC0, static_cast<std::uint8_t>(0x10 | mixer.instruments[57].voices[0][6])};
    EXPECT_NE(std::find(writes.begin(), writes.end(), left_only), writes.end());
    EXPECT_EQ(writes.size(), 1u + 2 + 2) << "the pan, the two levels, the frequency pair; the record stays";

    // 4000 stereo frames at 11025 Hz; the right side must carry under 2% of the left.
    std::vector<std::int16_t> out(2 * 4000);
    mixer.mix(out);
    const SideLevels sides = side_levels(out);
    EXPECT_GT(sides.left, 100000);
    EXPECT_LT(sides.right * 50, sides.left) << "left " << sides.left << ", right " << sides.right;
}

// A play with velocity 0 releases the channel's matching note and stores 0 as the channel
// velocity.
TEST(MixerEvents, VelocityZeroReleasesInsteadOfPlaying) {
    Mixer mixer = make_mixer();
    mixer.event(play(3, 60, 90));
    mixer.event(play(3, 62, 90));
    mixer.event(play(3, 60, 0));
    EXPECT_EQ(mixer.channel_velocity[3], 0);
    ASSERT_EQ(mixer.used_voices.size(), 1u);
    EXPECT_EQ(mixer.fm_voices[mixer.used_voices[0]].mus_note, 62);
    mixer.event(MusicEvent::make(Kind::Play, 3, 62));  // the channel's velocity is now 0
    EXPECT_TRUE(mixer.used_voices.empty());
}

TEST(MixerEvents, PitchBendMovesTheChannelsVoicesToTheBack) {
    Mixer mixer = make_mixer();
    mixer.event(play(0, 60, 90));  // voice 0
    mixer.event(play(1, 60, 90));  // voice 1
    mixer.event(play(0, 64, 90));  // voice 2
    mixer.event(play(2, 60, 90));  // voice 3
    const std::uint16_t before = mixer.fm_voices[0].frequency;
    mixer.event(MusicEvent::make(Kind::PitchBend, 0, 255));
    EXPECT_NE(mixer.fm_voices[0].frequency, before);
    const std::vector<std::uint8_t> order(mixer.used_voices.begin(), mixer.used_voices.end());
    // A pitch bend recomputes the channel's voice frequencies. It moves those voices to the back
    // of used_voices in their previous order: 0 and 2 after 1 and 3.
    EXPECT_EQ(order, (std::vector<std::uint8_t>{1, 3, 0, 2}));
}

TEST(MixerScore, FramesPlayOnTheirTickAndLoopingRestartsOncePerStep) {
    Mixer mixer = make_mixer();
    // Frames carry the tick they play on, and two frames share tick 2: the note, then the end. The
    // second argument enables looping and the third enables the fade-in.
    mixer.play_with_fade(score({{0, {play(0, 60, 100)}}, {2, {play(1, 62, 100)}}, {2, {end()}}}), true, false);
    mixer.score_step();  // tick 0
    EXPECT_EQ(mixer.used_voices.size(), 1u);
    mixer.score_step();  // tick 1
    EXPECT_EQ(mixer.score_position, 1u);
    mixer.score_step();  // tick 2: the end restarts, frame 0 plays again in the same step
    EXPECT_TRUE(mixer.score.has_value());
    EXPECT_EQ(mixer.score_position, 1u);
    EXPECT_EQ(mixer.score_tick, 1u);
    EXPECT_EQ(mixer.used_voices.size(), 1u) << "the reset released both, frame 0 keyed one";

    // An end in a frame at time 0 would restart forever: the score is dropped.
    mixer.play_with_fade(score({{0, {play(0, 60, 100), end()}}}), true, false);
    mixer.score_step();
    EXPECT_FALSE(mixer.score.has_value());
    EXPECT_EQ(mixer.used_voices.size(), 1u) << "notes of a dropped score keep sounding";
    EXPECT_EQ(mixer.score_tick, 1u);

    // A second end in the same step drops the score instead of restarting again.
    mixer.play_with_fade(score({{1, {end(), end()}}}), true, false);
    mixer.score_step();
    mixer.score_step();
    EXPECT_FALSE(mixer.score.has_value());
}

// Without looping, the end moves the score to finished_score and releases nothing. Starting
// another score clears it and releases the old notes.
TEST(MixerScore, ANonLoopingScoreEndsAndLeavesItsNotesSounding) {
    Mixer mixer = make_mixer();
    mixer.play_with_fade(score({{0, {play(0, 60, 100)}}, {3, {end()}}}), false, false);
    for (int i = 0; i < 4; ++i) mixer.score_step();
    EXPECT_FALSE(mixer.score.has_value());
    EXPECT_TRUE(mixer.finished_score.has_value()) << "kept until the main thread frees it";
    EXPECT_EQ(mixer.used_voices.size(), 1u);
    mixer.play_with_fade(score({{1, {end()}}}), false, false);
    EXPECT_FALSE(mixer.finished_score.has_value());
    EXPECT_TRUE(mixer.used_voices.empty());
}

// Starting a score resets channels below the primary count (3) and channel 15. Bend returns to 128
// and volume is set to 85 here. Channel 5 keeps its bend, and the channel instrument is not reset.
TEST(MixerScore, ChannelResetKeepsChannelsBeyondThePrimaryCount) {
    Mixer mixer = make_mixer();
    mixer.channel_bend[5] = 7;
    mixer.channel_bend[1] = 7;
    mixer.channel_bend[15] = 7;
    mixer.channel_instrument[1] = 9;
    mixer.play_with_fade(score({{1, {end()}}}, 3), false, false);
    EXPECT_EQ(mixer.channel_bend[1], 128);
    EXPECT_EQ(mixer.channel_bend[5], 7);
    EXPECT_EQ(mixer.channel_bend[15], 128);
    EXPECT_EQ(mixer.channel_instrument[1], 9u);
    EXPECT_EQ(mixer.channel_volume[1], 85);
    EXPECT_EQ(mixer.channel_volume[15], 85);
}

struct ScoreVolumeCase {
    const char* name;
    std::uint8_t music_volume;
    bool fade_in;
    std::uint8_t later_volume;  // set after the first half
};

// The output of one note on channel 3 of a score with the given primary
// channel count.
std::vector<std::int16_t> note_on_channel_3(std::uint8_t primary, const ScoreVolumeCase& c) {
    constexpr std::size_t half = 2 * 3000;
    Mixer mixer = make_mixer(11025);
    mixer.music_volume = c.music_volume;
    // Frame times here are ticks: the note starts at tick 0, and the end at tick 500 comes after
    // both mixed halves.
    mixer.play_with_fade(score({{0, {play(3, 60, 127)}}, {500, {end()}}}, primary), false, c.fade_in);
    std::vector<std::int16_t> out(2 * half);
    // Each half is 3000 stereo frames; music_volume changes between the two mix calls.
    mixer.mix(std::span(out).first(half));
    mixer.music_volume = c.later_volume;
    mixer.mix(std::span(out).subspan(half));
    return out;
}

// With primary 0, channel 3 lies beyond the primary count; with 15 it lies within it. The two
// outputs must match sample for sample in every case.
TEST(MixerScore, ChannelsBeyondThePrimaryCountTakeTheMusicVolumeAndTheFade) {
    const ScoreVolumeCase cases[] = {
        {"quiet music", 30, false, 30},
        {"fade-in", 127, true, 127},
        {"music volume lowered while the note sounds", 100, false, 20},
    };
    for (const ScoreVolumeCase& c : cases) {
        const auto beyond = note_on_channel_3(0, c);
        const auto primary = note_on_channel_3(15, c);
        EXPECT_GT(side_levels(primary).left, 10000) << c.name;
        EXPECT_EQ(side_levels(beyond).left, side_levels(primary).left) << c.name;
        EXPECT_TRUE(beyond == primary) << c.name;
    }
}

// Counts volume_step calls until the fade ends, capped at 1000 so a fade that never finishes still
// returns.
int steps_to_finish_fade(std::uint8_t music_volume) {
    Mixer mixer = make_mixer();
    mixer.music_volume = music_volume;
    mixer.play_with_fade(score({{1, {end()}}}), false, true);
    int steps = 0;
    while (mixer.fade.active && steps < 1000) {
        mixer.volume_step();
        ++steps;
    }
    return steps;
}

TEST(MixerFade, ReachesTheMusicVolumeInItsKnownNumberOfSteps) {
    EXPECT_EQ(steps_to_finish_fade(127), 58);
    EXPECT_EQ(steps_to_finish_fade(85), 39);
    // Even a fade to volume 0 takes one step to end.
    EXPECT_EQ(steps_to_finish_fade(0), 1);
}

// Before any step, play_with_fade applies the reset volume, 100 for channels below the primary
// count of 2. Each step then writes the fade level to every channel. The final step gives channel
// 0 its 100 and the channels beyond the primary count the music volume itself, 127.
TEST(MixerFade, StartsAtTheScoreVolumeAndDropsToTheFadeLevelAtTheFirstStep) {
    Mixer mixer = make_mixer();
    mixer.music_volume = 127;
    mixer.play_with_fade(score({{1, {end()}}}, 2), false, true);
    // Deliberate: the first notes of a fade-in sound at the reset volume.
    EXPECT_EQ(mixer.channel_volume[0], 100);
    mixer.volume_step();
    EXPECT_EQ(mixer.fade.level, 2);
    EXPECT_EQ(mixer.channel_volume[0], 2);
    EXPECT_EQ(mixer.channel_volume[15], 2);
    std::vector<std::int32_t> levels;
    for (int i = 0; i < 5; ++i) {
        mixer.volume_step();
        levels.push_back(mixer.fade.level);
    }
    EXPECT_EQ(levels, (std::vector<std::int32_t>{4, 6, 8, 10, 13}));
    // The step that ends the fade applies full volume.
    while (mixer.fade.active) mixer.volume_step();
    EXPECT_EQ(mixer.channel_volume[0], 100);
    EXPECT_EQ(mixer.channel_volume[15], 127);
}

// Without a fade, volume_step reapplies channel volumes only when music_volume differs from the
// value it last applied. A direct edit to channel_volume survives a step with no change.
TEST(MixerFade, WithoutAFadeVolumesApplyOnlyWhenTheMusicVolumeChanged) {
    Mixer mixer = make_mixer();
    mixer.play_with_fade(score({{1, {end()}}}, 2), false, false);
    mixer.volume_step();  // previous 0, now 85: applied
    mixer.channel_volume[0] = 5;
    mixer.volume_step();
    EXPECT_EQ(mixer.channel_volume[0], 5);
    mixer.music_volume = 60;
    mixer.volume_step();
    EXPECT_EQ(mixer.channel_volume[0], 60);
}

}  // namespace
