// The default pilot as written, and the pilot file tests' texts.
#include "persistence/pilot.hpp"
#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_pilot_file(Seeds& seeds) {
    seeds.add(persistence::Pilot::make_default().to_json());
    add_starting_with(seeds, test_literals("persistence"), "{[");
}

}  // namespace fuzz_seeds
