/*
 * Decodes a demo file of 12-byte blocks: the first holds the mission sector, wave and frame count,
 * and each later one becomes one DemoFrame of recorded input.
 */
#include "assets/demo.hpp"

#include <algorithm>

#include "assets/fields.hpp"

namespace assets {

Demo decode_demo(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < demo_block_size || bytes.size() % demo_block_size != 0) throw core::Error("truncated demo");
    const std::int16_t count = i16_at(bytes, 8);
    // A 48-byte file allows a count of up to 4; a count of 5 would need 60 bytes and is refused.
    if (count < 0 || static_cast<std::size_t>(count) * demo_block_size > bytes.size()) {
        throw core::Error("invalid demo frame count");
    }
    Demo demo;
    demo.sector = u16_at(bytes, 4);
    demo.wave = u16_at(bytes, 6);
    if (demo.sector >= demo_sectors || demo.wave >= demo_waves) throw core::Error("invalid demo mission");
    // Deliberate: the header block counts against the file, so a file of
    // exactly count blocks yields count - 1 frames.
    const std::size_t frames =
        std::min(static_cast<std::size_t>(count), (bytes.size() - demo_block_size) / demo_block_size);
    demo.frames.reserve(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        // Block i + 1 holds frame i; bytes 10 and 11 of each block are never read.
        const std::size_t at = demo_block_size * (i + 1);
        demo.frames.push_back({bytes[at] != 0, bytes[at + 1] != 0, bytes[at + 2] != 0, bytes[at + 3] != 0,
                               i16_at(bytes, at + 4), i16_at(bytes, at + 6), i16_at(bytes, at + 8)});
    }
    return demo;
}

}  // namespace assets
