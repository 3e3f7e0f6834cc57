// The target builds packages, their files and a selection from its input
// through a data provider, so any bytes are a case: a spread of fixed ones.
#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_active_mods(Seeds& seeds) { add_byte_strings(seeds, 8); }

}  // namespace fuzz_seeds
