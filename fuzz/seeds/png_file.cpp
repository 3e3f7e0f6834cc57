// PNGs of every pixel format, each under a PNG name and under one that is
// not (the first byte picks the name).
#include "png_images.hpp"
#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_png_file(Seeds& seeds) {
    for (const auto& png : png_images()) {
        for (const std::uint8_t name : {0, 3}) {
            synthetic::Bytes seed{name};
            seed.insert(seed.end(), png.begin(), png.end());
            seeds.add(seed);
        }
    }
}

}  // namespace fuzz_seeds
