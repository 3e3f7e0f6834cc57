/*
 * Wraps captured interleaved stereo 16-bit samples in a 44-byte PCM WAV header. Every field is
 * written little-endian through a small builder that appends to the output vector.
 */
#include "sound/capture.hpp"

#include <string_view>

#include "core/error.hpp"

namespace sound {
namespace {

constexpr std::size_t wav_header_size = 44;
constexpr std::uint64_t max_capture_samples = 2147483647;
constexpr std::uint16_t channels = 2;
constexpr std::uint16_t bytes_per_frame = 4;
constexpr std::uint16_t bits_per_sample = 16;

class LittleEndian {
public:
    explicit LittleEndian(std::vector<std::uint8_t>& out) : out_(out) {}
    LittleEndian& text(std::string_view tag) {
        out_.insert(out_.end(), tag.begin(), tag.end());
        return *this;
    }
    LittleEndian& u16(std::uint16_t v) {
        out_.push_back(static_cast<std::uint8_t>(v));
        out_.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
    // Low half first, so 0x12345678 becomes the bytes 78 56 34 12.
    LittleEndian& u32(std::uint32_t v) { return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16)); }

private:
    std::vector<std::uint8_t>& out_;
};

}  // namespace

std::vector<std::uint8_t> encode_capture(std::span<const std::int16_t> samples, std::uint32_t rate) {
    // An odd count would leave the last frame with a channel missing.
    if (samples.size() % 2 != 0) throw core::Error("partial captured stereo frame");
    if (samples.size() > max_capture_samples) throw core::Error("audio capture too large");
    // Two bytes per sample; the sample cap keeps this product within 32 bits.
    const auto data_size = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(wav_header_size + data_size);
    LittleEndian w(out);
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the data.
    w.text("RIFF").u32(data_size + 36).text("WAVE");
    w.text("fmt ").u32(16).u16(1).u16(channels).u32(rate).u32(rate * bytes_per_frame).u16(bytes_per_frame);
    w.u16(bits_per_sample);
    w.text("data").u32(data_size);
    // Each sample is written as its two's-complement bits, low byte first, so -2 becomes FE FF.
    for (const std::int16_t value : samples) w.u16(static_cast<std::uint16_t>(value));
    return out;
}

}  // namespace sound
