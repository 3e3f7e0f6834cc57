// JSON texts of the JSON layer's and the content records' tests, and the
// content schema.
#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_json_reader(Seeds& seeds) {
    for (const char* folder : {"core", "content", "modding"}) add_starting_with(seeds, test_literals(folder), "{[\"-0123456789tfn");
}

}  // namespace fuzz_seeds
