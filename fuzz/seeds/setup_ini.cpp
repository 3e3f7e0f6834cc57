// The game's settings files of the import tests.
#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_setup_ini(Seeds& seeds) {
    for (const auto& literal : source_literals("tests/persistence/config_ini_test.cpp")) seeds.add(literal);
}

}  // namespace fuzz_seeds
