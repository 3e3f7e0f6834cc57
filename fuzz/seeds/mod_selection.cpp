// The target builds a mods directory, an enabled list and a target from its input
// through a data provider, so any bytes are a case: a spread of fixed ones.
#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_mod_selection(Seeds& seeds) { add_byte_strings(seeds, 2); }

}  // namespace fuzz_seeds
