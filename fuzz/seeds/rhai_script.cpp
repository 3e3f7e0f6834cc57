// The scripts of the interpreter's tests.
#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_rhai_script(Seeds& seeds) {
    for (const auto& literal : test_literals("rhai")) seeds.add(literal);
}

}  // namespace fuzz_seeds
