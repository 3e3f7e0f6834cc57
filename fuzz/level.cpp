// Level file bytes into cells and spawns.
#include <cstddef>
#include <cstdint>

#include "assets/level.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto map = assets::LegacyMap::decode({data, size});
        if (map.cells.size() != assets::level_cell_count) __builtin_trap();
    } catch (const core::Error&) {
    }
    return 0;
}
