// The versions and requirements of the semantic version tests.
#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_semver(Seeds& seeds) {
    for (const auto& literal : source_literals("tests/core/semver_test.cpp")) seeds.add(literal);
}

}  // namespace fuzz_seeds
