// The target builds a pilot, a mission and a sequence of inputs from its input
// through a data provider, so any bytes are a case: a spread of fixed ones.
#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_world_step(Seeds& seeds) { add_byte_strings(seeds, 6); }

}  // namespace fuzz_seeds
