// INDEX texts: the catalog tests' lines and the synthetic game data's.
#include "seeds.hpp"
#include "synthetic/game_data_set.hpp"

namespace fuzz_seeds {

void seeds_catalog_index(Seeds& seeds) {
    for (const auto& literal : source_literals("tests/assets/catalog_test.cpp")) seeds.add(literal);
    seeds.add(synthetic::GameDataSet::minimal().write().index_text());
}

}  // namespace fuzz_seeds
