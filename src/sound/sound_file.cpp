/*
 * Turns a sound file into an 8-bit mono sample. Files that begin with a RIFF tag go through the
 * WAV reader here; anything else goes to DigitalSample::decode. The WAV reader walks the chunk
 * list once, keeping the single format chunk and the single data chunk and skipping all others.
 * Frames are converted only after the walk, so the format and data chunks may come in either
 * order.
 */
#include "sound/sound_file.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "assets/fields.hpp"
#include "core/error.hpp"

namespace sound {
namespace {

constexpr std::size_t riff_header_size = 12;
constexpr std::size_t chunk_header_size = 8;
constexpr std::size_t format_size = 16;
constexpr std::uint16_t pcm_format = 1;
constexpr std::uint32_t min_wav_rate = 8000;
constexpr std::uint32_t max_wav_rate = 48000;

// Bounds-checked: a tag that would run past the end is never matched.
bool tag_at(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view tag) {
    return bytes.size() >= offset + tag.size() &&
           std::equal(tag.begin(), tag.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

struct Format {
    std::uint16_t channels = 0;
    std::uint16_t bits = 0;
    std::uint32_t rate = 0;
    std::uint16_t block_align = 0;
};

Format read_format(std::span<const std::uint8_t> payload) {
    if (payload.size() < format_size) throw core::Error("duplicate/truncated WAV format");
    // Fields of the format payload by offset: tag at 0, channels at 2, rate at 4, byte rate at 8,
    // block align at 12, bits at 14. Bytes past 16 are ignored.
    const Format format{assets::u16_at(payload, 2), assets::u16_at(payload, 14), assets::u32_at(payload, 4),
                       assets::u16_at(payload, 12)};
    const std::uint32_t byte_rate = assets::u32_at(payload, 8);
    if (assets::u16_at(payload, 0) != pcm_format || (format.channels != 1 && format.channels != 2) ||
        (format.bits != 8 && format.bits != 16) || format.rate < min_wav_rate || format.rate > max_wav_rate) {
        throw core::Error("sound must be 8/16-bit PCM WAV, mono/stereo, 8–48 kHz");
    }
    // The derived sizes must agree: 16-bit stereo at 44100 Hz needs block align 4 and byte rate
    // 176400.
    if (format.block_align != format.bits * format.channels / 8 ||
        byte_rate != std::uint64_t{format.rate} * format.block_align) {
        throw core::Error("invalid WAV block/byte rate");
    }
    return format;
}

// One frame, its channels averaged, as an unsigned 8-bit sample.
std::uint8_t mono_sample(const Format& format, const std::uint8_t* frame) {
    std::int32_t sum = 0;
    for (std::uint16_t c = 0; c < format.channels; ++c) {
        if (format.bits == 8) {
            // 8-bit WAV is unsigned and is scaled to the signed 16-bit range: 0 gives -32768, 128
            // gives 0 and 255 gives 32512.
            sum += std::int32_t{frame[c]} * 256 - 32768;
        } else {
            // 16-bit channels are signed, low byte first.
            sum += static_cast<std::int16_t>(frame[2 * c] | frame[2 * c + 1] << 8);
        }
    }
    // Both divisions truncate toward zero. Stereo -32768 and 32767 average to 0 and give 128; an
    // average of -255 also gives 128, while -256 gives 127.
    const std::int32_t average = sum / format.channels;
    return static_cast<std::uint8_t>(std::clamp(average / 256 + 128, 0, 255));
}

audio::DigitalSample decode_wav(std::span<const std::uint8_t> bytes) {
    // The RIFF length must match the file size exactly, not merely fit inside it.
    if (bytes.size() < riff_header_size || !tag_at(bytes, 8, "WAVE") ||
        assets::u32_at(bytes, 4) != bytes.size() - 8) {
        throw core::Error("invalid RIFF/WAVE length");
    }
    std::optional<Format> format;
    std::optional<std::span<const std::uint8_t>> data;
    std::size_t position = riff_header_size;
    while (position < bytes.size()) {
        const std::size_t left = bytes.size() - position;
        if (left < 4) throw core::Error("truncated WAV chunk");
        if (left < chunk_header_size) throw core::Error("truncated WAV field");
        const std::uint32_t size = assets::u32_at(bytes, position + 4);
        // Compared against the bytes left rather than added to position, so a huge size cannot
        // wrap the sum.
        if (size > left - chunk_header_size) throw core::Error("truncated WAV chunk payload");
        const auto payload = bytes.subspan(position + chunk_header_size, size);
        if (tag_at(bytes, position, "data")) {
            if (data) throw core::Error("duplicate WAV data");
            data = payload;
        } else if (tag_at(bytes, position, "fmt ")) {
            if (format) throw core::Error("duplicate/truncated WAV format");
            format = read_format(payload);
        }
        // A chunk of odd size is followed by one pad byte, which must be present even after the
        // last chunk.
        const std::size_t next = position + chunk_header_size + size + (size % 2);
        if (next > bytes.size()) throw core::Error("truncated WAV padding");
        position = next;
    }
    if (!format) throw core::Error("WAV has no format");
    if (!data) throw core::Error("WAV has no audio data");
    // The data must be non-empty and hold whole frames, and its frame count is capped at rate
    // times max_wav_seconds.
    if (data->empty() || data->size() % format->block_align != 0 ||
        data->size() / format->block_align > std::uint64_t{format->rate} * max_wav_seconds) {
        throw core::Error("invalid WAV sample count (maximum 30 seconds)");
    }
    audio::DigitalSample sample;
    sample.rate = format->rate;
    sample.samples.reserve(data->size() / format->block_align);
    for (std::size_t at = 0; at < data->size(); at += format->block_align) {
        sample.samples.push_back(mono_sample(*format, data->data() + at));
    }
    return sample;
}

}  // namespace

audio::DigitalSample decode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > max_sound_file_size) throw core::Error("sound exceeds 8 MiB");
    // The size limit applies to both readers; only the first four bytes decide which one is used.
    if (!tag_at(bytes, 0, "RIFF")) return audio::DigitalSample::decode(bytes);
    return decode_wav(bytes);
}

}  // namespace sound
