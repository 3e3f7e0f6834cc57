// Frames that derive: a whole PNG at twice the logical size, one reduced
// from six times, a crop, an atlas cell cut at whole pixels and one between
// pixels (3 x 1 over 40 x 10 for 4 x 3), each over a few opaque and clear
// pixels.
#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_hd_frame_region(Seeds& seeds) {
    const std::vector<std::uint8_t> pixels{200, 40, 10, 255, 10, 90, 200, 255, 0, 0, 0, 0, 30, 30, 30, 255};
    // PNG w - 1, h - 1, logical w - 1, h - 1, mode, four region bytes, transparent.
    const std::vector<std::vector<std::uint8_t>> headers{
        {15, 9, 7, 4, 0, 0, 0, 0, 0, 0},    // 16 x 10 for 8 x 5
        {47, 29, 7, 4, 0, 0, 0, 0, 0, 1},   // 48 x 30 for 8 x 5, reduced to 32 x 20
        {39, 29, 7, 4, 1, 4, 2, 32, 20, 0}, // a crop of 32 x 20
        {63, 31, 7, 7, 2, 2, 1, 1, 0, 0},   // cell (1, 0) of 2 x 1 over 64 x 32 for 8 x 8
        {39, 9, 3, 2, 2, 3, 1, 1, 0, 1},    // cell (1, 0) of 3 x 1 over 40 x 10 for 4 x 3
    };
    for (const auto& header : headers) {
        std::vector<std::uint8_t> seed = header;
        seed.insert(seed.end(), pixels.begin(), pixels.end());
        seeds.add(seed);
    }
}

}  // namespace fuzz_seeds
