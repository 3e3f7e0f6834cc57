// Game saves: a new pilot, and one with items, campaign progress and
// difficulties.
#include "seeds.hpp"
#include "synthetic/legacy_save.hpp"

namespace fuzz_seeds {

void seeds_legacy_save(Seeds& seeds) {
    synthetic::LegacySave save;
    seeds.add(save.bytes());
    save.sector = 1;
    save.waves = {9, 3, 0};
    save.selected = 1;
    save.difficulties = {1, 2, 3, 4};
    save.records = {{3, 0, 1}, {1, 5, 0}, {2, 16, 0}};
    seeds.add(save.bytes());
}

}  // namespace fuzz_seeds
