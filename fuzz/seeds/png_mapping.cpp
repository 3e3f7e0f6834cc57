// PNGs of every pixel format the codec converts.
#include "png_images.hpp"
#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_png_mapping(Seeds& seeds) {
    for (const auto& png : png_images()) seeds.add(png);
}

}  // namespace fuzz_seeds
