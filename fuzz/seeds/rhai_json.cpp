// The JSON texts of json_reader, and the script value tests' texts.
#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_rhai_json(Seeds& seeds) {
    void seeds_json_reader(Seeds&);
    seeds_json_reader(seeds);
    add_starting_with(seeds, test_literals("rhai"), "{[\"");
}

}  // namespace fuzz_seeds
