// Level files: empty, with spawns of every library, and with a tail.
#include "seeds.hpp"
#include "synthetic/writers.hpp"

namespace fuzz_seeds {

void seeds_level(Seeds& seeds) {
    synthetic::LevelFile level;
    seeds.add(level.bytes());
    for (std::uint32_t library = 0; library < 4; ++library) {
        level.spawns.push_back({static_cast<std::int32_t>(library), 3, 5, 40, library, 1});
    }
    seeds.add(level.bytes());
    level.trailing = {1, 2, 3, 4};
    seeds.add(level.bytes());
}

}  // namespace fuzz_seeds
