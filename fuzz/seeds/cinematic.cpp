// The target builds the damage, the movie and the elapsed times from its input
// through a data provider, so any bytes are a case: a spread of fixed ones.
#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_cinematic(Seeds& seeds) { add_byte_strings(seeds, 5); }

}  // namespace fuzz_seeds
