// Derived-frame files as the disk cache writes them, for a few frame sizes
// and keys.
#include <cstdint>

#include "core/sha256.hpp"
#include "hd/disk_cache.hpp"
#include "seeds.hpp"
#include "synthetic/hd_pack.hpp"

namespace fuzz_seeds {

void seeds_hd_derived_file(Seeds& seeds) {
    const std::uint32_t sizes[][2] = {{1, 1}, {4, 3}, {16, 16}};
    for (const auto& [width, height] : sizes) {
        const core::RgbaImage image = synthetic::hd_artwork(width, height, width == 4 ? 128 : 255);
        const std::uint8_t name[] = {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height)};
        seeds.add(hd::encode_derived_file(core::sha256(name), image));
    }
}

}  // namespace fuzz_seeds
