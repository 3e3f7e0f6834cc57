// Level file bytes into cells and spawns: a decoded level written again,
// field by field, decodes to itself.
#include <cstddef>
#include <cstdint>

#include "assets/level.hpp"
#include "synthetic/writers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    assets::LegacyMap map;
    try {
        map = assets::LegacyMap::decode({data, size});
    } catch (const core::Error&) {
        return 0;
    }
    synthetic::LevelFile file;
    for (std::size_t i = 0; i < map.cells.size(); ++i) file.cells.at(i) = {map.cells[i].tile, map.cells[i].tileset};
    for (const auto& s : map.spawns) {
        file.spawns.push_back({s.link, static_cast<std::int32_t>(s.enemy), s.column, s.row,
                               static_cast<std::uint32_t>(s.library), s.difficulty});
    }
    if (assets::LegacyMap::decode(file.bytes()) != map) __builtin_trap();
    return 0;
}
