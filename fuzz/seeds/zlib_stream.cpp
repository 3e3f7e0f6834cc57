// zlib streams of runs, short patterns, text and noise at every level and
// strategy, so that stored, fixed and dynamic blocks all appear.
#include <zlib.h>

#include <string>
#include <vector>

#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_zlib_stream(Seeds& seeds) {
    // The samples start with empty input, a single byte and a run of 3000 zero bytes.
    std::vector<std::vector<std::uint8_t>> samples{{}, {'a'}, std::vector<std::uint8_t>(3000, 0)};
    std::vector<std::uint8_t> pattern;
    std::vector<std::uint8_t> noise;
    std::uint32_t seed = 11;
    for (int i = 0; i < 2000; ++i) {
        // "artwork" has seven characters, so i % 7 cycles through them and never reaches the
        // terminating null.
        pattern.push_back(static_cast<std::uint8_t>("artwork"[i % 7]));
        // A fixed-seed linear congruential step makes the noise identical on every run, and only
        // its top byte is kept.
        seed = seed * 1103515245 + 12345;
        noise.push_back(static_cast<std::uint8_t>(seed >> 24));
    }
    samples.push_back(pattern);
    samples.push_back(noise);
    std::string text;
    for (int i = 0; i < 40; ++i) text += "the artwork check inflates every picture " + std::to_string(i) + "\n";
    samples.emplace_back(text.begin(), text.end());
    for (const auto& sample : samples) {
        for (const int level : {0, 1, 6, 9}) {
            for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED}) {
                z_stream z{};
                // Window bits 15 with memory level 8 give a zlib-wrapped stream, and a level or
                // strategy the init refuses is skipped.
                if (deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy) != Z_OK) continue;
                // deflateBound sizes the buffer so that a single Z_FINISH call can finish the
                // stream.
                std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(sample.size())));
                z.next_in = const_cast<Bytef*>(sample.data());
                z.avail_in = static_cast<uInt>(sample.size());
                z.next_out = out.data();
                z.avail_out = static_cast<uInt>(out.size());
                if (deflate(&z, Z_FINISH) == Z_STREAM_END) {
                    // The buffer is trimmed to the bytes actually written, so only complete
                    // streams become seeds.
                    out.resize(z.total_out);
                    seeds.add(out);
                }
                // The stream state is released whether or not the stream finished.
                deflateEnd(&z);
            }
        }
    }
}

}  // namespace fuzz_seeds
