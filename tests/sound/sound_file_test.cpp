/*
 * Tests sound::decode on its two inputs: raw digital sound patches, recognised by a leading 16-bit
 * value of 3, and RIFF/WAVE files. The WAV chunks are walked with their pad bytes and converted to
 * 8-bit unsigned mono at the file's own rate. A failure table maps each malformed input to the
 * exact message decode throws. The size limit, the 30-second limit and the format range are tested
 * at their edges.
 */
#include <gtest/gtest.h>

#include "sound/sound_file.hpp"
#include "synthetic/audio_writers.hpp"
#include "support/failure.hpp"

namespace {

// One row of a failure table: bytes in, message out.
struct FailureCase {
    std::string name;
    synthetic::Bytes bytes;
    std::string expected;
};

using synthetic::Bytes;
using synthetic::riff_wave;
using synthetic::sound_patch;
using synthetic::wav_chunk;
using synthetic::wav_file;
using synthetic::WavFormat;

WavFormat format(std::uint16_t channels, std::uint16_t bits, std::uint32_t rate) {
    WavFormat f;
    f.channels = channels;
    f.bits = bits;
    f.rate = rate;
    return f;
}

Bytes pcm16(std::initializer_list<std::int16_t> values) {
    synthetic::ByteWriter w;
    for (const std::int16_t v : values) w.i16(v);
    return w.take();
}

TEST(SoundFile, PatchesDecodeOutsideRiff) {
    const audio::DigitalSample one = sound::decode(sound_patch(11025, {200}));
    EXPECT_EQ(one.samples, Bytes{200});
    EXPECT_EQ(one.rate, 11025u);

    // Exactly 8 MiB passes the size check.
    const Bytes largest = sound_patch(8000, Bytes(sound::max_sound_file_size - 40, 7));
    ASSERT_EQ(largest.size(), sound::max_sound_file_size);
    EXPECT_EQ(sound::decode(largest).samples.size(), sound::max_sound_file_size - 40);
}

TEST(SoundFile, WavConvertsToEightBitMonoAtItsRate) {
    struct Case {
        std::string name;
        WavFormat format;
        Bytes data;
        Bytes expected;
    };
    const std::vector<Case> cases = {
        {"8-bit mono is kept", format(1, 8, 22050), {0, 1, 127, 128, 255}, {0, 1, 127, 128, 255}},
        {"16-bit mono", format(1, 16, 8000), pcm16({-1, -256, 32767, -32768, 255, 256}), {128, 127, 255, 0, 128, 129}},
        // (-300 + -213) / 2 = -256 truncated toward zero; then / 256 = -1.
        {"16-bit stereo averages toward zero", format(2, 16, 48000), pcm16({-300, -213, -1, 0}), {127, 128}},
        {"8-bit stereo", format(2, 8, 11025), {0, 1, 255, 255}, {1, 255}},
    };
    for (const Case& c : cases) {
        const audio::DigitalSample sample = sound::decode(wav_file(c.format, c.data));
        EXPECT_EQ(sample.samples, c.expected) << c.name;
        EXPECT_EQ(sample.rate, c.format.rate) << c.name;
    }
}

TEST(SoundFile, ChunksAreWalkedWithTheirPadding) {
    const Bytes data = {10, 20, 30};
    // An unknown chunk of odd size with its pad byte, then the data at the end with its pad byte.
    const Bytes padded = riff_wave({wav_chunk("LIST", {1, 2, 3}), wav_chunk("fmt ", WavFormat{}.payload()),
                                    wav_chunk("data", data)});
    EXPECT_EQ(sound::decode(padded).samples, data);
    // An odd-sized data chunk needs its pad byte even when it is the last chunk.
    const Bytes unpadded = riff_wave({wav_chunk("fmt ", WavFormat{}.payload()), wav_chunk("data", data, false)});
    EXPECT_EQ(failure_of([&] { sound::decode(unpadded); }), "truncated WAV padding");
}

TEST(SoundFile, ThirtySecondsAtEightKilohertzIsTheLongestWav) {
    // 30 seconds × 8000 Hz of 8-bit mono is 240000 samples, and one more fails.
    EXPECT_EQ(sound::decode(wav_file(format(1, 8, 8000), Bytes(240000, 128))).samples.size(), 240000u);
    EXPECT_EQ(failure_of([&] { sound::decode(wav_file(format(1, 8, 8000), Bytes(240001, 128))); }),
              "invalid WAV sample count (maximum 30 seconds)");
}

TEST(SoundFile, RefusesMalformedInputWithItsMessage) {
    const Bytes fmt = wav_chunk("fmt ", WavFormat{}.payload());
    const Bytes data = wav_chunk("data", {1, 2});
    const auto with_format = [&](WavFormat f) { return wav_file(f, {128, 128}); };
    WavFormat bad_tag;
    bad_tag.tag = 3;
    WavFormat bad_align;
    bad_align.block_align = 2;
    WavFormat bad_byte_rate;
    bad_byte_rate.byte_rate = 11024;
    Bytes short_format = WavFormat{}.payload();
    short_format.resize(14);
    Bytes wrong_riff_size = wav_file(WavFormat{}, {1});
    // Flips the low bit of the RIFF size field at offset 4.
    wrong_riff_size[4] ^= 1;
    Bytes wave_tag = wav_file(WavFormat{}, {1});
    // Byte 11 is the last letter of the WAVE tag.
    wave_tag[11] = 'F';
    Bytes rate_zero = sound_patch(11025, {1});
    // Bytes 2 and 3 hold the patch rate; in the header bytes below, 0x11 0x2B is 0x2B11 = 11025.
    rate_zero[2] = rate_zero[3] = 0;
    Bytes length_32 = sound_patch(11025, {});
    Bytes missing_padding = sound_patch(11025, {1, 2});
    // The last byte of the trailing padding is dropped.
    missing_padding.pop_back();

    const std::vector<FailureCase> cases = {
        {"over 8 MiB", Bytes(sound::max_sound_file_size + 1, 'R'), "sound exceeds 8 MiB"},
        {"one byte", {3}, "truncated 16-bit field"},
        {"three bytes of a patch", {3, 0, 0x11}, "truncated 16-bit field"},
        {"three bytes of something else", {4, 0, 0x11}, "not a digital sound patch"},
        {"patch without its length", {3, 0, 0x11, 0x2B, 0, 0}, "truncated 32-bit field"},
        {"patch at rate 0", rate_zero, "invalid digital sound header"},
        {"patch of length 32", length_32, "invalid digital sound header"},
        {"patch without its trailing padding", missing_padding, "invalid digital sound header"},
        {"RIFF alone", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}, "invalid RIFF/WAVE length"},
        {"not WAVE", wave_tag, "invalid RIFF/WAVE length"},
        {"RIFF size off by one", wrong_riff_size, "invalid RIFF/WAVE length"},
        {"three bytes of a chunk id", riff_wave({fmt, data, {'a', 'b', 'c'}}), "truncated WAV chunk"},
        {"chunk size cut", riff_wave({fmt, data, {'a', 'b', 'c', 'd', 0}}), "truncated WAV field"},
        {"payload past the end", riff_wave({fmt, {'d', 'a', 't', 'a', 3, 0, 0, 0, 1, 2}}),
         "truncated WAV chunk payload"},
        {"two data chunks", riff_wave({fmt, data, data}), "duplicate WAV data"},
        {"two format chunks", riff_wave({fmt, fmt, data}), "duplicate/truncated WAV format"},
        {"short format", riff_wave({wav_chunk("fmt ", short_format), data}), "duplicate/truncated WAV format"},
        {"not PCM", with_format(bad_tag), "sound must be 8/16-bit PCM WAV, mono/stereo, 8–48 kHz"},
        {"three channels", with_format(format(3, 8, 11025)), "sound must be 8/16-bit PCM WAV, mono/stereo, 8–48 kHz"},
        {"24 bits", with_format(format(1, 24, 11025)), "sound must be 8/16-bit PCM WAV, mono/stereo, 8–48 kHz"},
        {"7999 Hz", with_format(format(1, 8, 7999)), "sound must be 8/16-bit PCM WAV, mono/stereo, 8–48 kHz"},
        {"48001 Hz", with_format(format(1, 8, 48001)), "sound must be 8/16-bit PCM WAV, mono/stereo, 8–48 kHz"},
        {"block alignment", with_format(bad_align), "invalid WAV block/byte rate"},
        {"byte rate", with_format(bad_byte_rate), "invalid WAV block/byte rate"},
        {"no format", riff_wave({data}), "WAV has no format"},
        {"no data", riff_wave({fmt}), "WAV has no audio data"},
        {"empty data", wav_file(WavFormat{}, {}), "invalid WAV sample count (maximum 30 seconds)"},
        {"half a frame", wav_file(format(1, 16, 11025), {1, 2, 3}), "invalid WAV sample count (maximum 30 seconds)"},
    };
    for (const FailureCase& c : cases) {
        EXPECT_EQ(failure_of([&] { sound::decode(c.bytes); }), c.expected) << c.name;
    }
}

}  // namespace
